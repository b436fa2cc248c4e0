// The taxa and characters of a run: the non-deleted taxa, in matrix order,
// are the tips 0 to numChainTaxa - 1 of every chain tree.
#pragma once

extern int numChainTaxa;        // non-deleted taxa of the run
extern int numChainChars;       // included characters of the run
extern char *localTaxonNames;   // name list of the kept taxa, 100 characters each
extern double *localTaxonAges;  // calibration age per kept taxon, -1.0 for none
extern int numDatedChainTaxa;   // kept taxa with an age of 0 or more
extern int chainOutgroupIndex;  // tip of the outgroup; 0 when it is deleted

// Fills the four kept-taxon globals above and returns the number of
// non-deleted taxa; 0 after a failure (message printed) or when every taxon
// is deleted, in which case nothing is allocated.
int NumNonExcludedTaxa();

// Number of characters that are not excluded.
int CountIncludedChars();

// Counts the run's taxa and characters into numChainTaxa and numChainChars
// and reports them. Returns 1, with no message of its own, when no taxon
// is left.
int CountChainTaxaAndChars();
