// State frequencies observed in the matrix, for a state-frequency
// parameter fixed at the empirical values.
#pragma once

constexpr int MAX_OBSERVED_FREQS = 200;

// Nucleotides (A C G T), doublets (4i + j), sense codons in the order of
// the division's code, or amino acids; the other entries 0.
extern double observedFreqs[MAX_OBSERVED_FREQS];

// Estimates the frequencies over the listed divisions (0-based) by eight
// passes that share each ambiguous cell among its states in proportion to
// the current frequencies; the first division decides the alphabet and the
// layout. Returns 0, or 1 with a message.
int GetEmpiricalFreqs(const int *relevantDivs, int relevantDivCount);
