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

} // namespace testsupport
