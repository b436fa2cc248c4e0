#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "interpreter/alloc_flags.h"
#include "interpreter/reset.h"
#include "support/test_support.h"

namespace {

// Quit with an array still held reports it and pauses; the pause takes one
// line, and the end of input counts as Return, so nothing waits for ever.
TEST(Quit, ReportsEachHeldArrayAndPausesOnce) {
    struct Row {
        const char *input;
        std::string after; // what standard input still holds after Quit
    };
    const Row rows[] = {{"\nsecond\nthird\n", "third\n"}, {"", ""}};
    for (const Row &row : rows) {
        std::string path = testing::TempDir() + "quorlin-quit-" + std::to_string(getpid());
        std::ofstream(path) << row.input;
        ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
        allocFlags[ALLOC_CUR_LN_L] = 1;
        allocFlags[ALLOC_MOVES] = 1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(DoQuit(), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "   WARNING: Memory (37) has not been freed\n"
                       "   Hit return key to continue  "
                       "   WARNING: Memory (58) has not been freed\n"
                       "   Hit return key to continue  "
                       "   Quitting program\n\n");
        allocFlags[ALLOC_CUR_LN_L] = 0;
        allocFlags[ALLOC_MOVES] = 0;
        std::string rest;
        for (int c = std::getc(stdin); c != EOF; c = std::getc(stdin))
            rest.push_back(static_cast<char>(c));
        EXPECT_EQ(rest, row.after) << "each pause takes one whole line";
        std::remove(path.c_str());
    }
}

} // namespace
