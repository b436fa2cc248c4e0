/*
 * Runs a table of prior settings through PriorComboId and checks both the number it returns and
 * what IsEstimatedCombo says of that number. A table row carries a setup function that writes
 * setting words into division 0 and its chain model; small factories build these functions, and
 * Both chains them. The settings live in the global arrays divisionModels and chainModels and in
 * numDatedChainTaxa, so they are reset before a case is set up. Further tests cover a parameter
 * served by two divisions and the renumbering of topology combos 31 to 36.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/prior_combos.h"
#include "model/division_model.h"
#include "model/link_table.h"

namespace {

using Setup = std::function<void(DivisionModel &m, ChainModel &cm)>;

// The word and its terminating zero must fit the field, since strcpy copies without a bound.
void Set(char *field, const char *word) { std::strcpy(field, word); }

// Rows are brace-initialised in field order, so a row that gives dated must also spell out extra:
// "35, 0, 0, 1" means expected 35, not estimated, extra 0, one dated taxon.
struct ComboCase {
    const char *what;
    int kind;
    int dataType;
    // Runs after the globals are reset and dataType is set, so it has to write just the words that
    // matter to the row.
    Setup setup;
    int expected;
    // Compared as an exact 1 or 0. A 0 does not imply a fixed prior: the topology and
    // branch-length rows and the extra rate multiplier expect 0 as well.
    int estimated;
    // Passed on as the last argument of PriorComboId; for the rate multiplier, 0 gives 29 and 1
    // gives 30.
    int extra = 0;
    // Goes into numDatedChainTaxa. It matters together with a clock: a uniform clock topology
    // moves from 33 to 35 with one dated taxon, while three dated taxa without a clock still give
    // 31.
    int dated = 0;
};

// The field is a template argument, and the array size is part of its type, so a member of another
// length does not compile. The lambda keeps the pointer and not a copy of the text, so the word
// must outlive the setup, as string literals do.
template <char (DivisionModel::*Field)[MODEL_WORD_SIZE]>
Setup Word(const char *word) {
    return [word](DivisionModel &m, ChainModel &) { Set(m.*Field, word); };
}

// Runs a before b, so b wins if both write the same field. Both setups are captured by value,
// which lets calls be nested to join three or more.
Setup Both(Setup a, Setup b) {
    return [a, b](DivisionModel &m, ChainModel &cm) {
        a(m, cm);
        b(m, cm);
    };
}

// For rows decided by kind and extra alone. An empty std::function would throw when the test calls
// it, so a do-nothing lambda is needed.
Setup Nothing() {
    return [](DivisionModel &, ChainModel &) {};
}

// A nonzero cijkSize moves the symdir combos up by one: Uniform goes from 7 to 8 and Exponential
// from 9 to 10.
Setup EigenSets(int size) {
    return [size](DivisionModel &, ChainModel &cm) { cm.cijkSize = size; };
}

Setup Symdir(const char *word, double fixed = 2.0) {
    return [word, fixed](DivisionModel &m, ChainModel &) {
        Set(m.symdirihyperpr, word);
        m.symdirihyperprFixed = fixed;
    };
}

// The second word counts when the first is "Fixed", where it selects 15, 16 or 17; the Dirichlet
// rows leave it at "Equal" and still expect 14.
Setup Statefreq(const char *word, const char *fixedType = "Equal") {
    return [word, fixedType](DivisionModel &m, ChainModel &) {
        Set(m.statefreqpr, word);
        Set(m.statefreqprFixedType, fixedType);
    };
}

// For protein frequencies these words are weighed before the statefreq prior. Fixed Poisson gives
// 17 and fixed Wag 18 even beside a Dirichlet prior, while Equalin and Gtr fall through to that
// prior. "Mixed" outweighs the model name: with Poisson it gives 18, not 17.
Setup Aamodel(const char *prior, const char *model) {
    return [prior, model](DivisionModel &m, ChainModel &) {
        Set(m.aamodelpr, prior);
        Set(m.aamodel, model);
    };
}

// The omegavar word decides which further words a row has to supply: Equal goes with omegapr, M3
// with m3omegapr and codoncatfreqs, and Ny98 and M10 with two omega priors and codoncatfreqs.
Setup Codon(const char *omegavar) {
    return [omegavar](DivisionModel &m, ChainModel &) {
        Set(m.nucmodel, "Codon");
        Set(m.omegavar, omegavar);
    };
}

// Writes both the division's word and the chain model's flag. Parsimony outranks a clock for
// branch lengths: the row that joins it with Clock("Uniform") expects 59 and not 51.
Setup Parsimony() {
    return [](DivisionModel &m, ChainModel &cm) {
        Set(m.parsmodel, "Yes");
        cm.usesParsimony = 1;
    };
}

// For branch lengths clockpr selects 51 to 53, or 54 to 56 once there are dated taxa. For topology
// the clock raises 31 and 32 to 33 and 34.
Setup Clock(const char *clockpr) {
    return [clockpr](DivisionModel &m, ChainModel &) {
        Set(m.brlenspr, "Clock");
        Set(m.clockpr, clockpr);
    };
}

using M = DivisionModel;

// The codon rows sample larger blocks whose last word varies fastest. For M10 the number is 90 + 6
// * beta + 2 * gamma + catfreqs, counting Uniform, Exponential, Fixed as 0, 1, 2 and Dirichlet,
// Fixed as 0, 1; so Exponential, Fixed, Fixed is 90 + 6 + 4 + 1 = 101. For Ny98 it is 74 + 6 *
// omega1 + 2 * omega3 + catfreqs with Beta, Fixed as 0, 1; so Fixed, Exponential, Dirichlet is 74
// + 6 + 2 + 0 = 82.
const std::vector<ComboCase> &Cases() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<ComboCase> cases = {
        {"tratio beta", PARAM_TRATIO, DATA_DNA, Word<&M::tratiopr>("Beta"), 1, 1},
        {"tratio fixed", PARAM_TRATIO, DATA_DNA, Word<&M::tratiopr>("Fixed"), 2, 0},
        {"tratio unknown word counts as fixed", PARAM_TRATIO, DATA_DNA, Word<&M::tratiopr>(""), 2, 0},
        {"revmat dirichlet", PARAM_REVMAT, DATA_DNA, Word<&M::revmatpr>("Dirichlet"), 3, 1},
        {"revmat fixed", PARAM_REVMAT, DATA_RNA, Word<&M::revmatpr>("Fixed"), 4, 0},
        {"omega equal dirichlet", PARAM_OMEGA, DATA_DNA, Both(Codon("Equal"), Word<&M::omegapr>("Dirichlet")), 5, 1},
        {"omega equal fixed", PARAM_OMEGA, DATA_DNA, Both(Codon("Equal"), Word<&M::omegapr>("Fixed")), 6, 0},
        {"symdir uniform", PARAM_STATEFREQ, DATA_STANDARD, Symdir("Uniform"), 7, 1},
        {"symdir uniform with eigen sets", PARAM_STATEFREQ, DATA_STANDARD, Both(Symdir("Uniform"), EigenSets(33)), 8,
         1},
        {"symdir exponential", PARAM_STATEFREQ, DATA_STANDARD, Symdir("Exponential"), 9, 1},
        {"symdir exponential with eigen sets", PARAM_STATEFREQ, DATA_STANDARD,
         Both(Symdir("Exponential"), EigenSets(72)), 10, 1},
        {"symdir fixed finite", PARAM_STATEFREQ, DATA_STANDARD, Symdir("Fixed", 2.0), 11, 0},
        {"symdir fixed finite with eigen sets", PARAM_STATEFREQ, DATA_STANDARD,
         Both(Symdir("Fixed", 2.0), EigenSets(33)), 12, 0},
        {"symdir fixed at infinity", PARAM_STATEFREQ, DATA_STANDARD, Symdir("Fixed", -1.0), 13, 0},
        {"symdir infinity near -1", PARAM_STATEFREQ, DATA_STANDARD, Symdir("Fixed", -1.000005), 13, 0},
        {"symdir just off infinity is finite", PARAM_STATEFREQ, DATA_STANDARD, Symdir("Fixed", -1.0001), 11, 0},
        {"statefreq dirichlet", PARAM_STATEFREQ, DATA_DNA, Statefreq("Dirichlet"), 14, 1},
        {"restriction statefreq dirichlet", PARAM_STATEFREQ, DATA_RESTRICTION, Statefreq("Dirichlet"), 14, 1},
        {"statefreq fixed user", PARAM_STATEFREQ, DATA_DNA, Statefreq("Fixed", "User"), 15, 0},
        {"statefreq fixed empirical", PARAM_STATEFREQ, DATA_RNA, Statefreq("Fixed", "Empirical"), 16, 0},
        {"statefreq fixed equal", PARAM_STATEFREQ, DATA_DNA, Statefreq("Fixed", "Equal"), 17, 0},
        {"protein poisson has equal frequencies", PARAM_STATEFREQ, DATA_PROTEIN,
         Both(Statefreq("Dirichlet"), Aamodel("Fixed", "Poisson")), 17, 0},
        {"protein fixed wag brings its frequencies", PARAM_STATEFREQ, DATA_PROTEIN,
         Both(Statefreq("Dirichlet"), Aamodel("Fixed", "Wag")), 18, 0},
        {"protein mixed models bring their frequencies", PARAM_STATEFREQ, DATA_PROTEIN,
         Both(Statefreq("Fixed", "Empirical"), Aamodel("Mixed", "Poisson")), 18, 0},
        {"protein equalin takes the statefreq prior", PARAM_STATEFREQ, DATA_PROTEIN,
         Both(Statefreq("Dirichlet"), Aamodel("Fixed", "Equalin")), 14, 1},
        {"protein gtr takes the statefreq prior", PARAM_STATEFREQ, DATA_PROTEIN,
         Both(Statefreq("Fixed", "Empirical"), Aamodel("Fixed", "Gtr")), 16, 0},
        {"shape uniform", PARAM_SHAPE, DATA_DNA, Word<&M::shapepr>("Uniform"), 19, 1},
        {"shape exponential", PARAM_SHAPE, DATA_PROTEIN, Word<&M::shapepr>("Exponential"), 20, 1},
        {"shape fixed", PARAM_SHAPE, DATA_STANDARD, Word<&M::shapepr>("Fixed"), 21, 0},
        {"pinvar uniform", PARAM_PINVAR, DATA_DNA, Word<&M::pinvarpr>("Uniform"), 22, 1},
        {"pinvar fixed", PARAM_PINVAR, DATA_DNA, Word<&M::pinvarpr>("Fixed"), 23, 0},
        {"correlation uniform", PARAM_CORRELATION, DATA_DNA, Word<&M::ratecorrpr>("Uniform"), 24, 1},
        {"correlation fixed", PARAM_CORRELATION, DATA_DNA, Word<&M::ratecorrpr>("Fixed"), 25, 0},
        {"switchrates uniform", PARAM_SWITCHRATES, DATA_DNA, Word<&M::covswitchpr>("Uniform"), 26, 1},
        {"switchrates exponential", PARAM_SWITCHRATES, DATA_DNA, Word<&M::covswitchpr>("Exponential"), 27, 1},
        {"switchrates fixed", PARAM_SWITCHRATES, DATA_PROTEIN, Word<&M::covswitchpr>("Fixed"), 28, 0},
        {"shared rate multiplier", PARAM_RATEMULTIPLIER, DATA_DNA, Nothing(), 29, 1},
        {"extra rate multiplier", PARAM_RATEMULTIPLIER, DATA_DNA, Nothing(), 30, 0, 1},
        {"topology uniform", PARAM_TOPOLOGY, DATA_DNA, Word<&M::topologypr>("Uniform"), 31, 0},
        {"topology constraints", PARAM_TOPOLOGY, DATA_DNA, Word<&M::topologypr>("Constraints"), 32, 0},
        {"topology uniform clock", PARAM_TOPOLOGY, DATA_DNA, Both(Word<&M::topologypr>("Uniform"), Clock("Uniform")),
         33, 0},
        {"topology constraints clock", PARAM_TOPOLOGY, DATA_DNA,
         Both(Word<&M::topologypr>("Constraints"), Clock("Birthdeath")), 34, 0},
        {"topology uniform clock dated", PARAM_TOPOLOGY, DATA_DNA,
         Both(Word<&M::topologypr>("Uniform"), Clock("Uniform")), 35, 0, 0, 1},
        {"topology constraints clock dated", PARAM_TOPOLOGY, DATA_DNA,
         Both(Word<&M::topologypr>("Constraints"), Clock("Coalescence")), 36, 0, 0, 2},
        {"dated taxa without a clock", PARAM_TOPOLOGY, DATA_DNA, Word<&M::topologypr>("Uniform"), 31, 0, 0, 3},
        {"topology parsimony uniform", PARAM_TOPOLOGY, DATA_DNA, Both(Word<&M::topologypr>("Uniform"), Parsimony()),
         49, 0},
        {"topology parsimony constraints", PARAM_TOPOLOGY, DATA_STANDARD,
         Both(Word<&M::topologypr>("Constraints"), Parsimony()), 50, 0},
        {"brlens clock uniform", PARAM_BRLENS, DATA_DNA, Clock("Uniform"), 51, 0},
        {"brlens clock coalescence", PARAM_BRLENS, DATA_DNA, Clock("Coalescence"), 52, 0},
        {"brlens clock birthdeath", PARAM_BRLENS, DATA_DNA, Clock("Birthdeath"), 53, 0},
        {"brlens dated clock uniform", PARAM_BRLENS, DATA_DNA, Clock("Uniform"), 54, 0, 0, 1},
        {"brlens dated clock coalescence", PARAM_BRLENS, DATA_DNA, Clock("Coalescence"), 55, 0, 0, 1},
        {"brlens dated clock birthdeath", PARAM_BRLENS, DATA_DNA, Clock("Birthdeath"), 56, 0, 0, 1},
        {"brlens unconstrained uniform", PARAM_BRLENS, DATA_DNA, Word<&M::unconstrainedpr>("Uniform"), 57, 0},
        {"brlens unconstrained exponential", PARAM_BRLENS, DATA_DNA, Word<&M::unconstrainedpr>("Exponential"), 58,
         0},
        {"brlens parsimony", PARAM_BRLENS, DATA_DNA, Both(Clock("Uniform"), Parsimony()), 59, 0},
        {"speciation uniform", PARAM_SPECIATIONRATE, DATA_DNA, Word<&M::speciationpr>("Uniform"), 60, 1},
        {"speciation exponential", PARAM_SPECIATIONRATE, DATA_DNA, Word<&M::speciationpr>("Exponential"), 61, 1},
        {"speciation fixed", PARAM_SPECIATIONRATE, DATA_DNA, Word<&M::speciationpr>("Fixed"), 62, 0},
        {"extinction uniform", PARAM_EXTINCTIONRATE, DATA_DNA, Word<&M::extinctionpr>("Uniform"), 63, 1},
        {"extinction exponential beside uniform speciation", PARAM_EXTINCTIONRATE, DATA_DNA,
         Both(Word<&M::extinctionpr>("Exponential"), Word<&M::speciationpr>("Uniform")), 64, 1},
        {"extinction fixed", PARAM_EXTINCTIONRATE, DATA_DNA, Word<&M::extinctionpr>("Fixed"), 65, 0},
        {"theta uniform", PARAM_THETA, DATA_DNA, Word<&M::thetapr>("Uniform"), 66, 1},
        {"theta exponential", PARAM_THETA, DATA_DNA, Word<&M::thetapr>("Exponential"), 67, 1},
        {"theta fixed", PARAM_THETA, DATA_DNA, Word<&M::thetapr>("Fixed"), 68, 0},
        {"aamodel fixed", PARAM_AAMODEL, DATA_PROTEIN, Aamodel("Fixed", "Wag"), 69, 0},
        {"aamodel mixed", PARAM_AAMODEL, DATA_PROTEIN, Aamodel("Mixed", "Poisson"), 70, 1},
        {"growth uniform", PARAM_GROWTHRATE, DATA_DNA, Word<&M::growthpr>("Uniform"), 71, 1},
        {"growth exponential", PARAM_GROWTHRATE, DATA_DNA, Word<&M::growthpr>("Exponential"), 72, 1},
        {"growth fixed", PARAM_GROWTHRATE, DATA_DNA, Word<&M::growthpr>("Fixed"), 73, 0},
        {"ny98 beta uniform dirichlet", PARAM_OMEGA, DATA_DNA,
         Both(Codon("Ny98"), Both(Word<&M::ny98omega1pr>("Beta"),
                                  Both(Word<&M::ny98omega3pr>("Uniform"), Word<&M::codoncatfreqs>("Dirichlet")))),
         74, 1},
        {"ny98 fixed exponential dirichlet", PARAM_OMEGA, DATA_DNA,
         Both(Codon("Ny98"), Both(Word<&M::ny98omega1pr>("Fixed"),
                                  Both(Word<&M::ny98omega3pr>("Exponential"), Word<&M::codoncatfreqs>("Dirichlet")))),
         82, 1},
        {"ny98 beta fixed fixed", PARAM_OMEGA, DATA_DNA,
         Both(Codon("Ny98"), Both(Word<&M::ny98omega1pr>("Beta"),
                                  Both(Word<&M::ny98omega3pr>("Fixed"), Word<&M::codoncatfreqs>("Fixed")))),
         79, 1},
        {"ny98 all fixed", PARAM_OMEGA, DATA_RNA,
         Both(Codon("Ny98"), Both(Word<&M::ny98omega1pr>("Fixed"),
                                  Both(Word<&M::ny98omega3pr>("Fixed"), Word<&M::codoncatfreqs>("Fixed")))),
         85, 0},
        {"m3 exponential dirichlet", PARAM_OMEGA, DATA_DNA,
         Both(Codon("M3"), Both(Word<&M::m3omegapr>("Exponential"), Word<&M::codoncatfreqs>("Dirichlet"))), 86, 1},
        {"m3 exponential fixed", PARAM_OMEGA, DATA_DNA,
         Both(Codon("M3"), Both(Word<&M::m3omegapr>("Exponential"), Word<&M::codoncatfreqs>("Fixed"))), 87, 1},
        {"m3 fixed dirichlet", PARAM_OMEGA, DATA_DNA,
         Both(Codon("M3"), Both(Word<&M::m3omegapr>("Fixed"), Word<&M::codoncatfreqs>("Dirichlet"))), 88, 1},
        {"m3 all fixed", PARAM_OMEGA, DATA_DNA,
         Both(Codon("M3"), Both(Word<&M::m3omegapr>("Fixed"), Word<&M::codoncatfreqs>("Fixed"))), 89, 0},
        {"m10 uniform uniform dirichlet", PARAM_OMEGA, DATA_DNA,
         Both(Codon("M10"), Both(Word<&M::m10betapr>("Uniform"),
                                 Both(Word<&M::m10gammapr>("Uniform"), Word<&M::codoncatfreqs>("Dirichlet")))),
         90, 1},
        {"m10 exponential fixed fixed", PARAM_OMEGA, DATA_DNA,
         Both(Codon("M10"), Both(Word<&M::m10betapr>("Exponential"),
                                 Both(Word<&M::m10gammapr>("Fixed"), Word<&M::codoncatfreqs>("Fixed")))),
         101, 1},
        {"m10 all fixed", PARAM_OMEGA, DATA_DNA,
         Both(Codon("M10"), Both(Word<&M::m10betapr>("Fixed"),
                                 Both(Word<&M::m10gammapr>("Fixed"), Word<&M::codoncatfreqs>("Fixed")))),
         107, 0},
    };
    return cases;
}

TEST(PriorComboId, EveryCombinationOfEveryKind) {
    for (const ComboCase &c : Cases()) {
        // The rows share the same two assertion lines, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(c.what);
        ResetDivisionModels();
        // Comes after the reset, which could otherwise overwrite it.
        divisionModels[0].dataType = c.dataType;
        // Replaces the whole chain model, so that no cijkSize or parsimony flag leaks into the
        // next row. With 33 left over from the row before it, "symdir exponential" would give 10
        // and not 9.
        chainModels[0] = ChainModel{};
        // Assigned for rows without dated taxa too: a count left by an earlier row would turn
        // "brlens clock uniform" from 51 into 54.
        numDatedChainTaxa = c.dated;
        c.setup(divisionModels[0], chainModels[0]);
        const int divs[] = {0};
        const int id = PriorComboId(c.kind, divs, 1, c.extra);
        EXPECT_EQ(id, c.expected);
        // Asks about the number returned, not the one expected, so a wrong id can make this check
        // fail as well.
        EXPECT_EQ(IsEstimatedCombo(id), c.estimated);
    }
    // The count is global and would otherwise carry over into later tests.
    numDatedChainTaxa = 0;
}

// The settings come from the first division served; the divisions served
// decide the eigen-set and parsimony cases together.
TEST(PriorComboId, DivisionsServedTogether) {
    ResetDivisionModels();
    for (int d = 0; d < 2; d++) {
        // Standard data makes the state frequency combo a symdir one, the kind that depends on
        // eigen sets.
        divisionModels[d].dataType = DATA_STANDARD;
        chainModels[d] = ChainModel{};
    }
    Set(divisionModels[0].symdirihyperpr, "Uniform");
    // Must have no effect: 7 below is the number for division 0's "Uniform", whereas a "Fixed"
    // prior would give 11 to 13.
    Set(divisionModels[1].symdirihyperpr, "Fixed");
    const int both[] = {0, 1};
    EXPECT_EQ(PriorComboId(PARAM_STATEFREQ, both, 2, 0), 7);
    // One served division with an eigen set is enough, even though division 0 has none.
    chainModels[1].cijkSize = 33;
    EXPECT_EQ(PriorComboId(PARAM_STATEFREQ, both, 2, 0), 8);

    // The topology numbers below also rest on the topology prior that the reset leaves, which has
    // to read as uniform.
    Set(divisionModels[0].parsmodel, "Yes");
    chainModels[0].usesParsimony = 1;
    EXPECT_EQ(PriorComboId(PARAM_TOPOLOGY, both, 2, 0), 31) << "one division without parsimony";
    EXPECT_EQ(PriorComboId(PARAM_BRLENS, both, 2, 0), 59) << "the first division decides";
    // Now both flags are set, though the parsimony word was written for division 0 alone; the
    // topology combo follows the chain models' flags.
    chainModels[1].usesParsimony = 1;
    EXPECT_EQ(PriorComboId(PARAM_TOPOLOGY, both, 2, 0), 49);
    // Takes division 0 out of parsimony again, since 49 would otherwise hide the effect of the
    // clock set next. Its word still says "Yes", and the topology combo ignores that.
    chainModels[0].usesParsimony = 0;
    Set(divisionModels[1].brlenspr, "Clock");
    EXPECT_EQ(PriorComboId(PARAM_TOPOLOGY, both, 2, 0), 33) << "a clock in a later division";
    for (int d = 0; d < 2; d++)
        chainModels[d] = ChainModel{};
    ResetDivisionModels();
}

// Spreads the six combos over 37 to 48, the gap between 36 and 49: 31 becomes 37 or 38, and 36
// becomes 47 or 48. A count of 0 is treated like 1.
TEST(RenumberTopologyCombo, OddForOneBranchLengthParameterEvenForSeveral) {
    for (int id = 31; id <= 36; id++) {
        EXPECT_EQ(RenumberTopologyCombo(id, 1), 37 + 2 * (id - 31));
        EXPECT_EQ(RenumberTopologyCombo(id, 0), 37 + 2 * (id - 31));
        EXPECT_EQ(RenumberTopologyCombo(id, 3), 38 + 2 * (id - 31));
    }
    // The parsimony topologies have no such split and come back unchanged, whatever the count.
    EXPECT_EQ(RenumberTopologyCombo(49, 2), 49);
    EXPECT_EQ(RenumberTopologyCombo(50, 1), 50);
}

} // namespace
