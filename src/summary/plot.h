// The Plot command: text plots of sampled parameters against the generation.
#pragma once

extern int plotBraceOpen; // 1 while the Parameter value has an open "{"

int DoPlot();
int DoPlotParm(const char *parmName, const char *token);
