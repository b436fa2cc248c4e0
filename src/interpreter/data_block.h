// The data block's commands: Dimensions, Format and Matrix.
#pragma once

// Sizes given in the current data block, waiting for DoDimensions.
extern int givenNtax;
extern int givenNchar;

int DoDimensions();
int DoDimensionsParm(const char *parmName, const char *token);
int DoFormat();
int DoFormatParm(const char *parmName, const char *token);
int DoMatrix();
int DoMatrixParm(const char *parmName, const char *token);
int CheckPartitionIds();
