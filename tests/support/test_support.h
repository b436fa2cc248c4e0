// Helpers shared by the test programs.
#pragma once
#include <string>

namespace testsupport {

// Path of a file below tests/fixtures.
std::string FixturePath(const std::string &name);

// Path of a file below tests/ (reference tables, golden outputs).
std::string TestDataPath(const std::string &relative);

// Whole contents of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string &path);

} // namespace testsupport
