// Options of the summary commands Plot, Sump, Sumt and Comparetree.
#pragma once

// Bytes in each text field, terminator included, so a value has at most 99 characters.
constexpr int SUMMARY_NAME_SIZE = 100;

struct PlotSettings {
    char filename[SUMMARY_NAME_SIZE];
    char parameter[SUMMARY_NAME_SIZE];
    char match[SUMMARY_NAME_SIZE];
    int burnin;
};

struct SumpSettings {
    char filename[SUMMARY_NAME_SIZE];
    int burnin;
};

struct SumtSettings {
    char filename[SUMMARY_NAME_SIZE];
    int burnin;
    char contype[SUMMARY_NAME_SIZE];
    int showtreeprobs;
    // Lowest frequency at which Sumt shows a partition on the screen; at 0.05, one found in 4 of
    // 100 trees goes to the ".parts" file only.
    double displaygeq;
};

struct ComparetreeSettings {
    char filename1[SUMMARY_NAME_SIZE];
    char filename2[SUMMARY_NAME_SIZE];
    char outputname[SUMMARY_NAME_SIZE];
    int burnin;
};

extern PlotSettings plotSettings;
extern SumpSettings sumpSettings;
extern SumtSettings sumtSettings;
extern ComparetreeSettings comparetreeSettings;

void ResetPlotSettings();
void ResetSumpSettings();
void ResetSumtSettings();
void ResetComparetreeSettings();
