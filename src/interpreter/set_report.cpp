#include "interpreter/set_report.h"

int autocloseFlag = 0;
int nowarningsFlag = 0;
