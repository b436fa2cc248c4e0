/*
 * Checks the parameter records that SetChainParams builds from a data matrix and typed model
 * commands. Each test prepares a fixture with PrepareData, calls BuildParams, and then reads the
 * global params array, its count and the allocation flags, mostly through FindParam. The records
 * live in globals shared by the tests, so they must be freed before another build can succeed. A
 * table of layouts covers whole record lists; the other tests cover links from divisions to
 * records, column names, refusals, freeing and the starting trees.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "likelihood/chain_model.h"
#include "likelihood/chain_trees.h"
#include "likelihood/param_records.h"
#include "likelihood/run_state.h"
#include "likelihood/starting_values.h"
#include "model/link_table.h"
#include "likelihood/param_setup.h"

namespace {

using paramsetup::Divisions;
using paramsetup::FindParam;

// One expected record, in the order of params.
struct RecordLayout {
    // Compared with the record's kind, after the position in params has been checked against
    // paramIndex.
    int kind;
    int combo;
    // Counts the record's own values, which can be 0 while subValues is not: fixed nucleotide
    // frequencies have 0 values and 4 subvalues.
    int values;
    int subValues;
    // Division indexes from 0, whereas the suffixes in columns count from 1, so {1} here goes with
    // "{2}" there.
    std::vector<int> divisions;
    int printed;
    // Tab-separated column names. They can be present even when printed is 0, as for fixed state
    // frequencies.
    std::string columns;
};

// The commands run in the order listed, so a partition must be defined before a later command
// selects it or applies settings to its divisions.
struct LayoutCase {
    const char *what;
    const char *fixture;
    std::vector<std::string> commands;
    std::vector<RecordLayout> records;
};

// Puts a tab before each name except while the text is still empty, so no tab leads or trails: "a"
// and "b" give "a\tb", and an empty list gives "".
std::string Join(const std::vector<std::string> &names) {
    std::string text;
    for (const std::string &n : names)
        text += (text.empty() ? "" : "\t") + n;
    return text;
}

// Takes the list by value, so adding the suffix changes a copy and the shared name lists below
// stay as they are for other cases.
std::string WithSuffix(std::vector<std::string> names, const std::string &suffix) {
    for (std::string &n : names)
        n += suffix;
    return Join(names);
}

const std::vector<std::string> nucleotideFreqs = {"pi(A)", "pi(C)", "pi(G)", "pi(T)"};
// The order matters, since the joined names are compared as one string; the 20 names match the 20
// subvalues expected of a protein division.
const std::vector<std::string> aminoAcidFreqs = {
    "pi(Ala)", "pi(Arg)", "pi(Asn)", "pi(Asp)", "pi(Cys)", "pi(Gln)", "pi(Glu)", "pi(Gly)", "pi(His)", "pi(Ile)",
    "pi(Leu)", "pi(Lys)", "pi(Met)", "pi(Phe)", "pi(Pro)", "pi(Ser)", "pi(Thr)", "pi(Trp)", "pi(Tyr)", "pi(Val)"};

// Splits the characters into two halves of 12. Both commands are needed in this order, as the
// second selects the partition that the first defines.
const char *twoDna[] = {"partition mine = 2: 1-12, 13-24;", "set partition=mine;"};

// The suffix rule shows across the cases: no suffix with a single division, "{all}" when every
// division shares the record, otherwise the division numbers. Variable rate multipliers have one
// value and three subvalues per division served, so divisions 2 and 3 give 2 and 6. Record order
// is part of the expectation: a variable multiplier comes before the topology, the fixed one after
// the branch lengths.
const std::vector<LayoutCase> &LayoutCases() {
    static const std::vector<LayoutCase> cases = {
        {"one DNA division with the defaults",
         "run_dna.nex",
         {},
         {{PARAM_STATEFREQ, 14, 4, 4, {0}, 1, Join(nucleotideFreqs)},
          {PARAM_TOPOLOGY, 31, 0, 0, {0}, 0, ""},
          {PARAM_BRLENS, 58, 0, 0, {0}, 0, ""},
          {PARAM_RATEMULTIPLIER, 30, 1, 0, {0}, 0, ""}}},
        {"one DNA division with nst 6, gamma and invariable sites",
         "run_dna.nex",
         {"lset nst=6 rates=invgamma;"},
         {{PARAM_REVMAT, 3, 6, 0, {0}, 1, "r(G<->T)\tr(C<->T)\tr(C<->G)\tr(A<->T)\tr(A<->G)\tr(A<->C)"},
          {PARAM_STATEFREQ, 14, 4, 4, {0}, 1, Join(nucleotideFreqs)},
          {PARAM_SHAPE, 19, 1, 4, {0}, 1, "alpha"},
          {PARAM_PINVAR, 22, 1, 0, {0}, 1, "pinvar"},
          {PARAM_TOPOLOGY, 31, 0, 0, {0}, 0, ""},
          {PARAM_BRLENS, 58, 0, 0, {0}, 0, ""},
          {PARAM_RATEMULTIPLIER, 30, 1, 0, {0}, 0, ""}}},
        {"two DNA divisions, linked",
         "run_dna.nex",
         {twoDna[0], twoDna[1], "lset nst=2;"},
         {{PARAM_TRATIO, 1, 1, 0, {0, 1}, 1, "kappa{all}"},
          {PARAM_STATEFREQ, 14, 4, 4, {0, 1}, 1, WithSuffix(nucleotideFreqs, "{all}")},
          {PARAM_TOPOLOGY, 31, 0, 0, {0, 1}, 0, ""},
          {PARAM_BRLENS, 58, 0, 0, {0, 1}, 0, ""},
          {PARAM_RATEMULTIPLIER, 30, 1, 0, {0, 1}, 0, ""}}},
        {"two DNA divisions, unlinked state frequencies",
         "run_dna.nex",
         {twoDna[0], twoDna[1], "unlink statefreq=(all);", "prset applyto=(2) statefreqpr=fixed(equal);"},
         {{PARAM_STATEFREQ, 14, 4, 4, {0}, 1, WithSuffix(nucleotideFreqs, "{1}")},
          {PARAM_STATEFREQ, 17, 0, 4, {1}, 0, WithSuffix(nucleotideFreqs, "{2}")},
          {PARAM_TOPOLOGY, 31, 0, 0, {0, 1}, 0, ""},
          {PARAM_BRLENS, 58, 0, 0, {0, 1}, 0, ""},
          {PARAM_RATEMULTIPLIER, 30, 1, 0, {0, 1}, 0, ""}}},
        {"three DNA divisions with variable rates",
         "model_dna3.nex",
         {"prset ratepr=variable;"},
         {{PARAM_STATEFREQ, 14, 4, 4, {0, 1, 2}, 1, WithSuffix(nucleotideFreqs, "{all}")},
          {PARAM_RATEMULTIPLIER, 29, 3, 9, {0, 1, 2}, 1, "m{1}\tm{2}\tm{3}"},
          {PARAM_TOPOLOGY, 31, 0, 0, {0, 1, 2}, 0, ""},
          {PARAM_BRLENS, 58, 0, 0, {0, 1, 2}, 0, ""}}},
        {"a rate multiplier of divisions 2 and 3, the fixed one for division 1",
         "model_dna3.nex",
         {"prset applyto=(2,3) ratepr=variable;", "unlink shape=(all);", "lset applyto=(3) rates=gamma;"},
         {{PARAM_STATEFREQ, 14, 4, 4, {0, 1, 2}, 1, WithSuffix(nucleotideFreqs, "{all}")},
          {PARAM_SHAPE, 19, 1, 4, {2}, 1, "alpha{3}"},
          {PARAM_RATEMULTIPLIER, 29, 2, 6, {1, 2}, 1, "m{2}\tm{3}"},
          {PARAM_TOPOLOGY, 31, 0, 0, {0, 1, 2}, 0, ""},
          {PARAM_BRLENS, 58, 0, 0, {0, 1, 2}, 0, ""},
          {PARAM_RATEMULTIPLIER, 30, 1, 0, {0}, 0, ""}}},
        {"four divisions: DNA, protein, standard, restriction",
         "model_mixed4.nex",
         {},
         {{PARAM_STATEFREQ, 14, 4, 4, {0}, 1, WithSuffix(nucleotideFreqs, "{1}")},
          {PARAM_STATEFREQ, 17, 0, 20, {1}, 0, WithSuffix(aminoAcidFreqs, "{2}")},
          {PARAM_STATEFREQ, 13, 0, 5, {2}, 0, "symdir{3}"},
          {PARAM_STATEFREQ, 14, 2, 2, {3}, 1, "pi(0){4}\tpi(1){4}"},
          {PARAM_TOPOLOGY, 31, 0, 0, {0, 1, 2, 3}, 0, ""},
          {PARAM_BRLENS, 58, 0, 0, {0, 1, 2, 3}, 0, ""},
          {PARAM_RATEMULTIPLIER, 30, 1, 0, {0, 1, 2, 3}, 0, ""}}},
        {"four divisions with a mixed amino-acid model and a clock in the first",
         "model_mixed4.nex",
         {"prset applyto=(2) aamodelpr=mixed;", "prset applyto=(1) brlenspr=clock:birthdeath;"},
         {{PARAM_STATEFREQ, 14, 4, 4, {0}, 1, WithSuffix(nucleotideFreqs, "{1}")},
          {PARAM_STATEFREQ, 18, 0, 20, {1}, 0, WithSuffix(aminoAcidFreqs, "{2}")},
          {PARAM_STATEFREQ, 13, 0, 5, {2}, 0, "symdir{3}"},
          {PARAM_STATEFREQ, 14, 2, 2, {3}, 1, "pi(0){4}\tpi(1){4}"},
          {PARAM_TOPOLOGY, 33, 0, 0, {0}, 0, ""},
          {PARAM_TOPOLOGY, 31, 0, 0, {1, 2, 3}, 0, ""},
          {PARAM_BRLENS, 53, 0, 0, {0}, 0, ""},
          {PARAM_BRLENS, 58, 0, 0, {1, 2, 3}, 0, ""},
          {PARAM_SPECIATIONRATE, 60, 1, 0, {0}, 1, "lambda{1}"},
          {PARAM_EXTINCTIONRATE, 63, 1, 0, {0}, 1, "mu{1}"},
          {PARAM_AAMODEL, 70, 1, 10, {1}, 1, "aamodel{2}"},
          {PARAM_RATEMULTIPLIER, 30, 1, 0, {0, 1, 2, 3}, 0, ""}}},
    };
    return cases;
}

// Inherits the TearDown that frees the run and the matrix and restores the run settings, so a test
// may change those globals without affecting the next one.
class ParamRecords : public paramsetup::RunStateTest {};

TEST_F(ParamRecords, KindsDivisionsValueCountsAndColumns) {
    for (const LayoutCase &c : LayoutCases()) {
        SCOPED_TRACE(c.what);
        rundata::StepOutcome data = paramsetup::PrepareData(c.fixture, c.commands);
        ASSERT_EQ(data.result, 0) << data.out;
        rundata::StepOutcome built = paramsetup::BuildParams();
        ASSERT_EQ(built.result, 0) << built.out;
        // Must stop the test on a mismatch, because the loop below runs to paramCount and indexes
        // the expected records with the same i.
        ASSERT_EQ(paramCount, static_cast<int>(c.records.size()));
        EXPECT_EQ(allocFlags[ALLOC_PARAMS], 1);
        for (int i = 0; i < paramCount; i++) {
            const ParamRecord &p = params[i];
            const RecordLayout &e = c.records[i];
            // Adds the record index to the case name already in the trace, so a failure tells both
            // which case and which record differ.
            SCOPED_TRACE(i);
            EXPECT_EQ(p.paramIndex, i);
            EXPECT_EQ(p.kind, e.kind);
            EXPECT_EQ(p.priorComboId, e.combo);
            EXPECT_EQ(p.valueCount, e.values);
            EXPECT_EQ(p.subValueCount, e.subValues);
            EXPECT_EQ(Divisions(&p), e.divisions);
            EXPECT_EQ(p.printToFile, e.printed);
            // Wrapping the C string makes the comparison one of text, not of pointers.
            EXPECT_EQ(std::string(p.columnNames), e.columns);
            EXPECT_EQ(p.proposalWeight, 1.0);
        }
        // GoogleTest calls TearDown once per test, not per pass of this loop. Without this call
        // the next BuildParams would find params still allocated and return 1. The last case is
        // therefore torn down twice, which TearDown has to allow.
        paramsetup::RunStateTest::TearDown();
    }
}

TEST_F(ParamRecords, EveryDivisionPointsAtTheRecordsThatServeIt) {
    // Gives division 1 the fixed rate multiplier and divisions 2 and 3 a shared variable one,
    // while unlinking gives each division its own revmat record.
    ASSERT_EQ(paramsetup::PrepareData("model_dna3.nex", {"prset applyto=(2,3) ratepr=variable;", "lset nst=6;",
                                                         "unlink revmat=(all);"})
                  .result,
              0);
    ASSERT_EQ(paramsetup::BuildParams().result, 0);
    for (int d = 0; d < 3; d++) {
        const ChainModel &cm = chainModels[d];
        EXPECT_EQ(cm.revmatParam, FindParam(PARAM_REVMAT, d));
        EXPECT_EQ(cm.statefreqParam, FindParam(PARAM_STATEFREQ));
        EXPECT_EQ(cm.topologyParam, FindParam(PARAM_TOPOLOGY));
        EXPECT_EQ(cm.brlensParam, FindParam(PARAM_BRLENS));
        // The variable multiplier is stored first and the fixed one second, so division index 0
        // expects record 1 of this kind and the other two expect record 0.
        EXPECT_EQ(cm.ratemultParam, FindParam(PARAM_RATEMULTIPLIER, d == 0 ? 1 : 0));
        // With nst=6 the rates are in the revmat record and no gamma shape was asked for, so both
        // pointers must be null.
        EXPECT_EQ(cm.tratioParam, nullptr);
        EXPECT_EQ(cm.shapeParam, nullptr);
    }
    // Only the first name is compared: "r(G<->T)" has 8 characters and "{3}" has 3, which makes
    // 11.
    EXPECT_EQ(std::string(FindParam(PARAM_REVMAT, 2)->columnNames).substr(0, 11), "r(G<->T){3}");
    std::string suffix;
    EXPECT_EQ(MakeDivisionSuffix(FindParam(PARAM_RATEMULTIPLIER, 1), suffix), 1);
    EXPECT_EQ(suffix, "{1}");
    EXPECT_EQ(MakeDivisionSuffix(FindParam(PARAM_STATEFREQ), suffix), 1);
    EXPECT_EQ(suffix, "{all}");
}

TEST_F(ParamRecords, ReportTratioDirNamesTwoColumns) {
    ASSERT_EQ(paramsetup::PrepareData("run_dna.nex", {"lset nst=2;"}).result, 0);
    // Set directly on the run's copy of the setting, before the build that reads it to name the
    // columns; TearDown puts the ratio report back.
    runTratioReport = TRATIO_REPORT_DIR;
    ASSERT_EQ(paramsetup::BuildParams().result, 0);
    EXPECT_STREQ(FindParam(PARAM_TRATIO)->columnNames, "ti\ttv");
    // Two columns are named for one stored value, so the number of columns can't be used as
    // valueCount.
    EXPECT_EQ(FindParam(PARAM_TRATIO)->valueCount, 1);
    // Starts non-empty to show that a single division not only returns 0 but also clears the
    // string passed in.
    std::string suffix = "x";
    EXPECT_EQ(MakeDivisionSuffix(FindParam(PARAM_TRATIO), suffix), 0);
    EXPECT_EQ(suffix, "");
}

// Codon divisions: the omega parameter by variant, and the frequencies of
// the sense codons.
TEST_F(ParamRecords, CodonDivisionWithEachOmegaVariant) {
    struct OmegaCase {
        const char *omegavar;
        int combo, values, subValues;
        std::string columns;
    };
    // Builds 8 omega names and 6 more, so m10 has 14 columns although its record has 8 values and
    // 16 subvalues.
    std::vector<std::string> m10;
    for (int k = 1; k <= 8; k++)
        m10.push_back("omega(" + std::to_string(k) + ")");
    for (const char *n : {"beta(alpha)", "beta(beta)", "gamma(alpha)", "gamma(beta)", "pi(1)", "pi(2)"})
        m10.push_back(n);
    const OmegaCase cases[] = {
        {"equal", 5, 1, 0, "omega"},
        {"ny98", 76, 3, 6, "omega(-)\tomega(N)\tomega(+)\tpi(-)\tpi(N)\tpi(+)"},
        {"m3", 86, 3, 6, "omega(1)\tomega(2)\tomega(3)\tpi(1)\tpi(2)\tpi(3)"},
        {"m10", 90, 8, 16, Join(m10)},
    };
    for (const OmegaCase &c : cases) {
        SCOPED_TRACE(c.omegavar);
        // The variant name is pasted into the lset command, so each pass differs only in omegavar.
        ASSERT_EQ(paramsetup::PrepareData("run_codon.nex", {std::string("lset nucmodel=codon omegavar=") + c.omegavar + ";"})
                      .result,
                  0);
        ASSERT_EQ(paramsetup::BuildParams().result, 0);
        const ParamRecord *omega = FindParam(PARAM_OMEGA);
        // The checks below dereference the pointer, and FindParam returns nullptr when no record
        // of the kind exists.
        ASSERT_NE(omega, nullptr);
        EXPECT_EQ(omega->priorComboId, c.combo);
        EXPECT_EQ(omega->valueCount, c.values);
        EXPECT_EQ(omega->subValueCount, c.subValues);
        EXPECT_EQ(std::string(omega->columnNames), c.columns);
        EXPECT_EQ(omega->printToFile, 1);
        const ParamRecord *freqs = FindParam(PARAM_STATEFREQ);
        // Of the 64 codons the three stops are left out, leaving 61 sense codons.
        EXPECT_EQ(freqs->valueCount, 61);
        EXPECT_EQ(freqs->subValueCount, 61);
        const std::string columns = freqs->columnNames;
        // Two names of 7 characters and a tab make 15, so this checks the start of the list and
        // the next check its end without spelling out all 61.
        EXPECT_EQ(columns.substr(0, 15), "pi(AAA)\tpi(AAC)");
        EXPECT_EQ(columns.substr(columns.size() - 15), "pi(TTG)\tpi(TTT)");
        EXPECT_EQ(columns.find("pi(TAA)"), std::string::npos) << "no stop codon";
        paramsetup::RunStateTest::TearDown();
    }
}

// A codon frequency parameter shared by many divisions has long columns:
// 61 names, each with the list of its divisions.
TEST_F(ParamRecords, ColumnNamesGrowAsNeeded) {
    // Six divisions of one codon each. Fixing the frequencies of the first five separates them
    // from the sixth, so their shared record needs the list "{1,2,3,4,5}" and not the shorter
    // "{all}".
    ASSERT_EQ(paramsetup::PrepareData("run_codon.nex", {"partition six = 6: 1-3, 4-6, 7-9, 10-12, 13-15, 16-18;",
                                                        "set partition=six;", "lset nucmodel=codon;",
                                                        "prset applyto=(1,2,3,4,5) statefreqpr=fixed(equal);"})
                  .result,
              0);
    ASSERT_EQ(paramsetup::BuildParams().result, 0);
    const ParamRecord *freqs = FindParam(PARAM_STATEFREQ);
    ASSERT_NE(freqs, nullptr);
    EXPECT_EQ(Divisions(freqs), (std::vector<int>{0, 1, 2, 3, 4}));
    const std::string columns = freqs->columnNames;
    // Each name takes 7 characters plus 11 for the suffix; 61 names of 18 and 60 tabs come to
    // 1158.
    EXPECT_GT(columns.size(), 1004u);
    EXPECT_EQ(columns.substr(0, 21), "pi(AAA){1,2,3,4,5}\tpi");
    EXPECT_EQ(columns.substr(columns.size() - 18), "pi(TTT){1,2,3,4,5}");
}

TEST_F(ParamRecords, TwoClocksOnOneTopologyAreRefused) {
    // Preparing the data must succeed, since the conflict is reported only when the records are
    // built.
    ASSERT_EQ(paramsetup::PrepareData("run_dna.nex", {twoDna[0], twoDna[1], "prset brlenspr=clock:uniform;"}).result,
              0);
    rundata::StepOutcome built = paramsetup::BuildParams();
    EXPECT_EQ(built.result, 1);
    EXPECT_NE(built.out.find("ERROR: Only one clock per topology allowed!"), std::string::npos) << built.out;
}

TEST_F(ParamRecords, AugmentIsRefused) {
    ASSERT_EQ(paramsetup::PrepareData("run_dna.nex", {"lset augment=yes;"}).result, 0);
    rundata::StepOutcome built = paramsetup::BuildParams();
    EXPECT_EQ(built.result, 1);
    EXPECT_NE(built.out.find("Augment"), std::string::npos) << built.out;
    // The refused build must leave the flag clear, as a set flag would mean there are still
    // records to free.
    EXPECT_EQ(allocFlags[ALLOC_PARAMS], 0);
}

TEST_F(ParamRecords, RecordsNotFreedAreNotBuiltAgain) {
    ASSERT_EQ(paramsetup::PrepareData("run_dna.nex", {}).result, 0);
    ASSERT_EQ(paramsetup::BuildParams().result, 0);
    // Called without freeing on purpose: the second build must report an error instead of
    // replacing the records and losing the first ones.
    rundata::StepOutcome again = paramsetup::BuildParams();
    EXPECT_EQ(again.result, 1);
    EXPECT_NE(again.out.find("params or relevantParts not free in SetChainParams"), std::string::npos);
    // Freed here, ahead of TearDown, so that the flag, the pointer and the count can be checked
    // afterwards.
    FreeRunState();
    EXPECT_EQ(allocFlags[ALLOC_PARAMS], 0);
    EXPECT_EQ(params, nullptr);
    EXPECT_EQ(paramCount, 0);
}

} // namespace

namespace {

// The records, their values and their trees, as a run builds them.
TEST_F(ParamRecords, UnlinkedBranchLengthsUnderOneTopologyStartFromOneTree) {
    // Unlinks the branch lengths but leaves the topology linked, giving one topology record over
    // two branch-length records; the last argument asks for two chains.
    ASSERT_EQ(paramsetup::PrepareData("run_dna.nex", {twoDna[0], twoDna[1], "unlink brlens=(all);"}, 2).result, 0);
    ASSERT_EQ(paramsetup::BuildParams().result, 0);
    int seed = 31;
    // The values are filled before the trees. Both lambdas capture seed by reference, so the
    // second call starts from whatever the first left in it.
    ASSERT_EQ(rundata::Capture([&seed] { return FillNormalParams(&seed); }).result, 0);
    ASSERT_EQ(rundata::Capture([&seed] { return FillTreeParams(&seed); }).result, 0);
    const ParamRecord *topology = FindParam(PARAM_TOPOLOGY);
    ASSERT_NE(topology, nullptr);
    // Differs from the 31 that the table expects of a topology whose divisions share their branch
    // lengths.
    EXPECT_EQ(topology->priorComboId, 38);
    ASSERT_EQ(topology->subParamCount, 2);
    EXPECT_EQ(topology->subParamList[0], FindParam(PARAM_BRLENS, 0));
    EXPECT_EQ(topology->subParamList[1], FindParam(PARAM_BRLENS, 1));
    EXPECT_EQ(treeCount, 2);
    for (int c = 0; c < 2; c++) {
        const ChainTree *a = GetChainTree(FindParam(PARAM_BRLENS, 0), c, 0);
        const ChainTree *b = GetChainTree(FindParam(PARAM_BRLENS, 1), c, 0);
        // Compares pointers: the topology hands out the very tree of its first branch-length
        // record, not a copy.
        EXPECT_EQ(GetChainTree(topology, c, 0), a);
        // An unrooted tree of n tips has n - 2 interior nodes, so 2n - 2 in all; 6 taxa give 10.
        EXPECT_EQ(a->nodeCount, 2 * numChainTaxa - 2);
        for (int i = 0; i < a->nodeCount; i++) {
            // Walks both trees position by position. Equal numbers in postorder and exactly equal
            // lengths, with no tolerance, show that the two records start from the same tree.
            EXPECT_EQ(a->postorder[i]->number, b->postorder[i]->number);
            EXPECT_EQ(a->postorder[i]->brlen, b->postorder[i]->brlen);
        }
    }
    FreeRunState();
    // The flags are 0 or 1, so a sum of 0 means that the records, their values and the trees have
    // all been freed.
    EXPECT_EQ(allocFlags[ALLOC_PARAMS] + allocFlags[ALLOC_PARAM_VALUES] + allocFlags[ALLOC_CHAIN_TREES], 0);
}

} // namespace
