// Trees blocks of tree sample files, read back through the interpreter:
// the block's counters, the translation table and the lookups of taxa.
#pragma once

extern int translateSeen;     // 1 once the trees block gave a translate table
extern int numTranslates;     // entries of the table read so far
extern int translateNameNext; // 1 when the next token of the table is a name

extern int numTreesRead;        // trees completed in the block
extern int numSumtSamples;      // trees kept after the burn-in
extern int numTreesInLastBlock; // from the scan of the file
extern int numStarsPrinted;

// Comparetree reads two files with the same reader.
extern int comparingFiles;
extern int fileNum;
extern int numTreesReadInFile[2];
extern int numSamplesInFile[2];

// The burn-in of the command reading the block.
int TreesBlockBurnin();

// Before every block: no translation, empty key and name lists.
void StartTreesBlock();

// The 0-based matrix taxon named name (any case), else -1. The names are
// indexed once per file by IndexMatrixTaxa.
int FindMatrixTaxon(const char *name);
int IndexMatrixTaxa();
// The matrix name of a taxon of the index.
const char *MatrixTaxonName(int index);
void ClearTaxonIndex();

// The 0-based entry of the translation table whose key is key (any case),
// else -1; *name receives the entry's taxon name.
int FindTranslation(const char *key, const char **name);

int DoTranslate();
int DoTranslateParm(const char *parmName, const char *token);
