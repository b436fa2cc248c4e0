// The data block's commands: Dimensions, Format and Matrix.
#pragma once

// Sizes given in the current data block, waiting for DoDimensions.
extern int givenNtax;
extern int givenNchar;

// Matrix reader state.
extern int taxaRead;          // names read in the current block of rows
extern int firstMatrixBlock;  // 1 while the first block of rows is read
extern int negativePending;   // a "-" came before a continuous value
extern int inParenSet;
extern int inBraceSet;
extern int pendingStateSet;   // states collected inside brackets
extern int polymorphismSeen;  // a "{" was read

int DoDimensions();
int DoDimensionsParm(const char *parmName, const char *token);
int DoFormat();
int DoFormatParm(const char *parmName, const char *token);
int DoMatrix();
int DoMatrixParm(const char *parmName, const char *token);
int CheckPartitionIds();
