/*
 * Counts the taxa and characters that a run keeps and builds the name list, the calibration ages
 * and the outgroup index of the kept taxa. A kept taxon is numbered by its rank among the kept
 * ones, so entry k of the names and of the ages belongs to the same taxon. CountChainTaxaAndChars
 * stores both counts, and stops before the characters when the taxon count is 0.
 */
#include "likelihood/chain_taxa.h"

#include <cstring>

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/shared_limits.h"

int numChainTaxa = 0;
int numChainChars = 0;
char *localTaxonNames = nullptr;
double *localTaxonAges = nullptr;
int numDatedChainTaxa = 0;
int chainOutgroupIndex = 0;

namespace {

// An age given with Calibrate; the marker -1.0 is none.
constexpr double DATED_AGE_THRESHOLD = -0.00001;

} // namespace

int NumNonExcludedTaxa() {
    int n = 0;
    for (int t = 0; t < ntax; t++)
        if (excludedTaxa[t] == 0)
            n++;
    // No list to build: a buffer of no bytes has no place for its NUL.
    if (n == 0)
        return 0;

    const int nameBytes = TAXON_NAME_SPACE * n;
    if (AllocHeapArray(HEAP_ARRAY(localTaxonNames, ALLOC_LOCAL_TAXON_NAMES), nameBytes, "NumNonExcludedTaxa") == 1)
        return 0;
    ClearNameList(localTaxonNames, nameBytes);
    if (AllocHeapArray(HEAP_ARRAY(localTaxonAges, ALLOC_LOCAL_TAXON_AGES), n, "NumNonExcludedTaxa") == 1)
        return 0;
    for (int k = 0; k < n; k++)
        localTaxonAges[k] = -1.0;

    numDatedChainTaxa = 0;
    int kept = 0;
    for (int t = 0; t < ntax; t++) {
        if (excludedTaxa[t] != 0)
            continue;
        char name[NAME_COPY_SIZE];
        // Name lists count from 1, while the exclusion and age arrays count from 0.
        if (CopyNthName(taxaNames, name, t + 1) == 1) {
            PrintMessage("%s   Error getting taxon names \n", messageIndent);
            return 0;
        }
        int position = 0;
        if (AddNameToList(name, localTaxonNames, &position) == 1) {
            PrintMessage("%s   Problem adding charset %s to list\n", messageIndent, name);
            return 0;
        }
        localTaxonAges[kept] = taxaAges[t];
        // An age of exactly 0 counts as dated; the marker -1.0 falls below the threshold.
        if (taxaAges[t] > DATED_AGE_THRESHOLD)
            numDatedChainTaxa++;
        kept++;
    }

    // The index is the number of kept taxa ahead of the outgroup: with taxon 1 deleted and taxon 3
    // as outgroup, taxa 0 and 2 count, which gives 2.
    chainOutgroupIndex = 0;
    if (excludedTaxa[outgroupTaxon] == 0)
        for (int t = 0; t < outgroupTaxon; t++)
            if (excludedTaxa[t] == 0)
                chainOutgroupIndex++;
    return n;
}

int CountIncludedChars() {
    int count = 0;
    for (int c = 0; c < nchar; c++)
        if (excludedChars[c] == 0)
            count++;
    return count;
}

int CountChainTaxaAndChars() {
    numChainTaxa = NumNonExcludedTaxa();
    if (numChainTaxa <= 0)
        return 1;
    PrintMessage("%s   Number of taxa = %d\n", messageIndent, numChainTaxa);
    numChainChars = CountIncludedChars();
    PrintMessage("%s   Number of characters = %d\n", messageIndent, numChainChars);
    return 0;
}
