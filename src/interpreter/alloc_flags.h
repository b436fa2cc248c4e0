// One flag per long-lived heap array of every subsystem: set while the array
// exists, so a second allocation is refused and Quit can report leftovers.
#pragma once

constexpr int NUM_ALLOC_FLAGS = 86;
extern int allocFlags[NUM_ALLOC_FLAGS];

// Indices owned by the command interpreter.
constexpr int ALLOC_EXECUTE_BUFFER = 2;
