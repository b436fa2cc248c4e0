// The program as it stands at start-up, restored in a running process: every
// array freed, every setting at its default, the parser at a command, and
// fixed seeds in place of the clock. The fuzzing harness starts each input
// from it, so a finding replays in the program itself.
#pragma once

// Frees what the last session left, then starts as main does, with every
// clock seed 1. Returns what the start-up reset returns.
int ResetProgramState();
