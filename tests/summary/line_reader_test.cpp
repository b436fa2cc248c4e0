/*
 * Checks how a file is cut into lines, whichever of LF, CR LF or a lone CR ends them. ReadAll
 * writes a text to a temporary file and calls ReadWholeLine until it returns something other than
 * LINE_READ, collecting lines, line numbers and that last result. The tests then vary the text
 * around the limits of the reader's block and of the caller's buffer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "summary/line_reader.h"

namespace {

struct Read {
    std::vector<std::string> lines;
    std::vector<int> numbers;
    // The result that ended the reading: LINE_END after a complete file, otherwise the reason for
    // stopping. No line is stored for it.
    LineRead last;
};

Read ReadAll(const std::string &text, size_t size = 1 << 20) {
    FILE *file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    // One reader serves all calls, so StartLineReader has to clear what the previous file left,
    // the line number included. It must also go back to the start of the file, which stands at its
    // end after the write.
    static LineReader reader;
    StartLineReader(&reader, file);
    std::vector<char> buffer(size);
    Read read;
    for (;;) {
        size_t length = 0;
        read.last = ReadWholeLine(&reader, buffer.data(), buffer.size(), &length);
        if (read.last != LINE_READ)
            break;
        EXPECT_EQ(buffer[length], '\0');
        read.lines.emplace_back(buffer.data(), length);
        read.numbers.push_back(reader.lineNumber);
    }
    std::fclose(file);
    return read;
}

TEST(LineReader, EveryLineEndEndsOneLine) {
    struct Case {
        const char *text;
        std::vector<std::string> lines;
    };
    // A CR followed by LF is one end, but LF followed by CR is two. A last line without an end
    // still counts, and an end at the close of the text adds no empty line.
    const Case cases[] = {
        {"", {}},
        {"a\nbc\n", {"a", "bc"}},
        {"a\r\nbc\r\n", {"a", "bc"}},
        {"a\rbc\r", {"a", "bc"}},
        {"a\nbc", {"a", "bc"}},
        {"abc", {"abc"}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"\r\r\n", {"", ""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\rb\n\n", {"a", "", "b", ""}},
        {"1\t2\r\n3\t4\n5\t6\r7", {"1\t2", "3\t4", "5\t6", "7"}},
    };
    for (const Case &c : cases) {
        Read read = ReadAll(c.text);
        EXPECT_EQ(read.lines, c.lines) << "text of " << std::string(c.text).size() << " bytes";
        EXPECT_EQ(read.last, LINE_END);
        for (size_t i = 0; i < read.numbers.size(); i++)
            EXPECT_EQ(read.numbers[i], static_cast<int>(i) + 1);
    }
}

TEST(LineReader, LinesLongerThanItsBlockArriveWhole) {
    std::string longLine(3 * LINE_BLOCK_SIZE + 17, '7');
    Read read = ReadAll("x\n" + longLine + "\r\n" + longLine + "\ny");
    ASSERT_EQ(read.lines.size(), 4u);
    EXPECT_EQ(read.lines[1], longLine);
    EXPECT_EQ(read.lines[2], longLine);
    EXPECT_EQ(read.lines[3], "y");
}

TEST(LineReader, CrLfSplitByTheBlockBoundaryCountsOnce) {
    std::string first(LINE_BLOCK_SIZE - 1, 'a'); // its CR is the block's last byte
    Read read = ReadAll(first + "\r\nb\r\nc");
    ASSERT_EQ(read.lines.size(), 3u);
    EXPECT_EQ(read.lines[0], first);
    EXPECT_EQ(read.lines[1], "b");
    EXPECT_EQ(read.numbers.back(), 3);
}

// A buffer of 6 bytes holds five characters and the closing zero, so "12345" fits and "123456"
// does not.
TEST(LineReader, ALineThatDoesNotFitIsRefused) {
    Read read = ReadAll("1234\n123456\n", 6);
    EXPECT_EQ(read.lines, std::vector<std::string>{"1234"});
    EXPECT_EQ(read.last, LINE_TOO_LONG);
    EXPECT_EQ(ReadAll("12345\n", 6).last, LINE_END);
}

TEST(LineReader, NulBytesStayInTheLine) {
    // The length is given because the literal would otherwise end at its zero byte.
    Read read = ReadAll(std::string("a\0b\nc", 5));
    ASSERT_EQ(read.lines.size(), 2u);
    EXPECT_EQ(read.lines[0], std::string("a\0b", 3));
}

TEST(LineReader, AFileThatCannotBeReadIsReported) {
    FILE *file = std::fopen(".", "rb"); // a folder opens but does not read
    if (file == nullptr)
        GTEST_SKIP() << "this system does not open folders as files";
    LineReader reader;
    StartLineReader(&reader, file);
    char buffer[16];
    size_t length = 0;
    EXPECT_EQ(ReadWholeLine(&reader, buffer, sizeof(buffer), &length), LINE_FAILED);
    std::fclose(file);
}

} // namespace
