// Trees blocks of tree sample files, read back through the interpreter.
#pragma once

extern int translateSeen;  // 1 once the trees block gave a translate table
