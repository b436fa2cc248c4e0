/*
 * Builds paths from the test directory compiled in as QUORLIN_TEST_DIR, so they don't hang on a
 * relative path given by the caller, and reads and splits text for comparison.
 */
#include "support/test_support.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::string FixturePath(const std::string &name) {
    return std::string(QUORLIN_TEST_DIR) + "/fixtures/" + name;
}

std::string TestDataPath(const std::string &relative) {
    return std::string(QUORLIN_TEST_DIR) + "/" + relative;
}

std::string ReadWholeFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        // "a\nb" gives "a" and the marked "b", while "a\n" gives "a" alone, with no empty line
        // after it.
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace testsupport
