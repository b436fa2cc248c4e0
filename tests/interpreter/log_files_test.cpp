/*
 * Checks the measurements taken of a text file before it is read, namely its kind of line ending
 * and its longest line, and the report for a file that cannot be opened.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "interpreter/log.h"

namespace {

// A temporary file holding text, opened for binary reading.
class TextFile {
  public:
    explicit TextFile(const std::string &text) {
        file_ = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), file_);
        // A stream used for both writing and reading must be repositioned between the two, and the
        // measurements have to start at the first byte.
        std::rewind(file_);
    }
    // Closing a stream from tmpfile also deletes its file.
    ~TextFile() { std::fclose(file_); }
    FILE *get() { return file_; }

  private:
    FILE *file_;
};

TEST(FileMeasures, LineEndingsAndLongestLine) {
    struct Row {
        const char *text;
        int ending;
        int longest;
    };
    // The ending codes are 0 for \n, 1 for \r, 2 for \r\n and 3 for none found. Line end
    // characters do not count towards the length, so the \r\n row gives 10, and a last line
    // without an ending does count, giving 21 in the last row.
    const Row rows[] = {
        {"abc\ndefgh\n", 0, 5},
        {"0123456789\r\n0123456789\r\n", 2, 10},
        {"abc\rdefg\r", 1, 4},
        {"abc\r", 1, 3},
        {"no line end at all", 3, 18},
        {"", 3, 0},
        {"short\nlast line without end", 0, 21},
    };
    for (const Row &row : rows) {
        TextFile file(row.text);
        EXPECT_EQ(DetectLineEnding(file.get()), row.ending) << row.text;
        // Each measurement must put the file back at its start, as the next reader relies on that.
        EXPECT_EQ(std::ftell(file.get()), 0) << "rewound";
        EXPECT_EQ(MaxLineLength(file.get()), row.longest) << row.text;
        EXPECT_EQ(std::ftell(file.get()), 0) << "rewound";
    }
}

TEST(FileOpeners, MissingFileIsReported) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(OpenReadText("/nonexistent-folder/none.nex"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "   Could not open file \"/nonexistent-folder/none.nex\"\n");
}

} // namespace
