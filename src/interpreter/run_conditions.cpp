#include "interpreter/run_conditions.h"

#include <cstring>

int32_t mainSeed = 1;
int32_t auxSeed = 1;
int autocloseFlag = 0;
int nowarningsFlag = 0;
ReportSettings reportSettings;

void ResetReportSettings() {
    std::strcpy(reportSettings.tratio, "Ratio");
    std::strcpy(reportSettings.revmat, "Ratio");
    std::strcpy(reportSettings.ratemult, "Scaled");
}
