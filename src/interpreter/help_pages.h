// The explanations of the help pages, one per command that has a page.
#pragma once
#include <cstddef>

constexpr int HELP_TEXT_COLUMN = 75; // text after the three-blank margin

// Lines hold the text column only. A line holding "%s" takes the value
// that valueOf gives, read when the page is printed.
struct HelpText {
    const char *command; // the command's table name
    const char *const *lines;
    size_t numLines;
    const char *(*valueOf)();
};

// The explanation of the command whose table name equals command exactly,
// or nullptr when it has none.
const HelpText *FindHelpText(const char *command);
