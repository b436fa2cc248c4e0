#include "summary/trees_block.h"

int treesBlockOpen = 0;
int translateSeen = 0;
