#include "interpreter/matrix_storage.h"

#include "interpreter/reset.h"

int DeleteMatrix() { return ResetAllSettings(); }
