#include "mcmc/sample_files.h"

int OpenSampleFiles() { return 0; }
int WriteSample(int gen) {
    (void)gen;
    return 0;
}
void CloseSampleFiles() {}
double SumTreeLength(const ParamRecord *param, int chain) {
    (void)param;
    (void)chain;
    return 0.0;
}
