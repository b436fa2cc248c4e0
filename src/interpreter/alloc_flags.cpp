#include "interpreter/alloc_flags.h"

int allocFlags[NUM_ALLOC_FLAGS];
