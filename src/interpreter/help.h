// Help pages and the command reference file.
#pragma once

constexpr int MANUAL_PATH_SIZE = 100;
extern char manualPath[MANUAL_PATH_SIZE]; // file written by Manual
