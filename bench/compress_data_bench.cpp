// Site-pattern compression of 100 taxa and 10,000 to 100,000 DNA characters:
// random columns (nearly every column a pattern of its own) and columns
// drawn from 1,000 templates (most columns merge). Time and the peak of the
// resident memory while CompressData runs (beyond the matrix itself) should
// both grow linearly.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/run_data_arrays.h"
#include "likelihood/site_patterns.h"
#include "model/division_model.h"
#include "numerics/random_numbers.h"

namespace {

constexpr int kTaxa = 100;

// Resident set and its peak, in kB, from the kernel's status file.
long StatusField(const char *field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(field), field) == 0)
            return std::stol(line.substr(std::strlen(field) + 1));
    return -1;
}

// Starts the peak afresh at the current resident set.
void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// A matrix of one DNA division; templates = 0 for random columns.
void BuildMatrix(int chars, int templates) {
    echoToScreen = 0;
    CreateMatrix(kTaxa, chars);
    ResetDivisionModels();
    divisionModels[0].dataType = DATA_DNA;
    numActiveDivisions = 1;
    curPartition = 1;
    int seed = 12345;
    std::vector<int> pattern(static_cast<size_t>(kTaxa) * (templates > 0 ? templates : 1));
    for (int &cell : pattern)
        cell = 1 << static_cast<int>(4.0 * DrawUniform(&seed));
    for (int c = 0; c < chars; c++) {
        charType[c] = DATA_DNA;
        partitionId[c] = 1;
        const int k = templates > 0 ? static_cast<int>(templates * DrawUniform(&seed)) : 0;
        for (int t = 0; t < kTaxa; t++)
            matrix[t * chars + c] =
                templates > 0 ? pattern[static_cast<size_t>(k) * kTaxa + t] : 1 << static_cast<int>(4.0 * DrawUniform(&seed));
    }
    numChainTaxa = kTaxa;
    numChainChars = chars;
}

void BM_CompressData(benchmark::State &state) {
    // Every large block mapped afresh and given back when freed, whatever
    // the size: the resident peak then shows what CompressData holds.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const int chars = static_cast<int>(state.range(0));
    const int templates = static_cast<int>(state.range(1));
    BuildMatrix(chars, templates);
    long peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreeRunDataArrays();
        ResetPeak();
        const long before = StatusField("VmRSS:");
        state.ResumeTiming();
        if (CompressData() == 1)
            state.SkipWithError("CompressData failed");
        state.PauseTiming();
        const long peak = StatusField("VmHWM:") - before;
        if (peak > peakKb)
            peakKb = peak;
        state.ResumeTiming();
    }
    state.counters["patterns"] = numPatterns;
    state.counters["peak_MiB"] = peakKb / 1024.0;
    state.counters["matrix_MiB"] = static_cast<double>(kTaxa) * chars * sizeof(int) / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations() * chars);
    FreeRunDataArrays();
    DeleteMatrix();
}

BENCHMARK(BM_CompressData)
    ->ArgNames({"chars", "templates"})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1000})
    ->Args({100000, 1000})
    ->Unit(benchmark::kMillisecond);

} // namespace
