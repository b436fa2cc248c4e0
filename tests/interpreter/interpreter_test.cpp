/*
 * Checks how typed words become commands, parameters and argument values, and how input is
 * screened before that. Command lookup leaves its hit in curCommand, parameter lookup then
 * searches that command's parameters and leaves its hit in curParam, and argument matching reads
 * the allowed values through curParam, so the order of calls matters. These are globals that
 * outlive a single test. The remaining tests cover byte screening, seeds taken from the clock, and
 * the state an executed file leaves behind for typed commands.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "interpreter/command_table.h"
#include "interpreter/interpreter.h"
#include "interpreter/startup.h"
#include "interpreter/tokenizer.h"
#include "support/session.h"

namespace {

// The lookups read the parameter table, so it is filled before each test that uses this fixture.
// Tests of functions that need no table use plain TEST instead.
class Tables : public testing::Test {
  protected:
    void SetUp() override { InitParmTable(); }
};

// The result is 1 for equal names, 2 when one is a proper prefix of the other, and 0 otherwise,
// with case ignored. The prefix rule works both ways round, so "Endblock" against "end" gives 2 as
// well, and an empty string is a prefix of "x".
TEST(CompareNames, PrefixAndCaseRules) {
    struct Row {
        const char *a, *b;
        int result;
    };
    const Row rows[] = {
        {"end", "END", 1}, {"end", "endblock", 2}, {"Endblock", "end", 2}, {"", "x", 2},
        {"", "", 1},       {"abc", "abd", 0},      {"b", "abc", 0},
    };
    for (const Row &row : rows)
        EXPECT_EQ(CompareNames(row.a, row.b), row.result) << row.a << " / " << row.b;
}

TEST_F(Tables, CommandLookupByPrefix) {
    struct Row {
        const char *token;
        int count;
        const char *found; // nullptr when ambiguous or missing
    };
    // A full spelling wins over longer names: "mcmc" counts 1 although it also begins "Mcmcp",
    // while "mcm" fits both and counts 2. A token longer than a name is no match, so "endblock"
    // counts 0 even though CompareNames would report a prefix relation with "End".
    const Row rows[] = {
        {"mcmc", 1, "Mcmc"}, {"MCMCP", 1, "Mcmcp"}, {"mcm", 2, nullptr},  {"ex", 2, nullptr},
        {"exe", 1, "Execute"}, {"#", 1, "#"},       {"ver", 1, "Version"}, {"endblock", 0, nullptr},
        {"end", 1, "End"},     {"q", 1, "Quit"},    {"s", 6, nullptr},     {"zz", 0, nullptr},
    };
    for (const Row &row : rows) {
        // Starting at -1 exposes a lookup that forgets to write the count, even in the rows that
        // expect 0.
        int count = -1;
        int result = LookUpCommand(row.token, &count);
        EXPECT_EQ(count, row.count) << row.token;
        // curCommand is looked at only after a hit; for ambiguous and missing tokens just the
        // count and the result 1 are fixed.
        if (row.found != nullptr) {
            EXPECT_EQ(result, 0) << row.token;
            EXPECT_STREQ(curCommand->name, row.found);
        } else {
            EXPECT_EQ(result, 1) << row.token;
        }
    }
}

// Comparing addresses rather than names proves that the entry itself was found, so two commands
// may not share a name. The number field must equal the position in the table, so inserting a
// command means renumbering those after it.
TEST_F(Tables, EveryCommandIsFoundByItsFullName) {
    for (int i = 0; i < NUM_COMMANDS; i++) {
        int count = 0;
        ASSERT_EQ(LookUpCommand(commandTable[i].name, &count), 0) << commandTable[i].name;
        EXPECT_EQ(curCommand, &commandTable[i]);
        EXPECT_EQ(commandTable[i].number, i);
    }
}

TEST_F(Tables, ParameterIndicesAreUsedAndConsistent) {
    std::set<int> used;
    for (const CommandDef &command : commandTable) {
        std::set<int> own;
        // A command without parameters is marked by -1 in its first slot.
        if (command.numParms == 0) {
            EXPECT_EQ(command.parmIndex[0], -1) << command.name;
        }
        for (int i = 0; i < command.numParms; i++) {
            int index = command.parmIndex[i];
            ASSERT_GE(index, 0);
            ASSERT_LT(index, NUM_PARMS);
            // The set is fresh for each command: sharing a parameter between commands is fine, but
            // listing it twice in one command is not.
            EXPECT_TRUE(own.insert(index).second) << command.name << " lists " << index << " twice";
            used.insert(index);
        }
        // Slots past the last parameter hold 0. Since 0 is also a valid index, only numParms tells
        // where the list ends. With no parameters the scan starts at 1, because slot 0 holds the
        // -1 checked above.
        for (int i = command.numParms > 0 ? command.numParms : 1; i < MAX_CMD_PARMS; i++) {
            EXPECT_EQ(command.parmIndex[i], 0) << command.name;
        }
    }
    // Every index was shown to lie in 0 to NUM_PARMS - 1, so a set of this size means that each
    // parameter belongs to at least one command.
    EXPECT_EQ(used.size(), static_cast<size_t>(NUM_PARMS));
    for (int i = 0; i < NUM_PARMS; i++) {
        EXPECT_NE(parmTable[i].name, nullptr) << i;
        EXPECT_NE(parmTable[i].handler, nullptr) << i;
        size_t length = std::strlen(parmTable[i].values);
        // An empty value list is allowed, but a list with entries must close its last one with a
        // bar too, as in "Gamma|Beta|".
        if (length > 0) {
            EXPECT_EQ(parmTable[i].values[length - 1], '|') << i;
        }
    }
    // Commands that share parameters share them in the same order.
    const CommandDef &mcmc = commandTable[27], &mcmcp = commandTable[28];
    // The whole arrays are compared, unused slots included. Both entries are picked by position,
    // so a command added ahead of them shifts what is compared here.
    EXPECT_EQ(std::memcmp(mcmc.parmIndex, mcmcp.parmIndex, sizeof(mcmc.parmIndex)), 0);
    // The two entries differ in their expect masks: the semicolon bit is set in the first and
    // clear in the second, so one mask cannot simply be copied to the other.
    EXPECT_EQ(mcmc.expect & TokenBit(TOK_SEMICOLON), TokenBit(TOK_SEMICOLON));
    EXPECT_EQ(mcmcp.expect & TokenBit(TOK_SEMICOLON), 0);
}

TEST_F(Tables, ParameterLookupCountsTheWildcard) {
    struct Row {
        const char *command, *token;
        int count;
        const char *found;
    };
    // In Begin, the Xxxxxxxxxx parameter accepts any word. It is the only hit for "paup", but it
    // adds one to the count for "dat", which makes that abbreviation of Data ambiguous. The full
    // spelling "data" still counts 1.
    const Row rows[] = {
        {"Begin", "data", 1, "Data"},          {"Begin", "dat", 2, nullptr},
        {"Begin", "x", 2, nullptr},            {"Begin", "paup", 1, "Xxxxxxxxxx"},
        {"Begin", "QUORLIN", 1, "Quorlin"},    {"Comparetree", "filename", 2, nullptr},
        {"Comparetree", "filename2", 1, "Filename2"}, {"Log", "st", 2, nullptr},
        {"Log", "sto", 1, "Stop"},             {"Lset", "applyto", 1, "Applyto"},
    };
    for (const Row &row : rows) {
        int count = 0;
        // This selects the command whose parameters the next call searches; the parameter lookup
        // itself is given no command.
        ASSERT_EQ(LookUpCommand(row.command, &count), 0);
        int result = LookUpParameter(row.token, &count);
        EXPECT_EQ(count, row.count) << row.command << " " << row.token;
        if (row.found != nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_STREQ(curParam->name, row.found);
        } else {
            EXPECT_EQ(result, 1);
        }
    }
}

TEST_F(Tables, MatchArgumentTakesFullSpellingsAndUniquePrefixes) {
    static ParmDef parm = {"Test", "Gamma|Gammamean|Beta|", nullptr};
    curParam = &parm;
    struct Row {
        const char *token;
        int result;
        const char *value;
    };
    // "Gamma" is taken as a full spelling although Gammamean starts with it, and "gammam" is long
    // enough to be unique. "betaa" runs past Beta and so matches nothing. The value handed back
    // has the spelling of the list, not that of the token.
    const Row rows[] = {
        {"Gamma", 0, "Gamma"}, {"gammam", 0, "Gammamean"}, {"b", 0, "Beta"},
        {"gam", 1, nullptr},   {"delta", 1, nullptr},     {"betaa", 1, nullptr},
    };
    for (const Row &row : rows) {
        char value[MATCHED_VALUE_SIZE] = "";
        testing::internal::CaptureStdout();
        int result = MatchArgument(row.token, value);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, row.result) << row.token;
        if (row.value != nullptr) {
            EXPECT_STREQ(value, row.value);
        } else if (std::string(row.token) == "gam") {
            // An ambiguous argument and an unknown one both return 1, so only the message tells
            // them apart.
            EXPECT_EQ(out, "   Argument \"gam\" is ambiguous\n");
        } else {
            EXPECT_EQ(out, std::string("   No valid match for argument \"") + row.token + "\"\n");
        }
    }
    // Leaves no pointer to this test's own parameter behind for later tests.
    curParam = nullptr;
}

TEST(CheckInputChars, RefusesEachBadByteOnce) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(CheckInputChars("Lset nst=6 [x] 'a' \"b\" {c} <d> $e@ ~f^ `g|h\\ %!*/?-:,#_.;\t\r\n"), 0);
    EXPECT_EQ(CheckInputChars(""), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    // The literal is split because a hex escape takes in every hex digit that follows: "\x01b"
    // would be the single byte 0x1b. The check does not stop at the first bad byte, and the two
    // bytes of the accented letter are reported separately.
    EXPECT_EQ(CheckInputChars("a\x01" "b\xc3\xa9"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "   Unknown character \"\x01\"\n   Unknown character \"\xc3\"\n   Unknown character \"\xa9\"\n");
}

// A seed is the size of the reading modulo 2147483646, with a remainder of 0 replaced by 1. Both 0
// and 2147483646 therefore give 1, and a negative reading loses its sign.
TEST(Seeds, ClockReadingsAvoidUnusableSeeds) {
    EXPECT_EQ(SeedFromClock(0), 1);
    EXPECT_EQ(SeedFromClock(2147483646LL), 1);
    EXPECT_EQ(SeedFromClock(-1766700000LL), 1766700000);
    // The remainder here is 4, since 4294967296 - 2 * 2147483646 = 4.
    EXPECT_EQ(SeedFromClock(4294967296LL), static_cast<int32_t>(4294967296LL % 2147483646LL));
    // Readings at and beyond the 32-bit limits need only land in the range 1 to 2147483646.
    for (long long t : {2147483647LL, -2147483647LL, 2147483648LL, 9223372036854775807LL}) {
        int32_t seed = SeedFromClock(t);
        EXPECT_GE(seed, 1) << t;
        EXPECT_LE(seed, 2147483646) << t;
    }
}

// A comment or skipped block that a file leaves open, at its end or where it
// stops, must not swallow the commands typed after it.
TEST(Execute, ClosesWhatTheFileLeftOpen) {
    struct Row {
        const char *fixture;
        int result;
        const char *closed; // start of the closing message, or nullptr
    };
    // The fixtures pair each open construct with a file that runs to its end, result 0, and one
    // that fails at a high byte, result 1; both ways out must close it. The last row has nothing
    // open and must print no such message.
    const Row rows[] = {
        {"exec_open_comment.nex", 0, "   Comment left open by file \""},
        {"exec_header_high_byte.nex", 1, "   Comment left open by file \""},
        {"exec_open_block.nex", 0, "   Skipped block left open by file \""},
        {"exec_block_high_byte.nex", 1, "   Skipped block left open by file \""},
        {"exec_unix.nex", 0, nullptr},
    };
    for (const Row &row : rows) {
        session::Outcome run = session::ExecuteFixture(row.fixture);
        EXPECT_EQ(run.result, row.result) << row.fixture;
        EXPECT_EQ(commentOpen, 0) << row.fixture;
        EXPECT_EQ(foreignBlockOpen, 0) << row.fixture;
        if (row.closed != nullptr) {
            std::string line = std::string(row.closed) + testsupport::FixturePath(row.fixture) + "\"; it is closed\n";
            EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.out.find("left open"), std::string::npos) << run.out;
        }
        // State carries over from the file to typed input, so a comment or block still open would
        // swallow this command and its reply would be missing.
        session::Outcome typed = session::Type({"log stop;"});
        EXPECT_NE(typed.out.find("Logging to file is already off"), std::string::npos) << row.fixture;
    }
}

} // namespace
