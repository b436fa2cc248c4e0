// Runs Sump and Plot as typed commands in a fresh folder of their own, with
// a character matrix taken as read.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "summary/summary_settings.h"
#include "support/session.h"
#include "support/test_support.h"

namespace summarytest {

class SummaryTest : public testing::Test {
  protected:
    void SetUp() override {
        previous = std::filesystem::current_path();
        const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("quorlin_summary_" + std::string(info->test_suite_name()) + "_" + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        session::ResetParser();
        SetMessageIndent(0);
        ResetSumpSettings();
        ResetPlotSettings();
        matrixDefined = 1;
    }
    void TearDown() override {
        matrixDefined = 0;
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    // Copies a file of tests/fixtures into the folder.
    void UseFixture(const std::string &name) {
        std::filesystem::copy_file(testsupport::FixturePath(name), folder / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Writes text, byte for byte, into a file of the folder.
    void WriteFile(const std::string &name, const std::string &text) {
        std::ofstream out(folder / name, std::ios::binary);
        out << text;
    }

    std::filesystem::path previous;
    std::filesystem::path folder;
};

// The lines of text, without their line ends.
inline std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline void ExpectNoArraysLeft() {
    EXPECT_EQ(allocFlags[ALLOC_LINE_BUFFER], 0);
    EXPECT_EQ(allocFlags[ALLOC_PARAMETER_VALUES], 0);
}

} // namespace summarytest
