// Run conditions of the Set command.
#pragma once

extern int autocloseFlag;  // 1: no pauses and no questions at the end of a run
extern int nowarningsFlag; // 1: no overwrite questions
