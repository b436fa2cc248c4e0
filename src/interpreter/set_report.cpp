#include "interpreter/set_report.h"

#include <cstring>

int autocloseFlag = 0;
int nowarningsFlag = 0;
ReportSettings reportSettings;

void ResetReportSettings() {
    std::strcpy(reportSettings.tratio, "Ratio");
    std::strcpy(reportSettings.revmat, "Ratio");
    std::strcpy(reportSettings.ratemult, "Scaled");
}
