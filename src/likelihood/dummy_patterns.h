// Restriction and standard data collected so that some patterns cannot be
// observed (Lset Coding): the unobservable patterns enter each such
// division as dummy patterns of weight 0 at its start, and observed
// patterns that contradict the coding leave the data.
#pragma once

// Dummy patterns of a division (0-based) for its data type and coding.
int DummyPatternCount(int division);

// Rebuilds compMatrix, numSitesOfPat and origChar with the dummy patterns
// and without the contradicting patterns, whose characters are then
// NOT_IN_PATTERNS and whose weight leaves siteCount. Returns 0, or 1 when
// its scratch arrays cannot be allocated.
int AddDummyChars();
