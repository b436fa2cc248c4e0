#include "summary/trees_block.h"

int translateSeen = 0;
