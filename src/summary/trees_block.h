// Trees blocks of tree sample files, read back through the interpreter.
#pragma once

extern int treesBlockOpen; // 1 while Sumt or Comparetree feeds a trees block
