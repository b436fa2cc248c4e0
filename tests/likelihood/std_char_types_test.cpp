/*
 * Checks how ClassifyStdChars labels the compressed patterns of standard data with a number of
 * states, an ordering and the position of their transition matrices. PrepareThroughStdTypes runs
 * the steps that lead up to it on a loaded matrix, and the tests read the result from chainModels
 * and the shared std arrays. Those arrays are globals that must be freed between two runs, so the
 * loops over cases call FreeRunDataArrays at the end of each round.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_storage.h"
#include "likelihood/chain_model.h"
#include "likelihood/dummy_patterns.h"
#include "likelihood/run_data_support.h"
#include "likelihood/site_patterns.h"
#include "likelihood/std_char_types.h"

namespace {

using StdCharTypes = rundata::RunDataTest;

rundata::StepOutcome PrepareThroughStdTypes() {
    return rundata::Capture([] {
        // Classification comes last because it labels the dummy patterns too. The short circuit
        // keeps AddDummyChars from running when the patterns could not be built.
        if (rundata::RunThroughPatterns() == 1 || AddDummyChars() == 1)
            return 1;
        return ClassifyStdChars();
    });
}

// Ordering (0 unordered, 1 ordered) and states of each class.
using ClassKey = std::pair<int, int>;

struct LayoutCase {
    const char *what;
    std::vector<std::string> settings;
    int gammaCats;
    int betaCats;
    // The first matrix of each class: one block per class, unordered two
    // states (beta x gamma matrices of 2 x 2), unordered three and four
    // states, ordered three and four states (gamma matrices each).
    std::map<ClassKey, int> start;
};

TEST_F(StdCharTypes, EachClassPointsAtItsBlock) {
    // The positions are running sums of block sizes. Without gamma the blocks take 4, 9, 16 and 9
    // places, giving 0, 4, 13, 29 and 38. With five beta and four gamma categories the two-state
    // block takes 5 * 4 * 4 = 80, and the others 9 * 4 = 36, 16 * 4 = 64 and 36, giving 0, 80,
    // 116, 180 and 216.
    const LayoutCase cases[] = {
        {"equal frequencies, no gamma", {}, 1, 1, {{{0, 2}, 0}, {{0, 3}, 4}, {{0, 4}, 13}, {{1, 3}, 29}, {{1, 4}, 38}}},
        {"five beta and four gamma categories",
         {"lset rates=gamma;", "prset symdirihyperpr=exponential(1.0);"},
         4,
         5,
         {{{0, 2}, 0}, {{0, 3}, 80}, {{0, 4}, 116}, {{1, 3}, 180}, {{1, 4}, 216}}},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> commands = {"exclude 11 12;", "ctype ordered: 2 3;", "lset coding=all;"};
        commands.insert(commands.end(), c.settings.begin(), c.settings.end());
        rundata::LoadMatrix("run_standard.nex", commands);
        rundata::StepOutcome prepared = PrepareThroughStdTypes();
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        const ChainModel &cm = chainModels[0];
        EXPECT_EQ(cm.gammaCatCount, c.gammaCats);
        EXPECT_EQ(cm.betaCatCount, c.betaCats);
        // The unordered flags begin at two states and the ordered ones at three, so the first
        // entries stand for 2, 3, 4 and for 3, 4.
        EXPECT_EQ(std::vector<int>(cm.hasUnordered, cm.hasUnordered + NUM_UNORDERED_CLASSES),
                  std::vector<int>({1, 1, 1, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(std::vector<int>(cm.hasOrdered, cm.hasOrdered + NUM_ORDERED_CLASSES),
                  std::vector<int>({1, 1, 0, 0}));
        std::map<ClassKey, int> seen;
        for (int i = 0; i < cm.patternCount; i++) {
            const int c0 = origChar[cm.firstPattern + i];
            int states = numStates[c0] < 2 ? 2 : numStates[c0];
            // With two states an ordering makes no difference, so an ordered two-state character
            // belongs to the unordered class.
            int ordering = ctype[c0] == 1 && states > 2 ? 1 : 0;
            EXPECT_EQ(cm.patternStates[i], states) << "pattern " << i;
            EXPECT_EQ(cm.patternOrdering[i], ordering) << "pattern " << i;
            seen[{ordering, states}]++;
            // An assertion, because at() in the next check would throw for a class that the case
            // does not list.
            ASSERT_EQ(c.start.count({ordering, states}), 1u) << "pattern " << i;
            EXPECT_EQ(cm.patternTransProbPos[i], c.start.at({ordering, states})) << "pattern " << i;
        }
        // Shows that each listed class really occurred, so no expected position went untested.
        EXPECT_EQ(seen.size(), c.start.size());
        FreeRunDataArrays();
    }
}

TEST_F(StdCharTypes, FewerThanTwoStatesCountAsTwo) {
    // Character 5 shows state 0 alone; it opens pattern 3 (characters 3 and
    // 4 share pattern 2).
    rundata::LoadMatrix("run_standard.nex", {"lset coding=all;"});
    rundata::StepOutcome prepared = PrepareThroughStdTypes();
    ASSERT_EQ(prepared.result, 0);
    // Confirms that pattern 3 is character 5, counted from 0 as 4, before its state count is
    // judged. The warning counts the pattern from 0 but the division from 1.
    ASSERT_EQ(origChar[3], 4);
    EXPECT_EQ(chainModels[0].patternStates[3], 2);
    EXPECT_EQ(session::HasLine(prepared.out,
                               "   WARNING: Compressed character 3 of division 1 has less than two observed"),
              1)
        << prepared.out;
    EXPECT_EQ(session::HasLine(prepared.out, "            states; it will be assumed to have two states."), 1);
}

TEST_F(StdCharTypes, CharactersNoModelServesAreRefused) {
    struct Case {
        const char *ctype;
        int result;
        const char *message;
    };
    // Character 11 has more than 6 states, so it is accepted as unordered and refused as ordered.
    // A null message marks the cases that must succeed.
    const Case cases[] = {
        {"ctype ordered: 11;", 1, "   Only unordered model supported for characters with more than 6 states"},
        {"ctype unordered: 11;", 0, nullptr},
        {"ctype ordered: 4;", 0, nullptr},
        {"ctype dollo: 1;", 1, "   Dollo model not yet supported"},
        {"ctype irreversible: 1;", 1, "   Irreversible model not yet supported"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ctype);
        rundata::LoadMatrix("run_standard.nex", {c.ctype});
        rundata::StepOutcome prepared = PrepareThroughStdTypes();
        EXPECT_EQ(prepared.result, c.result) << prepared.out;
        if (c.message != nullptr) {
            EXPECT_EQ(session::HasLine(prepared.out, c.message), 1) << prepared.out;
        }
        FreeRunDataArrays();
    }
}

TEST_F(StdCharTypes, DivisionsTakeConsecutiveSlices) {
    rundata::LoadMatrix("run_standard.nex", {"partition two = 2: 1-10, 11-20;", "set partition=two;"});
    ASSERT_EQ(PrepareThroughStdTypes().result, 0);
    const int first = chainModels[0].patternCount;
    // The shared storage is cut by array first and by division second. With 8 and 7 patterns, say,
    // total is 15: stdStates would begin 15 places after stdType, stdFreqPos 45 places after it,
    // and the second division's slice 8 places into each array.
    const int total = first + chainModels[1].patternCount;
    EXPECT_EQ(chainModels[0].patternStates, stdStates);
    EXPECT_EQ(chainModels[1].patternStates, stdStates + first);
    EXPECT_EQ(stdStates, stdType + total);
    EXPECT_EQ(chainModels[1].patternOrdering, stdType + first);
    EXPECT_EQ(chainModels[1].patternTransProbPos, stdTransProbPos + first);
    EXPECT_EQ(chainModels[1].patternFreqPos, stdFreqPos + first);
    EXPECT_EQ(stdFreqPos, stdType + 3 * total);
    // Dummy patterns are unordered two-state patterns.
    EXPECT_EQ(chainModels[1].dummyPatternCount, 2);
    // The dummy patterns stand at the front of the division's slice, so indices 0 and 1 are the
    // two of them.
    EXPECT_EQ(chainModels[1].patternStates[0], 2);
    EXPECT_EQ(chainModels[1].patternOrdering[1], 0);
}

TEST_F(StdCharTypes, NothingToDoWithoutStandardData) {
    rundata::LoadMatrix("run_dna.nex");
    ASSERT_EQ(PrepareThroughStdTypes().result, 0);
    // Success without an allocation: the flag stays 0, so there is nothing to free afterwards.
    EXPECT_EQ(allocFlags[ALLOC_STD_TYPE], 0);
}

TEST_F(StdCharTypes, SecondClassificationBeforeTheFreeIsRefused) {
    rundata::LoadMatrix("run_standard.nex");
    ASSERT_EQ(PrepareThroughStdTypes().result, 0);
    // The arrays from the first pass are still allocated, and the call must return 1 instead of
    // allocating again.
    rundata::StepOutcome again = rundata::Capture([] { return ClassifyStdChars(); });
    EXPECT_EQ(again.result, 1);
    EXPECT_EQ(session::HasLine(again.out, "   stdType not free in CompressData"), 1) << again.out;
}

} // namespace
