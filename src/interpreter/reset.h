// Defaults of every setting, restored at start-up and at each new data
// block, and the Quit command.
#pragma once

// Nucleotide bits (A 1, C 2, G 4, T 8) of the first and second position of
// the 16 doublet states AA, AC, ..., TT; refilled by every reset.
extern int doubletNucBits[16][2];

// Returns 0, or 1 when the link table could not be reset.
int ResetAllSettings();
int DoQuit();
