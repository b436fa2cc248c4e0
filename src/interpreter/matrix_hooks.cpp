#include "interpreter/matrix_hooks.h"

#include "interpreter/data_block.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"

void (*matrixReadHook)() = nullptr;
int (*partitionChosenHook)(int partitionIndex) = nullptr;
int (*matrixDeletedHook)() = nullptr;

int ClearMatrixForDataBlock() {
    if (DeleteMatrix() == 1)
        return 1;
    interleaved = 0; // only the block's own Format says its rows are interleaved
    return 0;
}

// Any error while the matrix is read discards the half-read matrix;
// outside a data block no matrix is being read.
void DiscardRefusedMatrix() {
    if (curCommand != nullptr && curCommand->handler == DoMatrix && dataBlockOpen == 1)
        DeleteMatrix();
}
