#include "interpreter/help.h"

char manualPath[MANUAL_PATH_SIZE] = "";
