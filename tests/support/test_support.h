// Helpers shared by the test programs.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

// Path of a file below tests/fixtures.
std::string FixturePath(const std::string &name);

// Path of a file below tests/ (reference tables, golden outputs).
std::string TestDataPath(const std::string &relative);

// Whole contents of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string &path);

// The lines of text without their line feeds; a last line without one is
// marked "<no line end>", so a page that misses it fails its width check.
std::vector<std::string> SplitLines(const std::string &text);

} // namespace testsupport
