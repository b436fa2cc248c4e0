/*
 * Holds one settings record for each summary command and the functions that put its defaults back.
 * As globals the records start zeroed, so their names are empty until a reset has run. The strcpy
 * calls check no length: a new default must fit SUMMARY_NAME_SIZE with its terminator.
 */
#include "summary/summary_settings.h"

#include <cstring>

PlotSettings plotSettings;
SumpSettings sumpSettings;
SumtSettings sumtSettings;
ComparetreeSettings comparetreeSettings;

void ResetPlotSettings() {
    std::strcpy(plotSettings.filename, "temp.p");
    std::strcpy(plotSettings.parameter, "lnL");
    std::strcpy(plotSettings.match, "Perfect");
    plotSettings.burnin = 0;
}

void ResetSumpSettings() {
    std::strcpy(sumpSettings.filename, "temp.p");
    sumpSettings.burnin = 0;
}

void ResetSumtSettings() {
    std::strcpy(sumtSettings.filename, "temp.t");
    sumtSettings.burnin = 0;
    std::strcpy(sumtSettings.contype, "Halfcompat");
    sumtSettings.showtreeprobs = 0;
    sumtSettings.displaygeq = 0.05;
}

void ResetComparetreeSettings() {
    std::strcpy(comparetreeSettings.filename1, "temp.t");
    std::strcpy(comparetreeSettings.filename2, "temp.t");
    std::strcpy(comparetreeSettings.outputname, "temp.comp");
    comparetreeSettings.burnin = 0;
}
