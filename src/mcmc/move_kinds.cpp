/*
 * Turns one constant table of proposal kinds into two sets of run-time data: the editable cells of
 * rates and tunings, and the kinds a run works with. ResetProposalSettings writes the table's
 * defaults into the cells; FillMoveKinds later copies what the cells then hold, together with
 * names, expanded prior ids and proposal functions, into moveKinds. The reset has to come before
 * the fill, since the cells start as zeros, and a cell edited after the fill reaches moveKinds
 * only through another fill. KindAppliesTo then answers from the expanded id lists.
 */
#include "mcmc/move_kinds.h"

#include <cmath>
#include <initializer_list>

#include "mcmc/kind_proposals.h"

double proposalRate[NUM_PROPOSAL_CELLS];
double proposalTuning[NUM_PROPOSAL_CELLS][2];
MoveKind moveKinds[MAX_MOVE_KINDS];
int numMoveKinds = 0;

namespace {

// A default tuning: a plain value, or the largest factor b of a multiplier,
// which the cell holds as 2 ln b.
struct TuningDefault {
    // For a multiplier this is b itself, not 2 ln b; CellTuning converts it.
    double value;
    bool multiplierBound;
};
constexpr TuningDefault Plain(double v) { return {v, false}; }
constexpr TuningDefault Bound(double b) { return {b, true}; }

// Prior combination ids from first to last, both included, in strides of step: {74, 106, 2} stands
// for the 17 even ids 74, 76 and so on up to 106.
struct IdRange {
    int first, last, step;
};
constexpr IdRange Id(int id) { return {id, id, 1}; }
constexpr IdRange Ids(int first, int last, int step = 1) { return {first, last, step}; }

// A longer list would write past ranges during constant evaluation, which stops the build; the
// longest list in the table has three.
constexpr int MAX_ID_RANGES = 4;

struct KindDefinition {
    const char *name;
    // Index into proposalRate and proposalTuning. It need not equal the row number: row 17 uses
    // cell 36, and row 18 uses cell 17.
    int cell;
    double rate;
    int tuningCount; // 0: the kind takes none, and its tunings are 0
    TuningDefault tuning[2];
    int rangeCount;
    IdRange ranges[MAX_ID_RANGES];
};

constexpr KindDefinition Kind(const char *name, int cell, double rate, TuningDefault tuning,
                              std::initializer_list<IdRange> ids) {
    // The second tuning is a filler that the count of 1 keeps from being read.
    KindDefinition k{name, cell, rate, 1, {tuning, Plain(1.0)}, 0, {}};
    for (const IdRange &r : ids)
        k.ranges[k.rangeCount++] = r;
    return k;
}

constexpr KindDefinition KindTwoTunings(const char *name, int cell, double rate, TuningDefault first,
                                        TuningDefault second, std::initializer_list<IdRange> ids) {
    // Builds the one-tuning form first, then raises the count so that both the reset and the fill
    // take the second value too.
    KindDefinition k = Kind(name, cell, rate, first, ids);
    k.tuningCount = 2;
    k.tuning[1] = second;
    return k;
}

constexpr KindDefinition KindWithoutTuning(const char *name, int cell, double rate,
                                           std::initializer_list<IdRange> ids) {
    // Plain(1.0) only satisfies Kind's signature; the count of 0 set next keeps it out of the
    // cells and of the run.
    KindDefinition k = Kind(name, cell, rate, Plain(1.0), ids);
    k.tuningCount = 0;
    return k;
}

// ORDER MATTERS: row k is move kind k, and the proposal files name the kinds
// by these rows.
constexpr KindDefinition kindDefinitions[NUM_FILLED_MOVE_KINDS] = {
    Kind("(tratio) with sliding window", 0, 1, Plain(1.0), {Id(1)}),
    Kind("(revmat) with sliding window", 1, 0, Plain(1.0), {Id(3)}),
    Kind("(omega) with sliding window", 2, 1, Plain(1.0), {Id(5)}),
    Kind("(state frequencies) with Dirichlet proposal", 3, 1, Plain(300), {Id(14)}),
    Kind("(symmetric Dirichlet/beta) with sliding window", 4, 1, Plain(0.5), {Ids(7, 10)}),
    Kind("(gamma shape) with sliding window", 5, 0, Plain(0.5), {Ids(19, 20)}),
    Kind("(prop. invariants) with beta proposal", 6, 1, Plain(0.1), {Id(22)}),
    Kind("(correlation of adgamma) with sliding window", 7, 1, Plain(50), {Id(24)}),
    Kind("(covarion switch rates) with sliding window", 8, 1, Plain(1.0), {Ids(26, 27)}),
    Kind("(rate multiplier) with sliding window", 9, 1, Plain(1.0), {Id(29)}),
    Kind("(speciation rate) with sliding window", 10, 1, Plain(1.0), {Ids(60, 61)}),
    Kind("(extinction rate) with sliding window", 11, 1, Plain(1.0), {Ids(63, 64)}),
    Kind("(coalescence parameter) with sliding window", 12, 1, Plain(1.0), {Ids(66, 67)}),
    Kind("(topology and branch lengths) with LOCAL", 13, 15, Bound(1.1), {Id(37)}),
    Kind("(branch lengths) with multiplier", 14, 3, Bound(2.0), {Ids(57, 58)}),
    KindTwoTunings("(topology and branch lengths) with extending TBR", 15, 3, Plain(0.5), Bound(1.6), {Id(37)}),
    Kind("(omega 1) with sliding window", 16, 1, Plain(0.1), {Ids(74, 79), Ids(86, 87)}),
    Kind("(omega 2) with sliding window", 36, 1, Plain(0.5), {Ids(86, 87)}),
    Kind("(omega +) with sliding window", 17, 1, Plain(1.0), {Ids(74, 77), Ids(80, 83), Ids(86, 87)}),
    Kind("(omega cat. freqs.) with Dirichlet proposal", 18, 1, Plain(50), {Ids(74, 106, 2)}),
    Kind("(topology and branch lengths) with clock-constrained LOCAL", 19, 3, Bound(1.1), {Id(41), Id(45)}),
    KindTwoTunings("(topology and branch lengths) with clock-constrained SPR", 20, 15, Plain(10), Plain(10),
                   {Id(41), Id(45)}),
    KindWithoutTuning("(amino acid model) randomly", 21, 1, {Id(70)}),
    KindWithoutTuning("(topology and branch lengths) with NNI", 22, 1, {Ids(49, 50)}),
    Kind("(tratio) with multiplier", 23, 0, Bound(1.5), {Id(1)}),
    Kind("(revmat) with multiplier", 24, 1, Bound(1.5), {Id(3)}),
    Kind("(omega) with multiplier", 25, 0, Bound(1.5), {Id(5)}),
    Kind("(symmetric Dirichlet/beta) with multiplier", 26, 0, Bound(1.5), {Ids(7, 10)}),
    Kind("(gamma shape) with multiplier", 27, 1, Bound(1.5), {Ids(19, 20)}),
    Kind("(covarion switch rates) with multiplier", 28, 0, Bound(1.5), {Ids(26, 27)}),
    Kind("(rate multiplier) with multiplier", 29, 0, Bound(1.5), {Id(29)}),
    Kind("(speciation rate) with multiplier", 30, 0, Bound(1.5), {Ids(60, 61)}),
    Kind("(extinction rate) with multiplier", 31, 0, Bound(1.5), {Ids(63, 64)}),
    Kind("(clock rate) with multiplier", 32, 1, Bound(1.1), {Ids(54, 56)}),
    Kind("(topology and branch lengths) with NNI", 33, 15, Bound(1.05), {Id(38)}),
    Kind("(branch lengths) with nodeslider", 34, 3, Bound(1.1), {Ids(57, 58)}),
    Kind("(coalescence growth parameter) with sliding window", 35, 1, Plain(1.0), {Ids(71, 72)}),
    Kind("(tratio) with Dirichlet proposal", 37, 0, Plain(50), {Id(1)}),
    Kind("(revmat) with Dirichlet proposal", 38, 0, Plain(50), {Id(3)}),
    Kind("(rate multiplier) with Dir. prop.", 39, 1, Plain(50), {Id(29)}),
    Kind("(omega beta params.) with multiplier", 40, 1, Plain(1.0), {Ids(90, 101)}),
    Kind("(omega gamma params.) with multiplier", 41, 1, Plain(1.0), {Ids(90, 93), Ids(96, 99), Ids(102, 105)}),
    // Multistate standard characters keep frequencies of their own, which
    // must move for a run not to depend on its random start.
    Kind("(multistate state frequencies) with Dirichlet proposal", 42, 1, Plain(300), {Id(8), Id(10), Id(12)}),
};
// Ties the named kind to its row: a row inserted or removed above it would shift another cell into
// this place and stop the build.
static_assert(kindDefinitions[MOVE_CLOCK_RATE_MULTIPLIER].cell == 32);

// A multiplier step with tuning t scales by exp(t (u - 0.5)), so t = 2 ln b spans the factors 1/b
// to b. Bound(1.5) gives 2 ln 1.5 = 0.811, and exp(0.811 / 2) = 1.5.
double CellTuning(const TuningDefault &t) { return t.multiplierBound ? 2.0 * std::log(t.value) : t.value; }

} // namespace

void ResetProposalSettings() {
    // Each cell gets a value first, because the table names only cells 0 to 42 and the rest would
    // otherwise keep old contents. The same 1.0 stays in the second tuning of a kind that takes
    // one.
    for (int i = 0; i < NUM_PROPOSAL_CELLS; i++) {
        proposalRate[i] = 1.0;
        proposalTuning[i][0] = proposalTuning[i][1] = 1.0;
    }
    // No two rows share a cell, so the order of the rows does not decide any default.
    for (const KindDefinition &k : kindDefinitions) {
        proposalRate[k.cell] = k.rate;
        for (int t = 0; t < k.tuningCount; t++)
            proposalTuning[k.cell][t] = CellTuning(k.tuning[t]);
    }
}

void FillMoveKinds() {
    for (int i = 0; i < NUM_FILLED_MOVE_KINDS; i++) {
        const KindDefinition &def = kindDefinitions[i];
        MoveKind &kind = moveKinds[i];
        // Clears what an earlier fill left. numParamIds counts up below, so without this a second
        // run would append its ids to the old ones, and tunings a kind does not take would not be
        // sure to be 0.
        kind = MoveKind{};
        // May be nullptr for a kind without a proposal; RefuseUnbuiltMoves looks for that before a
        // run starts.
        kind.propose = kindProposalSource(i);
        kind.name = def.name;
        kind.cell = def.cell;
        // Read from the cell, not from def.rate, so that edits made since the reset count.
        kind.rate = proposalRate[def.cell];
        for (int t = 0; t < def.tuningCount; t++)
            kind.tuning[t] = proposalTuning[def.cell][t];
        // Expands the ranges into single ids: Id(41), Id(45) becomes 41, 45 with a count of 2. The
        // total of a row must stay within MAX_KIND_PARAM_IDS; the longest row has 17.
        for (int r = 0; r < def.rangeCount; r++)
            for (int id = def.ranges[r].first; id <= def.ranges[r].last; id += def.ranges[r].step)
                kind.paramIds[kind.numParamIds++] = id;
    }
    numMoveKinds = NUM_FILLED_MOVE_KINDS;
}

int KindAppliesTo(const MoveKind &kind, int id) {
    for (int i = 0; i < kind.numParamIds; i++)
        if (kind.paramIds[i] == id)
            return 1;
    return 0;
}
