// The fixed pages of text: About, Acknowledgments, Citations, Disclaimer
// and Version. Each prints its page and succeeds.
#pragma once

constexpr int TEXT_PAGE_WIDTH = 81; // characters of a line before its "\n"
constexpr int TEXT_PAGE_COLUMN = 75; // text after the three-blank margin

int DoAbout();
int DoAcknowledgments();
int DoCitations();
int DoDisclaimer();
int DoVersion();
