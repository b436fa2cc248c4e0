// The yes/no answer of the overwrite questions, read from standard input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "interpreter/output.h"
#include "interpreter/yes_no_question.h"

namespace {

// The answers and retries that the typed text gives, in order.
std::string Answers(const std::string &typed, int questions) {
    std::string path = (std::filesystem::temp_directory_path() / "quorlin_yes_no_input").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << typed;
    }
    // Standard input stays on this file, so each question reads on from where the last one
    // stopped. Writing and reading in binary keeps the \r\n of a case intact.
    EXPECT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
    testing::internal::CaptureStdout();
    std::string answers;
    for (int q = 0; q < questions; q++)
        answers += ReadYesNoAnswer("%s<retry>", 100) == 1 ? "Y" : "N";
    std::string retries = testing::internal::GetCapturedStdout();
    std::filesystem::remove(path);
    return answers + "|" + retries;
}

TEST(YesNoAnswer, WordsCaseLineEndsAndEndOfInput) {
    SetMessageIndent(0);
    struct Case {
        std::string typed;
        int questions;
        const char *answers;
    };
    // After the bar stands one retry mark per rejected line: in the third case a leading space, an
    // extra letter, an empty line and an unknown word cost four before "no" is taken. End of input
    // answers no without a retry, and the 150 letters cost just one.
    const Case cases[] = {
        {"y\nYe\nYES\nn\nNO\n", 5, "YYYNN|"},
        {"yes\r\nno\r\n", 2, "YN|"},
        {" yes\nyess\n\nmaybe\nno\n", 1, "N|<retry><retry><retry><retry>"},
        {"", 1, "N|"},
        {"what\n", 1, "N|<retry>"},
        {"ye", 1, "Y|"},
        {std::string(150, 'y') + "\nyes\n", 1, "Y|<retry>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Answers(c.typed, c.questions), c.answers) << c.typed;
}

} // namespace
