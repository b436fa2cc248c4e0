// The eigen sets of a division: its rate matrices decomposed, with the
// eigenvalues and the cijk products written into the cijk space of a chain
// and state that the other state does not use. The work matrices of each
// division are allocated on its first decomposition and kept.
#pragma once

// 0 on success, also when the division has no eigen sets; 1 with a message.
// On failure the division's space bit is put back and cijkStale stays set,
// so no reader takes the half-written space for current and a retry writes
// the same spare space, never the one of the other state.
int RecomputeCijk(int division, int chain);

// Releases the work matrices of every division.
void FreeEigenScratch();
