// The Mcmc command: the preparation of a run from the matrix, the model and
// the chain settings, in one fixed order, and the release of everything a
// run allocated, whatever step failed.
#pragma once

// Handler of Mcmc. 0 after a completed run, 1 after any failure (the chain
// storage is freed and the chain seed is kept).
int DoMcmc();

// 1 after a message when a user heat list does not start with 1.0.
int CheckTempList();

// Frees every array of a run whose flag is set; safe at any point and more
// than once.
void FreeMcmcArrays();
