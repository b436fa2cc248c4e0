#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/state_codes.h"
#include "likelihood/bit_sets.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/dummy_patterns.h"
#include "likelihood/pars_matrix.h"
#include "likelihood/run_data_support.h"
#include "likelihood/site_patterns.h"
#include "likelihood/term_states.h"
#include "model/division_model.h"

namespace {

using ParsMatrix = rundata::RunDataTest;

// The preparation up to the tip states; modelStateCount per division is
// set by hand, as the chain model records will set it.
rundata::StepOutcome PrepareTips(const std::vector<int> &modelStates) {
    return rundata::Capture([&] {
        if (rundata::RunThroughPatterns() == 1 || AddDummyChars() == 1)
            return 1;
        for (int d = 0; d < numActiveDivisions; d++)
            chainModels[d].modelStateCount = modelStates.at(d);
        if (CreateParsMatrix() == 1)
            return 1;
        return SetupTermState();
    });
}

// The ints of the pattern that character c (0-based) belongs to, for tip t.
std::vector<int> Words(int t, int c, int division = 0) {
    const ChainModel &cm = chainModels[division];
    const int p = compCharPos[c];
    const int *row = parsMatrix + t * parsMatrixWords + cm.firstParsWord + (p - cm.firstPattern) * cm.parsWordsPerPattern;
    return std::vector<int>(row, row + cm.parsWordsPerPattern);
}

int Tip(int t, int c) { return termState[t * numPatterns + compCharPos[c]]; }

TEST_F(ParsMatrix, NucleotideTips) {
    // alpha: A A C - ? N R T ...; epsilon: A A G T ...
    struct Case {
        int modelStates;
        int tipOfT;
    };
    for (Case c : {Case{4, 12}, Case{8, 24}}) {
        SCOPED_TRACE(c.modelStates);
        rundata::LoadMatrix("run_dna.nex");
        rundata::StepOutcome prepared = PrepareTips({c.modelStates});
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        EXPECT_EQ(session::HasLine(prepared.out, "   Creating parsimony (bitset) matrix for division 1"), 1);
        EXPECT_EQ(chainModels[0].parsWordsPerPattern, 1);
        EXPECT_EQ(Words(0, 0), std::vector<int>({1}));  // A
        EXPECT_EQ(Words(0, 3), std::vector<int>({15})); // gap
        EXPECT_EQ(Words(0, 4), std::vector<int>({15})); // missing
        EXPECT_EQ(Words(0, 6), std::vector<int>({5}));  // R
        EXPECT_EQ(Tip(0, 0), 0);
        EXPECT_EQ(Tip(4, 3), c.tipOfT);                 // epsilon: T
        EXPECT_EQ(Tip(0, 4), 4 * c.modelStates);        // missing
        // R cells in alpha, beta, delta; Y in zeta; gamma and epsilon have
        // only single states, gaps and missing cells.
        EXPECT_EQ(rundata::Ints(chainModels[0].partAmbigRow, numChainTaxa),
                  std::vector<int>({1, 1, 0, 1, 0, 1}));
        FreeRunDataArrays();
    }
}

TEST_F(ParsMatrix, DoubletAndCodonTips) {
    rundata::LoadMatrix("run_codon.nex", {"pairs 13:18, 14:17, 15:16;", "partition p = 2: 1-12, 13-18;",
                                          "set partition=p;", "lset applyto=(1) nucmodel=codon;",
                                          "lset applyto=(2) nucmodel=doublet;"});
    ASSERT_EQ(PrepareTips({61, 16}).result, 0);
    // Codons: 2 ints per pattern (61 sense codons); doublets: 1.
    EXPECT_EQ(chainModels[0].parsWordsPerPattern, 2);
    EXPECT_EQ(chainModels[1].parsWordsPerPattern, 1);
    EXPECT_EQ(parsMatrixWords, 2 * chainModels[0].patternCount + chainModels[1].patternCount);
    // c1 ATG: codon 14 (A T G) is sense codon 14 (no stop before it).
    std::vector<int> atg = Words(0, 0);
    EXPECT_EQ(atg, std::vector<int>({1 << 14, 0}));
    EXPECT_EQ(Tip(0, 0), 14 * 61);
    // c3 AA? allows AAA AAC AAG AAT: sense codons 0 to 3.
    EXPECT_EQ(Words(2, 3), std::vector<int>({15, 0}));
    EXPECT_EQ(chainModels[0].partAmbigRow[2], 1);
    // Doublet 13:18, c1: G and C: bit 4 x 2 + 1.
    EXPECT_EQ(Words(0, 12, 1), std::vector<int>({1 << 9}));
    EXPECT_EQ(Tip(0, 12), 9 * 16);
    // Doublet 15:16, c4: a gap and T allow every first base with T.
    EXPECT_EQ(Words(3, 14, 1), std::vector<int>({(1 << 3) | (1 << 7) | (1 << 11) | (1 << 15)}));
    EXPECT_EQ(chainModels[1].partAmbigRow[3], 1);
}

TEST_F(ParsMatrix, CodonSetsSkipTheStopCodons) {
    rundata::LoadMatrix("run_codon.nex", {"lset nucmodel=codon;"});
    ASSERT_EQ(rundata::Capture([] { return rundata::RunThroughPatterns(); }).result, 0);
    // Pattern 0 of tip 0 rewritten: TTT, the last sense codon; then TGA, a
    // stop, which sets no bit; then a missing codon, every sense codon.
    const int cells[3][3] = {{8, 8, 8}, {8, 4, 1}, {MISSING_CODE, GAP_CODE, MISSING_CODE}};
    std::vector<std::vector<int>> words;
    for (const auto &codon : cells) {
        for (int k = 0; k < 3; k++)
            compMatrix[k] = codon[k];
        ASSERT_EQ(rundata::Capture([] { return CreateParsMatrix(); }).result, 0);
        words.push_back(std::vector<int>(parsMatrix, parsMatrix + 2));
        const HeapArray pars[] = {HEAP_ARRAY(parsMatrix, ALLOC_PARS_MATRIX)};
        FreeHeapArrays(pars);
    }
    EXPECT_EQ(words[0], std::vector<int>({0, 1 << 28})); // sense codon 60
    EXPECT_EQ(words[1], std::vector<int>({0, 0}));
    EXPECT_EQ(words[2], std::vector<int>({-1, (1 << 29) - 1}));
}

TEST_F(ParsMatrix, ProteinRestrictionStandardAndContinuousTips) {
    // DNA, protein, standard (2 dummies), restriction (1 dummy), continuous.
    rundata::LoadMatrix("run_mixed.nex");
    ASSERT_EQ(PrepareTips({4, 20, 3, 2, 0}).result, 0);
    // Protein x3: N at character 7; x4: ? at character 9.
    EXPECT_EQ(Words(2, 6, 1), std::vector<int>({4}));
    EXPECT_EQ(Tip(2, 6), 2 * 20);
    EXPECT_EQ(Words(3, 8, 1), std::vector<int>({(1 << 20) - 1}));
    EXPECT_EQ(Tip(3, 8), 20 * 20);
    // Standard x2: 1 at character 11; x4: ? at character 12 (all ten
    // states of the data).
    EXPECT_EQ(Words(1, 10, 2), std::vector<int>({2}));
    EXPECT_EQ(Tip(1, 10), 3);
    EXPECT_EQ(Words(3, 11, 2), std::vector<int>({1023}));
    EXPECT_EQ(Tip(3, 11), 10 * 3);
    // Restriction x3: 1 at character 15; x4: ? at character 16.
    EXPECT_EQ(Words(2, 14, 3), std::vector<int>({2}));
    EXPECT_EQ(Tip(2, 14), 2);
    EXPECT_EQ(Words(3, 15, 3), std::vector<int>({3}));
    EXPECT_EQ(Tip(3, 15), 4);
    // Continuous, two ints: 0.25, 2.25 and 0.5 give (2, 2), (1, 1), (1, 2).
    EXPECT_EQ(chainModels[4].parsWordsPerPattern, 2);
    EXPECT_EQ(Words(0, 18, 4), std::vector<int>({2, 2}));
    EXPECT_EQ(Words(1, 18, 4), std::vector<int>({1, 1}));
    EXPECT_EQ(Words(2, 18, 4), std::vector<int>({1, 2}));
    EXPECT_EQ(chainModels[4].partAmbigRow, nullptr);
    // Dummy patterns of the standard division: state 0 and state 1 cells.
    const ChainModel &standard = chainModels[2];
    EXPECT_EQ(parsMatrix[standard.firstParsWord], 1);
    EXPECT_EQ(parsMatrix[standard.firstParsWord + 1], 2);
}

TEST_F(ParsMatrix, PartlyAmbiguousStandardTips) {
    // m1 holds {01} at character 10 of a character of two states: every
    // state of the character but not of the data, so partly ambiguous.
    rundata::LoadMatrix("run_standard.nex", {"lset coding=all;"});
    ASSERT_EQ(PrepareTips({10}).result, 0);
    EXPECT_EQ(Words(0, 9), std::vector<int>({3}));
    EXPECT_EQ(chainModels[0].partAmbigRow[0], 1);
    EXPECT_EQ(Tip(0, 9), 0);
}

TEST_F(ParsMatrix, UnknownLayoutIsRefused) {
    rundata::LoadMatrix("run_rna.nex");
    ASSERT_EQ(rundata::Capture([] { return rundata::RunThroughPatterns(); }).result, 0);
    // A nucleotide division of 40 model states would need two ints per
    // single-site pattern; no rule builds such sets.
    divisionModels[0].dataStateCount = 40;
    rundata::StepOutcome built = rundata::Capture([] { return CreateParsMatrix(); });
    EXPECT_EQ(built.result, 1);
    EXPECT_EQ(session::HasLine(built.out, "   Unrecognized data format during bitset compression"), 1) << built.out;
}

TEST_F(ParsMatrix, StorageOfAnEarlierRunMustBeFreed) {
    rundata::LoadMatrix("run_rna.nex");
    ASSERT_EQ(PrepareTips({4}).result, 0);
    rundata::StepOutcome pars = rundata::Capture([] { return CreateParsMatrix(); });
    EXPECT_EQ(pars.result, 1);
    EXPECT_EQ(session::HasLine(pars.out, "   parsMatrix not free in CreateParsMatrix"), 1) << pars.out;
    rundata::StepOutcome tips = rundata::Capture([] { return SetupTermState(); });
    EXPECT_EQ(tips.result, 1);
    EXPECT_EQ(tips.out, "   termState or isPartAmbig is not free in SetupTermState\n");
}

TEST(BitSets, BitsAcrossInts) {
    int bits[2] = {0, 0};
    SetBitOn(0, bits);
    SetBitOn(31, bits);
    SetBitOn(60, bits);
    EXPECT_EQ(bits[0], static_cast<int>(0x80000001u));
    EXPECT_EQ(bits[1], 1 << 28);
    EXPECT_EQ(TestBit(31, bits), 1);
    EXPECT_EQ(TestBit(30, bits), 0);
    EXPECT_EQ(TestBit(60, bits), 1);
    ToggleBit(31, bits);
    ToggleBit(32, bits);
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[1], (1 << 28) | 1);
}

} // namespace
