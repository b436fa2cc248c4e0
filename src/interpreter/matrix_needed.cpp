#include "interpreter/matrix_needed.h"

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"

int RefuseWithoutMatrix(const char *message) {
    if (matrixDefined == 1)
        return 0;
    PrintMessage(message, messageIndent);
    return 1;
}
