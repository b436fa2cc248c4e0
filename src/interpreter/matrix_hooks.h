// Events of the matrix that layers above it act on, through hooks that
// start-up registers; unregistered (the matrix on its own) they do nothing.
#pragma once

// A matrix was read completely: the codings of its divisions and the output
// file names follow it.
extern void (*matrixReadHook)();
// Format put row partitionIndex of partitionId (0 = the default partition)
// in force: the division models take their data types. Returns the number
// of divisions.
extern int (*partitionChosenHook)(int partitionIndex);
// DeleteMatrix emptied the store: every setting goes back to its start.
// Returns 0 or 1.
extern int (*matrixDeletedHook)();

// The matrix's part in the parser's hooks.
int ClearMatrixForDataBlock();
void DiscardRefusedMatrix();
