// Trees blocks of tree sample files, read back through the interpreter.
#pragma once

extern int treesBlockOpen; // 1 while Sumt or Comparetree feeds a trees block
extern int translateSeen;  // 1 once the trees block gave a translate table
