/*
 * Tests the chain options of the Mcmcp and Mcmc commands by typing whole command lines and looking
 * at three things: the returned result, the printed text and the global settings left behind. The
 * settings, the matrix flag and the block flags are globals shared between tests, so the fixture
 * puts them in a known state before each test. Accepted lines return 0 and refused ones 1. The
 * tests separate refusals that keep the old value from those that go back to defaults, and lists
 * the handler refuses from lists the parser breaks off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interpreter/command_table.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/startup.h"
#include "interpreter/tokenizer.h"
#include "mcmc/chain_settings.h"
#include "support/session.h"

namespace {

// Drives typed lines through the parser, as the console loop does, with a
// matrix taken as read unless a test says otherwise.
class ChainSettings : public testing::Test {
  protected:
    // The order of tests must not matter, so the state a typed line can change is set again here.
    // The indent must be 0 because the tests compare messages together with their leading spaces,
    // and the block flags are cleared because a line such as "begin data;" leaves a block open.
    void SetUp() override {
        InitParmTable();
        SetMessageIndent(0);
        dataBlockOpen = ownBlockOpen = foreignBlockOpen = commentOpen = 0;
        ResetMcmcSettings();
        matrixDefined = 1;
        // A matrix that an earlier test deleted leaves its counts behind;
        // a run started on the faked one must find no characters to read.
        ntax = nchar = 0;
    }
    // Takes back the faked matrix, so that a later test in the same program does not believe one
    // has been read.
    void TearDown() override { matrixDefined = 0; }

    // Runs one line; returns InterpretLine's result, the output in *output.
    int Type(const std::string &line, std::string *output = nullptr) {
        session::Outcome run = session::Type(line);
        if (output != nullptr)
            *output = run.out;
        return run.result;
    }
};

// The rows run on one another's settings without a reset between them, so their order counts:
// "User" is stored before "Random", and "y" before "n", which makes the return to the default
// value visible. The rows for chains and seeds sit at the ends of the accepted ranges, 1 and 256,
// and 1 and 2147483646.
TEST_F(ChainSettings, EachOptionIsStoredWithItsMessage) {
    struct Row {
        const char *line;
        const char *message;
        // A lambda without captures converts to this plain function pointer. It reads the global
        // settings when called, which has to be after the row's line was typed.
        bool (*stored)();
    };
    const Row rows[] = {
        {"mcmcp ngen=5;", "   Setting number of generations to 5\n", [] { return mcmcSettings.ngen == 5; }},
        {"mcmcp samplefreq=7;", "   Setting sample frequency to 7\n", [] { return mcmcSettings.samplefreq == 7; }},
        {"mcmcp printfreq=9;", "   Setting print frequency to 9\n", [] { return mcmcSettings.printfreq == 9; }},
        {"mcmcp swapfreq=3;", "   Setting swap frequency to 3\n", [] { return mcmcSettings.swapfreq == 3; }},
        {"mcmcp nchains=256;", "   Setting number of chains to 256\n", [] { return mcmcSettings.nchains == 256; }},
        {"mcmcp nchains=1;", "   Setting number of chains to 1\n", [] { return mcmcSettings.nchains == 1; }},
        {"mcmcp burnin=0;", "   Setting chain burn-in to 0\n", [] { return mcmcSettings.burnin == 0; }},
        {"mcmcp burnin=250;", "   Setting chain burn-in to 250\n", [] { return mcmcSettings.burnin == 250; }},
        {"mcmcp nperts=4;", "   Setting number of perturbations to start tree to 4\n",
         [] { return mcmcSettings.nperts == 4; }},
        {"mcmcp seed=2147483646;", "   Setting chain seed to 2147483646\n",
         [] { return mcmcSettings.seed == 2147483646; }},
        {"mcmcp seed=1;", "   Setting chain seed to 1\n", [] { return mcmcSettings.seed == 1; }},
        {"mcmcp temp=0.35;", "   Setting heating parameter to 0.350000\n",
         [] { return mcmcSettings.temp == 0.35 && mcmcSettings.useTempList == 0; }},
        {"mcmcp filename=run1.out;", "   Setting chain output file name to \"run1.out.<p/bp/t>\"\n",
         [] { return std::string(mcmcSettings.filename) == "run1.out"; }},
        {"mcmcp startingtree=u;", "   Setting starting tree to \"User\"\n",
         [] { return std::string(mcmcSettings.startingtree) == "User"; }},
        {"mcmcp startingtree=RANDOM;", "   Setting starting tree to \"Random\"\n",
         [] { return std::string(mcmcSettings.startingtree) == "Random"; }},
        {"mcmcp savebrlens=y;", "   Setting program to save branch length information\n",
         [] { return mcmcSettings.savebrlens == 1; }},
        {"mcmcp savebrlens=n;", "   Setting program to not save branch lengths\n",
         [] { return mcmcSettings.savebrlens == 0; }},
        {"mcmcp reweight=(10,20,0.5);", "   Setting reweighting parameter to (10.00 v, 20.00 ^) increment = 0.50\n",
         [] {
             return mcmcSettings.reweight[0] == 10.0 && mcmcSettings.reweight[1] == 20.0 &&
                    mcmcSettings.reweight[2] == 0.5;
         }},
        {"mcmcp temp=(1.0,0.5,0.25);", "   Setting user-defined temperatures\n",
         [] {
             // Entries count from 0, so the typed 1.0, 0.5 and 0.25 fill entries 0 to 2. Entry 3
             // lies past the list and still holds the 1.0 that a reset puts there.
             return mcmcSettings.useTempList == 1 && tempListLen == 3 && mcmcSettings.tempList[1] == 0.5 &&
                    mcmcSettings.tempList[2] == 0.25 && mcmcSettings.tempList[3] == 1.0;
         }},
    };
    for (const Row &row : rows) {
        std::string output;
        EXPECT_EQ(Type(row.line, &output), 0) << row.line;
        // Compares the whole output, so a second message or a stray warning fails the row as well
        // as a wrong text.
        EXPECT_EQ(output, std::string(row.message) + "   Successfully set chain parameters\n") << row.line;
        EXPECT_TRUE(row.stored()) << row.line;
    }
}

TEST_F(ChainSettings, SeveralOptionsOnOneLineAndInAnyCase) {
    // The name "nch" is a shortened "nchains", so this line also covers matching by abbreviation,
    // along with mixed case and four options in a row.
    EXPECT_EQ(Type("MCMCP NGEN=20 Samplefreq=2 nch=2 seed=17;"), 0);
    EXPECT_EQ(mcmcSettings.ngen, 20);
    EXPECT_EQ(mcmcSettings.samplefreq, 2);
    EXPECT_EQ(mcmcSettings.nchains, 2);
    EXPECT_EQ(mcmcSettings.seed, 17);
    // Options not named keep their values.
    EXPECT_EQ(mcmcSettings.printfreq, 100);
    EXPECT_EQ(mcmcSettings.swapfreq, 1);
}

TEST_F(ChainSettings, McmcStoresItsOptionsLikeMcmcp) {
    // The result is left unchecked because Mcmc goes on to start a run, and here there is only a
    // faked matrix without characters. The options must be stored whatever becomes of that run.
    Type("mcmc ngen=7 savebrlens=yes;");
    EXPECT_EQ(mcmcSettings.ngen, 7);
    EXPECT_EQ(mcmcSettings.savebrlens, 1);
}

// Values fail at two stages. For nchains, 257 converts to an int and is then refused by the limit
// of 256, while 2147483648 is one more than an int holds and is refused as a number, before any
// limit on chains is looked at.
TEST_F(ChainSettings, RefusedValuesKeepTheOldSetting) {
    struct Row {
        const char *line;
        const char *message; // the handler's own line; the parser adds its error line
        bool (*unchanged)();
    };
    const Row rows[] = {
        {"mcmcp ngen=0;", "   Too few generations\n", [] { return mcmcSettings.ngen == 1000000; }},
        {"mcmcp samplefreq=0;", "   Sampling chain too infrequently\n", [] { return mcmcSettings.samplefreq == 100; }},
        {"mcmcp printfreq=0;", "   Printing to screen too infrequently\n", [] { return mcmcSettings.printfreq == 100; }},
        {"mcmcp swapfreq=0;", "   Swapping states too infrequently\n", [] { return mcmcSettings.swapfreq == 1; }},
        {"mcmcp nchains=0;", "   Too few chains (minimum of 1 chain)\n", [] { return mcmcSettings.nchains == 4; }},
        {"mcmcp nchains=257;", "   Too many chains (maximum of 256 chains)\n", [] { return mcmcSettings.nchains == 4; }},
        {"mcmcp startingtree=x;", "   No valid match for argument \"x\"\n   Invalid starting tree argument\n",
         [] { return std::string(mcmcSettings.startingtree) == "Random"; }},
        {"mcmcp savebrlens=maybe;",
         "   No valid match for argument \"maybe\"\n   Invalid argument for saving branch lengths\n",
         [] { return mcmcSettings.savebrlens == 0; }},
        // Numbers that do not convert whole, or overflow an int.
        {"mcmcp ngen=1.5;", "   Invalid number \"1.5\": expecting a whole number from 0 to 2147483647\n",
         [] { return mcmcSettings.ngen == 1000000; }},
        {"mcmcp nchains=2147483648;",
         "   Invalid number \"2147483648\": expecting a whole number from 0 to 2147483647\n",
         [] { return mcmcSettings.nchains == 4; }},
        {"mcmcp burnin=99999999999999999999;",
         "   Invalid number \"99999999999999999999\": expecting a whole number from 0 to 2147483647\n",
         [] { return mcmcSettings.burnin == 0; }},
        {"mcmcp temp=1.2.3;", "   Invalid number \"1.2.3\"\n", [] { return mcmcSettings.temp == 0.2; }},
        {"mcmcp temp=.;", "   Invalid number \".\"\n", [] { return mcmcSettings.temp == 0.2; }},
        // Seeds with which the generator would return 1.0 for ever.
        {"mcmcp seed=0;", "   The chain seed cannot be 0: choose a seed other than 0 and 2147483647\n",
         [] { return mcmcSettings.seed == mainSeed; }},
        {"mcmcp seed=2147483647;",
         "   The chain seed cannot be 2147483647: choose a seed other than 0 and 2147483647\n",
         [] { return mcmcSettings.seed == mainSeed; }},
    };
    for (const Row &row : rows) {
        // The checks compare with default values, so each row has to start from them. A reset also
        // copies mainSeed into the chain seed, which is what the seed rows expect to find.
        ResetMcmcSettings();
        std::string output;
        EXPECT_EQ(Type(row.line, &output), 1) << row.line;
        // Position 0 means the handler's message comes first; the parser's own error line may
        // follow it, so the whole text is not compared.
        EXPECT_EQ(output.find(row.message), 0u) << row.line << "\n" << output;
        EXPECT_NE(output.find("   Error when setting parameter"), std::string::npos) << row.line;
        EXPECT_EQ(output.find("Successfully set"), std::string::npos) << row.line;
        EXPECT_TRUE(row.unchanged()) << row.line;
    }
}

TEST_F(ChainSettings, FileNameStemLeavesRoomForTheLongestSuffix) {
    // A stem plus ".cal30.cal" and the terminator must fit in 100 bytes.
    const std::string longest(89, 'f');
    // The suffix has 10 characters, so 89 + 10 + 1 for the terminator is exactly 100. One more
    // letter, as typed next, would need 101.
    EXPECT_EQ(Type("mcmcp filename=" + longest + ";"), 0);
    EXPECT_EQ(std::string(mcmcSettings.filename), longest);
    std::string output;
    EXPECT_EQ(Type("mcmcp filename=" + longest + "g;", &output), 1);
    EXPECT_NE(output.find("   The chain output file name is too long: at most 89 characters are allowed\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(std::string(mcmcSettings.filename), longest);
    // A name many times longer than the 100 bytes must be refused before anything is copied, so
    // the stem stored earlier is still whole.
    EXPECT_EQ(Type("mcmcp filename=" + std::string(5000, 'h') + ";"), 1);
    EXPECT_EQ(std::string(mcmcSettings.filename), longest);
}

TEST_F(ChainSettings, HeatsFollowTheHeatingFormulaOrTheList) {
    Type("mcmcp temp=0.5;");
    // With 0.5 the heats run 1, 0.667, 0.5, 0.4 and so on. Chain 0 has heat 1 whatever the
    // parameter is, since its term is multiplied by 0.
    for (int i = 0; i < 6; i++)
        EXPECT_DOUBLE_EQ(GetChainHeat(i), 1.0 / (1.0 + 0.5 * i)) << i;
    Type("mcmcp temp=(1.0,0.7,0.3);");
    EXPECT_EQ(GetChainHeat(0), 1.0);
    EXPECT_EQ(GetChainHeat(1), 0.7);
    EXPECT_EQ(GetChainHeat(2), 0.3);
    // Beyond the list a chain takes what the list holds there.
    EXPECT_EQ(GetChainHeat(3), 1.0);
    // A shorter list later keeps the tail of the longer one.
    Type("mcmcp temp=(1.0,0.9);");
    EXPECT_EQ(GetChainHeat(1), 0.9);
    EXPECT_EQ(GetChainHeat(2), 0.3);
    // A single number after a list sets the heating parameter and ends the
    // list; the cold chain keeps its heat of 1.
    std::string output;
    EXPECT_EQ(Type("mcmcp temp=0.4;", &output), 0);
    EXPECT_EQ(output, "   Setting heating parameter to 0.400000\n   Successfully set chain parameters\n");
    EXPECT_EQ(mcmcSettings.useTempList, 0);
    // The plain number goes to the heating parameter alone. Were it written into the list as well,
    // entry 0 would now be 0.4.
    EXPECT_EQ(mcmcSettings.tempList[0], 1.0);
    for (int i = 0; i < 6; i++)
        EXPECT_DOUBLE_EQ(GetChainHeat(i), 1.0 / (1.0 + 0.4 * i)) << i;
    // A refused number leaves the list in force, and a new list after the
    // plain heat starts again from its first entry.
    Type("mcmcp temp=(1.0,0.6);");
    EXPECT_EQ(Type("mcmcp temp=0.4.1;"), 1);
    EXPECT_EQ(mcmcSettings.useTempList, 1);
    EXPECT_EQ(GetChainHeat(1), 0.6);
    // Options take effect from left to right, so the list, coming last, is in force, yet the 0.3
    // before it remains stored as the heating parameter. The length of 2 shows that the list was
    // counted afresh and not added to an earlier one.
    EXPECT_EQ(Type("mcmcp temp=0.3 temp=(1.0,0.8) nchains=2;", &output), 0) << output;
    EXPECT_EQ(mcmcSettings.useTempList, 1);
    EXPECT_EQ(tempListLen, 2);
    EXPECT_EQ(GetChainHeat(0), 1.0);
    EXPECT_EQ(GetChainHeat(1), 0.8);
    EXPECT_EQ(mcmcSettings.temp, 0.3);
    // Nor does a list that the parser cut short swallow the next plain heat.
    EXPECT_EQ(Type("mcmcp temp=(1.0,0.7;"), 1);
    EXPECT_EQ(Type("mcmcp temp=0.25;"), 0);
    EXPECT_EQ(mcmcSettings.useTempList, 0);
    // The heat is 1 / (1 + 0.25 * 1) = 0.8, and not the 0.7 that the broken list had given for
    // chain 1.
    EXPECT_DOUBLE_EQ(GetChainHeat(1), 1.0 / 1.25);
}

TEST_F(ChainSettings, AHeatListHoldsAtMost256Heats) {
    std::string list = "1.0";
    // The loop adds 255 heats to the first 1.0, which fills the list exactly.
    for (int i = 1; i < MAX_USER_HEATS; i++)
        list += ",0.5";
    EXPECT_EQ(Type("mcmcp temp=(" + list + ");"), 0);
    EXPECT_EQ(tempListLen, MAX_USER_HEATS);
    std::string output;
    EXPECT_EQ(Type("mcmcp temp=(" + list + ",0.25);", &output), 1);
    EXPECT_EQ(output.find("   Too many user-defined temperatures (256 maximum)\n"), 0u) << output;
    // The heats read so far stay, and the list stays in force.
    EXPECT_EQ(mcmcSettings.useTempList, 1);
    // The last entry is still 0.5, so the 257th heat, 0.25, was not written over it.
    EXPECT_EQ(mcmcSettings.tempList[MAX_USER_HEATS - 1], 0.5);
}

// A value refused by the handler brings back 0, 0 and 1, not the values in force before. The
// limits cover each number and their sum: 60 and 50 are both allowed alone but make 110, and a
// decrease of 100 is refused even with an increase of 0.
TEST_F(ChainSettings, ReweightFailuresRestoreTheDefaults) {
    struct Row {
        const char *line;
        const char *message;
    };
    const Row rows[] = {
        {"mcmcp reweight=(100,0);", "   Cannot decrease weight of all characters\n"},
        {"mcmcp reweight=(60,50);", "   The sum of the reweighting parameters cannot exceed 100 %\n"},
        {"mcmcp reweight=(10,10,0);", "   The reweighting increment must be between 0 and 1\n"},
        {"mcmcp reweight=(10,10,1.5);", "   The reweighting increment must be between 0 and 1\n"},
        {"mcmcp reweight=(101,0);", "   The reweighting parameter must be between 0 and 100\n"},
        {"mcmcp reweight=(5,100.5);", "   The reweighting parameter must be between 0 and 100\n"},
        {"mcmcp reweight=(5,1.2.3);", "   Invalid number \"1.2.3\"\n"},
    };
    for (const Row &row : rows) {
        // Starts each row from values that differ from the defaults; otherwise a refusal that
        // changed nothing would look the same as one that restored them.
        Type("mcmcp reweight=(20,30,0.25);");
        ASSERT_EQ(mcmcSettings.reweight[0], 20.0);
        std::string output;
        EXPECT_EQ(Type(row.line, &output), 1) << row.line;
        EXPECT_EQ(output.find(row.message), 0u) << row.line << "\n" << output;
        EXPECT_EQ(mcmcSettings.reweight[0], 0.0) << row.line;
        EXPECT_EQ(mcmcSettings.reweight[1], 0.0) << row.line;
        EXPECT_EQ(mcmcSettings.reweight[2], 1.0) << row.line;
    }
    // Two numbers keep the increment given before.
    Type("mcmcp reweight=(20,30,0.25);");
    // The increment is optional, and leaving it out does not set it back to 1.
    EXPECT_EQ(Type("mcmcp reweight=(5,6);"), 0);
    EXPECT_EQ(mcmcSettings.reweight[2], 0.25);
}

// Here the old values survive, unlike after a refusal by the handler, so numbers may only take
// effect once the closing parenthesis is reached. In the last two lines all three numbers are
// valid and already read, and still 20, 30 and 0.25 must stand.
TEST_F(ChainSettings, ReweightListCutShortByTheParserKeepsTheOldValues) {
    // The parser refuses the token where the list breaks off; numbers read
    // before it must not stand unchecked (a decrease of 100 %, or a sum over
    // 100 %) nor half replace the values in force.
    const char *lines[] = {
        "mcmcp reweight=(95;",
        "mcmcp reweight=(100,0;",
        "mcmcp reweight=(60,40 ngen=5;",
        "mcmcp reweight=(5,6,0.5 ngen=5;",
        "mcmcp reweight=(5,6,0.5,",
    };
    for (const char *line : lines) {
        ASSERT_EQ(Type("mcmcp reweight=(20,30,0.25);"), 0);
        EXPECT_EQ(Type(line), 1) << line;
        EXPECT_EQ(mcmcSettings.reweight[0], 20.0) << line;
        EXPECT_EQ(mcmcSettings.reweight[1], 30.0) << line;
        EXPECT_EQ(mcmcSettings.reweight[2], 0.25) << line;
    }
}

// Only the result and the number of chains are checked for each line, since the wording of the
// errors differs. The exact text is compared afterwards for two of them.
TEST_F(ChainSettings, GrammarSlipsAreRefused) {
    const char *lines[] = {
        "mcmcp;",               // Mcmcp needs an option
        "mcmcp ngen 5;",        // "=" missing
        "mcmcp ngen=;",         // value missing
        "mcmcp reweight=(5);",  // one number only
        "mcmcp temp=(1.0,);",   // list ends after a comma
        "mcmcp filename=12;",   // a number is not a name here
        "mcmc pbf=yes;",        // listed, but takes no value
        "mcmcp nchains=-3;",    // no signed numbers
    };
    for (const char *line : lines) {
        ResetMcmcSettings();
        EXPECT_EQ(Type(line), 1) << line;
        EXPECT_EQ(mcmcSettings.nchains, 4) << line;
    }
    std::string output;
    Type("mcmcp;", &output);
    EXPECT_EQ(output, "   Expecting  parameter\n");
    Type("mcmc pbf=yes;", &output);
    EXPECT_EQ(output, "   Error when setting parameter \"Pbf\" (2)\n");
}

TEST_F(ChainSettings, NothingIsSetWithoutAMatrix) {
    // Undoes what SetUp faked. Both commands must then refuse their options before storing any.
    matrixDefined = 0;
    std::string output;
    EXPECT_EQ(Type("mcmcp ngen=10;", &output), 1);
    EXPECT_EQ(output.find("   A character matrix must be defined first\n"), 0u) << output;
    EXPECT_EQ(mcmcSettings.ngen, 1000000);
    EXPECT_EQ(Type("mcmc nchains=2;"), 1);
    EXPECT_EQ(mcmcSettings.nchains, 4);
}

// Every setting changed in the first line differs from its default, so a value that the new block
// failed to reset would show.
TEST_F(ChainSettings, NewDataBlockBringsBackDefaultsAndTheMainSeed) {
    Type("mcmcp ngen=10 seed=99 nchains=2 temp=(1.0,0.5) reweight=(5,5,0.5) filename=abc startingtree=user;");
    const int32_t savedMainSeed = mainSeed;
    // A main seed unlike both the usual one and the typed 99 proves that the reset reads mainSeed
    // at that moment. It is put back right after the block opens, because later tests share it.
    mainSeed = 4242;
    Type("begin data;");
    mainSeed = savedMainSeed;
    // Opening the block changes the indent and the open flag, so both are put back by hand before
    // the checks.
    SetMessageIndent(0);
    dataBlockOpen = 0;
    EXPECT_EQ(mcmcSettings.ngen, 1000000);
    EXPECT_EQ(mcmcSettings.seed, 4242);
    EXPECT_EQ(mcmcSettings.nchains, 4);
    EXPECT_EQ(mcmcSettings.useTempList, 0);
    EXPECT_EQ(mcmcSettings.tempList[1], 1.0);
    EXPECT_EQ(mcmcSettings.reweight[0], 0.0);
    EXPECT_EQ(mcmcSettings.reweight[2], 1.0);
    EXPECT_EQ(std::string(mcmcSettings.filename), "temp.out");
    EXPECT_EQ(std::string(mcmcSettings.startingtree), "Random");
    EXPECT_EQ(mcmcSettings.samplefreq, 100);
    EXPECT_EQ(mcmcSettings.printfreq, 100);
    EXPECT_EQ(mcmcSettings.swapfreq, 1);
    EXPECT_EQ(mcmcSettings.temp, 0.2);
    EXPECT_EQ(mcmcSettings.burnin, 0);
    EXPECT_EQ(mcmcSettings.nperts, 0);
    EXPECT_EQ(mcmcSettings.savebrlens, 0);
}

} // namespace
