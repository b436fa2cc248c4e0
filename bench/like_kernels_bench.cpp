// The flat likelihood kernels one by one, reference and vector versions,
// on 1,000 patterns: the combination of two interior children and of a tip
// with an interior child, the rescaling and the site sum, at 4 states with
// 4 categories, 20 states with 4 categories and 61 states with 1.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "likelihood/like_kernels.h"

namespace {

// Times the functions of a LikeKernels table on made-up buffers, without any tree or run. Each
// benchmark hands a lambda to TimeKernel, which picks the table, builds one Inputs and calls the
// lambda in the timed loop. Where a kernel has a form written for 4 states, the lambda chooses it
// for s == 4 and the general form otherwise. The buffers are sized from PATTERNS, so every kernel
// call has to pass that same count.
constexpr int PATTERNS = 1000;

// Buffers for one shape. At 4 states and 4 categories ta and tb hold 4 * 4 * 4 = 64 values each,
// tip holds 4 * 20 = 80, and cla, clb and out hold 1,000 * 16 = 16,000 each.
struct Inputs {
    int s, cats, tipStride;
    std::vector<double> ta, tb, tip, cla, clb, out, freqs, lnScale;
    std::vector<int> states;

    Inputs(int states_, int cats_) : s(states_), cats(cats_), tipStride((states_ + 1) * states_) {
        std::mt19937_64 rng(1);
        std::uniform_real_distribution<double> u(0.01, 1.0);
        const size_t matrices = static_cast<size_t>(cats * s * s), values = static_cast<size_t>(PATTERNS * cats * s);
        std::vector<double> p(matrices);
        // Dividing by s keeps every row sum at or below 1, as in a real transition matrix, though
        // the rows are not normalised.
        for (double &x : p)
            x = u(rng) / s;
        ta.resize(matrices);
        tb.resize(matrices);
        tip.resize(static_cast<size_t>(cats * tipStride));
        // Both children get the same matrix but in separate buffers, so a kernel still reads two
        // distinct blocks of memory.
        TransposeMatrices(cats, s, p.data(), ta.data());
        TransposeMatrices(cats, s, p.data(), tb.data());
        BuildTipTable(cats, s, s, p.data(), tip.data());
        cla.resize(values);
        clb.resize(values);
        out.resize(values);
        for (size_t i = 0; i < values; i++) {
            cla[i] = u(rng);
            clb[i] = u(rng);
        }
        // A tip's entry is a ready offset into the tip table, a multiple of s. With 4 states it is
        // 0, 4, 8, 12 or 16, and the last row, 16 to 19, still lies within tipStride = 20.
        for (int i = 0; i < PATTERNS; i++)
            this->states.push_back(static_cast<int>(rng() % static_cast<unsigned>(s + 1)) * s);
        freqs.assign(static_cast<size_t>(s), 1.0 / s);
        lnScale.resize(PATTERNS);
    }
};

// The vector table may be null, which TimeKernel checks before using it.
const LikeKernels *Kernels(int vector) { return vector == 1 ? VectorKernels() : &ReferenceKernels(); }

// Arguments: states, categories, 1 for the vector version. Times pass(k,
// in) on the kernels asked for, skipping where the CPU lacks them.
template <class Pass>
void TimeKernel(benchmark::State &state, Pass pass) {
    const LikeKernels *k = Kernels(static_cast<int>(state.range(2)));
    if (k == nullptr) {
        state.SkipWithError("no AVX2 and FMA");
        return;
    }
    Inputs in(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        pass(state, k, in);
}

void InnerInner(benchmark::State &state) {
    TimeKernel(state, [](benchmark::State &, const LikeKernels *k, Inputs &in) {
        if (in.s == 4)
            k->combine4InnerInner(PATTERNS, in.cats, in.ta.data(), in.cla.data(), in.tb.data(), in.clb.data(),
                                  in.out.data());
        else
            k->combineNInnerInner(PATTERNS, in.cats, in.s, in.ta.data(), in.cla.data(), in.tb.data(), in.clb.data(),
                                  in.out.data());
        benchmark::DoNotOptimize(in.out.data());
    });
}

void TipInner(benchmark::State &state) {
    TimeKernel(state, [](benchmark::State &, const LikeKernels *k, Inputs &in) {
        if (in.s == 4)
            k->combine4TipInner(PATTERNS, in.cats, in.tip.data(), in.states.data(), in.tb.data(), in.clb.data(),
                                in.out.data());
        else
            k->combineNTipInner(PATTERNS, in.cats, in.s, in.tipStride, in.tip.data(), in.states.data(), in.tb.data(),
                                in.clb.data(), in.out.data());
        benchmark::DoNotOptimize(in.out.data());
    });
}

void Rescale(benchmark::State &state) {
    TimeKernel(state, [](benchmark::State &timing, const LikeKernels *k, Inputs &in) {
        // Each pass divides by the largest values, so fresh values each time.
        timing.PauseTiming();
        // The copy stays out of the timing. Both vectors have the same size, so out keeps its
        // storage.
        in.out = in.cla;
        timing.ResumeTiming();
        // The second argument is the number of values per pattern: 16, 80 and 61 for the three
        // shapes.
        benchmark::DoNotOptimize(k->rescale(PATTERNS, in.cats * in.s, in.out.data(), in.lnScale.data()));
    });
}

void SiteLikes(benchmark::State &state) {
    TimeKernel(state, [](benchmark::State &, const LikeKernels *k, Inputs &in) {
        if (in.s == 4)
            k->siteLikes4(PATTERNS, in.cats, in.freqs.data(), in.cla.data(), in.lnScale.data());
        else
            k->siteLikesN(PATTERNS, in.cats, in.s, in.freqs.data(), in.cla.data(), in.lnScale.data());
        benchmark::DoNotOptimize(in.lnScale.data());
    });
}

// Registers six argument sets, three shapes for each version. Their order must match the range(0),
// range(1) and range(2) that TimeKernel reads.
void Shapes(benchmark::internal::Benchmark *b) {
    b->ArgNames({"states", "cats", "vector"});
    for (int vector = 0; vector <= 1; vector++) {
        b->Args({4, 4, vector});
        b->Args({20, 4, vector});
        b->Args({61, 1, vector});
    }
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(InnerInner)->Apply(Shapes);
BENCHMARK(TipInner)->Apply(Shapes);
BENCHMARK(Rescale)->Apply(Shapes);
BENCHMARK(SiteLikes)->Apply(Shapes);

} // namespace
