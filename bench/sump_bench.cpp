// Sump over a parameter file of 100,000 samples of 40 columns, as a long
// run writes it: the three passes of the reader, the sort of every column
// and the summaries, with the screen output switched off.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "numerics/random_numbers.h"
#include "summary/summary_settings.h"
#include "summary/sump.h"

namespace {

constexpr int SAMPLE_ROWS = 100000;
constexpr int SAMPLE_COLUMNS = 40;

// Writes the file once, in the temporary folder, which becomes the working
// folder so that the file name stays short.
const char *SampleFile() {
    static bool written = false;
    const char *name = "quorlin_sump_bench.p";
    if (written)
        return name;
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    FILE *file = std::fopen(name, "w");
    int seed = 12345;
    std::fprintf(file, "[ID: 987654321]\nGen\tLnL\t");
    for (int c = 2; c < SAMPLE_COLUMNS; c++)
        std::fprintf(file, "p%d\t", c);
    std::fprintf(file, "\n");
    for (int r = 0; r < SAMPLE_ROWS; r++) {
        std::fprintf(file, "%d\t%1.3lf\t", r == 0 ? 1 : 100 * r, -12000.0 - 30.0 * DrawUniform(&seed));
        for (int c = 2; c < SAMPLE_COLUMNS; c++)
            std::fprintf(file, "%lf\t", (c % 3 == 0 ? 100.0 : 1.0) * DrawUniform(&seed));
        std::fprintf(file, "\n");
    }
    std::fclose(file);
    written = true;
    return name;
}

void BM_SumpLongRun(benchmark::State &state) {
    std::strcpy(sumpSettings.filename, SampleFile());
    sumpSettings.burnin = SAMPLE_ROWS / 10;
    matrixDefined = 1;
    int echo = echoToScreen;
    echoToScreen = 0;
    for (auto _ : state) {
        if (DoSump() != 0) {
            state.SkipWithError("Sump failed");
            break;
        }
    }
    echoToScreen = echo;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(SAMPLE_ROWS) * SAMPLE_COLUMNS);
}
BENCHMARK(BM_SumpLongRun)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
