// The character matrix and its per-taxon and per-character arrays.
#pragma once

#include <iosfwd>

#include "interpreter/shared_limits.h"
#include "interpreter/tree_node.h"

// Dimensions and data flags; the reset values are ResetAllSettings'.
extern int ntax;             // rows; set only when CreateMatrix succeeds
extern int nchar;            // columns; likewise
extern int ntaxGiven;        // 1 once Ntax was given in the current data block
extern int ncharGiven;
extern int matrixDefined;    // 1 once a matrix has been read completely
extern int formatDataType;   // 0 until Format; 6 for a mixed matrix
extern int mixedDataType;    // 1 once Datatype=Mixed was read
extern int interleaved;      // cleared at begin data only, so it holds for the whole block
extern char gapChar;         // 'z' until Format sets it
extern char missingChar;
extern char matchChar;
extern int charsetCount;
extern int taxsetCount;      // cleared by CreateMatrix only
extern int constraintCount;
extern int numPartitions;    // rows of partitionId in use
extern int curPartition;     // partition in force, 1-based
extern int newPartDivisions; // divisions of the default partition
extern int numActiveDivisions;
extern int outgroupTaxon;    // 0-based taxon index
extern int hasUserTree;
extern int rootedUserTree;
extern NodeRec *userTreeRoot;
extern int pairsDefined;
extern double constraintLnPrior[MAX_SETS];
extern double constraintAges[MAX_SETS];   // -1.0: no calibration

// Heap arrays, allocated together by CreateMatrix, each with its flag in
// allocFlags (alloc_flags.h). Per-taxon arrays are indexed by the taxon's
// row (0-based), per-character arrays by the character (0-based).
extern int *matrix;          // cell of taxon t, character c at t * nchar + c
extern int *charCount;       // cells read so far per taxon
extern int *charSet;         // bit k: member of character set k
extern char *partitionNames; // name list, "Default" first
extern int *partitionId;     // 1-based division per character; row p = partition p + 1
extern int *numStates;       // highest state index seen per character
extern int *charType;        // DataType per character
extern char *charSetNames;
extern int *tempSet;         // scratch of the set grammar; max(ntax, nchar) entries
extern char *taxaNames;      // name list of ntax * TAXON_NAME_SPACE characters
extern double *taxaAges;     // -1.0: no calibration
extern int *excludedChars;
extern int *excludedTaxa;
extern int *missambigChars;  // 1: some cell is missing, a gap or ambiguous
extern int *taxaSet;         // bit k: member of taxon set k
extern char *taxaSetNames;
extern int *ctype;           // 0 unordered, 1 ordered, 2 Dollo, 3 irreversible
extern int *constraints;     // bit k: member of constraint k
extern char *constraintNames;
extern NodeRec *userNodes;   // 2 * ntax records
extern char *transFrom;      // translate keys of a trees block
extern char *transTo;        // translate names of a trees block
extern int *charId;          // group of characters coded together
extern int *pairsId;         // 1-based doublet pair, 0 for none
extern int *bigBreakAfter;   // 1: a data break follows the character

// The arrays of one matrix together never take more than this, whatever
// the machine holds.
constexpr long long MATRIX_MEMORY_CEILING = 16LL * 1024 * 1024 * 1024;

// Bytes of physical memory from the text of the kernel's meminfo file (its
// MemTotal line, in kB), or -1 when the text gives none.
long long ReadMemTotal(std::istream &meminfo);
// The most the matrix arrays may take together: the smaller of the physical
// memory and MATRIX_MEMORY_CEILING (the ceiling alone when the memory cannot
// be read), unless SetMatrixMemoryLimit has set another.
long long MatrixMemoryLimit();
// Sets the limit (tests); 0 or less gives back the machine's own.
void SetMatrixMemoryLimit(long long bytes);

// 1 when a matrix of taxa x chars can be held: both at least 1, every
// array's byte count within an int and all of them within
// MatrixMemoryLimit. Prints why not.
int CheckMatrixSize(int taxa, int chars);

// Deletes any old matrix, then allocates and initialises every array for
// taxa x chars. ntax and nchar take the new sizes only on success; after a
// failure nothing is allocated and all settings are reset. Returns 0 or 1.
int CreateMatrix(int taxa, int chars);

// Frees every allocated array of the matrix, then resets every setting.
// Returns 1 only when the reset failed.
int DeleteMatrix();

// Fills a name list of size bytes with blanks and a final NUL.
void ClearNameList(char *list, int size);
