/*
 * Lets a handler stop with a message unless matrixDefined says a matrix is complete.
 */
#include "interpreter/matrix_needed.h"

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"

int RefuseWithoutMatrix(const char *message, const char *subject) {
    if (matrixDefined == 1)
        return 0;
    PrintMessage(message, messageIndent, subject);
    return 1;
}
