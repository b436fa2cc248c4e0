/*
 * Validates the nucleotide divisions under codon or doublet models and gives the characters that
 * evolve together one shared number in charId. CheckCodonDoubletChars clears charId, then sends
 * each such division to its own check, passing one running counter so that numbers never repeat
 * across divisions. Both checks test the division before they number it, and the first failure
 * ends the walk. After a failure charId may thus hold only the groups of earlier divisions.
 */
#include "likelihood/codon_checks.h"

#include <cstring>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/shared_limits.h"
#include "interpreter/state_codes.h"
#include "likelihood/cell_flags.h"
#include "model/division_model.h"
#include "model/genetic_codes.h"

namespace {

// partitionId holds one row of nchar entries per partition, and curPartition counts from 1. With
// nchar 100 and curPartition 2, character 5 is read at index 105.
int DivisionOf(int c) { return partitionId[(curPartition - 1) * nchar + c]; }

int IsNucleotideDivision(const DivisionModel &m) { return m.dataType == DATA_DNA || m.dataType == DATA_RNA; }

// The three cells allow no sense codon: every combination of their
// nucleotides is a stop under the division's code.
int IsStopCodon(const DivisionModel &m, int a, int b, int c) {
    int f1[NUM_NUCLEOTIDES], f2[NUM_NUCLEOTIDES], f3[NUM_NUCLEOTIDES];
    NucCodeToFlags(a, f1);
    NucCodeToFlags(b, f2);
    NucCodeToFlags(c, f3);
    // A single sense codon among the allowed combinations clears the triplet, so an ambiguous one
    // is reported only when every reading is a stop. The codon index runs from 0 to 63: i = 3, j =
    // 0, k = 2 gives 50.
    for (int i = 0; i < NUM_NUCLEOTIDES; i++)
        for (int j = 0; j < NUM_NUCLEOTIDES; j++)
            for (int k = 0; k < NUM_NUCLEOTIDES; k++)
                if (f1[i] == 1 && f2[j] == 1 && f3[k] == 1 && m.codonAa[16 * i + 4 * j + k] != STOP_CODON_AA)
                    return 0;
    return 1;
}

// The order of the tests matters. The later loops step by three from first and touch c + 1 and c +
// 2, which stay inside the division only once its length and contiguity are established.
int CheckCodonDivision(int d, int *groupCounter) {
    const DivisionModel &m = divisionModels[d - 1];
    int first = -1, last = -1, n = 0;
    for (int c = 0; c < nchar; c++) {
        if (DivisionOf(c) != d)
            continue;
        if (first < 0)
            first = c;
        last = c;
        n++;
    }
    // n includes excluded characters, since triplets are laid out over the full matrix.
    if (n % 3 != 0) {
        if (numActiveDivisions == 1) {
            PrintMessage("%s   The number of characters is not divisible by three.\n", messageIndent);
            PrintMessage("%s   You specified a codon model which requires triplets\n", messageIndent);
            PrintMessage("%s   (codons) as the input. However, you only have %d \n", messageIndent, n);
            PrintMessage("%s   characters.  \n", messageIndent);
        } else {
            PrintMessage("%s   The number of characters in partition %d is not\n", messageIndent, d);
            PrintMessage("%s   divisible by three. You specified a codon model\n", messageIndent);
            PrintMessage("%s   which requires triplets (codons) as the input. \n", messageIndent);
            PrintMessage("%s   However, you only have %d characters in this  \n", messageIndent, n);
            PrintMessage("%s   partition \n", messageIndent);
        }
        return 1;
    }
    // Divisibility alone is not enough: characters 0 to 2 and 6 to 8 make n = 6, yet character 3
    // belongs to another division.
    for (int c = first; c <= last; c++) {
        if (DivisionOf(c) != d) {
            PrintMessage("%s   Partition %d is not contiguous. You specified that\n", messageIndent, d);
            PrintMessage("%s   a codon model be used for this partition. However, there\n", messageIndent);
            PrintMessage("%s   is another partition that is between some of the characters\n", messageIndent);
            PrintMessage("%s   in this partition. \n", messageIndent);
            return 1;
        }
    }
    for (int c = first; c <= last; c++) {
        // A break may follow only the third position of a triplet. With first = 10, a break after
        // 12 gives 2 and passes, while one after 11 gives 1 and fails.
        if (bigBreakAfter[c] == 1 && (c - first) % 3 != 2) {
            PrintMessage("%s   You specified a databreak inside of a coding triplet.\n", messageIndent);
            PrintMessage("%s   This is a problem, as you imply that part of the codon\n", messageIndent);
            PrintMessage("%s   lies in one gene and the remainder in another gene. \n", messageIndent);
            return 1;
        }
    }
    for (int c = first; c <= last; c += 3) {
        int excluded = excludedChars[c] + excludedChars[c + 1] + excludedChars[c + 2];
        if (excluded != 0 && excluded != 3) {
            PrintMessage("%s   In excluding characters, you failed to remove all of the\n", messageIndent);
            PrintMessage("%s   sites of at least one codon. If you exclude sites, make \n", messageIndent);
            PrintMessage("%s   certain to exclude all of the sites in the codon(s). \n", messageIndent);
            return 1;
        }
    }

    // The scan goes on after a stop codon, so that all of them are listed before the check fails.
    int stopsFound = 0;
    for (int c = first; c <= last; c += 3) {
        // The first flag speaks for the whole triplet, because partly excluded triplets were
        // rejected above.
        if (excludedChars[c] != 0)
            continue;
        for (int t = 0; t < ntax; t++) {
            if (excludedTaxa[t] != 0)
                continue;
            const int *row = matrix + t * nchar;
            if (IsStopCodon(m, row[c], row[c + 1], row[c + 2]) == 0)
                continue;
            char name[NAME_COPY_SIZE];
            if (CopyNthName(taxaNames, name, t + 1) == 1) {
                PrintMessage("%s   Could not find taxon %d\n", messageIndent, t + 1);
                return 1;
            }
            PrintMessage("%s   Stop codon: taxon %s, sites %d to %d (%c%c%c, %s code)\n", messageIndent, name, c + 1,
                         c + 3, DnaCodeLetter(row[c]), DnaCodeLetter(row[c + 1]), DnaCodeLetter(row[c + 2]), m.code);
            stopsFound = 1;
        }
    }
    if (stopsFound == 1) {
        PrintMessage("%s   At least one stop codon was found. Stop codons are not\n", messageIndent);
        PrintMessage("%s   allowed under the codon models.  \n", messageIndent);
        return 1;
    }

    // Excluded triplets are numbered as well. The counter rises before use, so 0 keeps meaning no
    // group: six characters from a counter of 0 get 1 1 1 2 2 2.
    for (int c = first; c <= last; c += 3) {
        ++*groupCounter;
        charId[c] = charId[c + 1] = charId[c + 2] = *groupCounter;
    }
    return 0;
}

int CheckDoubletDivision(int d, int *groupCounter) {
    // The included members of each pair within the division.
    std::vector<int> includedOfPair(nchar + 1, 0);
    // The range test keeps the index inside the vector; a character with an id outside 1 to nchar
    // is not counted and fails below if it is included.
    for (int c = 0; c < nchar; c++)
        if (DivisionOf(c) == d && excludedChars[c] == 0 && pairsId[c] > 0 && pairsId[c] <= nchar)
            includedOfPair[pairsId[c]]++;
    int unpaired = 0;
    for (int c = 0; c < nchar; c++) {
        if (DivisionOf(c) != d || excludedChars[c] != 0)
            continue;
        // Exactly two included members are required, so a site whose partner is excluded or lies
        // in another division fails, and so does a pair id shared by three included sites.
        if (pairsId[c] <= 0 || pairsId[c] > nchar || includedOfPair[pairsId[c]] != 2)
            unpaired = 1;
    }
    if (unpaired == 1) {
        if (numActiveDivisions == 1) {
            PrintMessage("%s   Found unpaired nucleotide sites. The doublet model\n", messageIndent);
            PrintMessage("%s   requires that all sites are paired. \n", messageIndent);
        } else {
            PrintMessage("%s   Found unpaired nucleotide sites in partition %d.\n", messageIndent, d);
            PrintMessage("%s   The doublet model requires that all sites are paired. \n", messageIndent);
        }
        return 1;
    }

    // The division's members of each pair, in matrix order.
    std::vector<int> memberStart(nchar + 2, 0);
    // Each count goes one slot above its pair id, so that after the running sum pair k occupies
    // members from memberStart[k] up to but not including memberStart[k + 1]. With pairsId 1 2 2 1
    // the starts of pairs 1 and 2 are 0 and 2, and members becomes 0 3 1 2. Excluded characters
    // are listed too.
    for (int c = 0; c < nchar; c++)
        if (DivisionOf(c) == d && pairsId[c] > 0 && pairsId[c] <= nchar)
            memberStart[pairsId[c] + 1]++;
    for (int k = 1; k <= nchar + 1; k++)
        memberStart[k] += memberStart[k - 1];
    std::vector<int> members(memberStart[nchar + 1]);
    // A separate write position per pair leaves memberStart intact for the partner search.
    std::vector<int> filled(memberStart.begin(), memberStart.end() - 1);
    for (int c = 0; c < nchar; c++)
        if (DivisionOf(c) == d && pairsId[c] > 0 && pairsId[c] <= nchar)
            members[filled[pairsId[c]]++] = c;

    for (int c = 0; c < nchar; c++) {
        // A nonzero charId marks a character already numbered as the partner of an earlier one.
        if (DivisionOf(c) != d || charId[c] != 0)
            continue;
        // The partner lies in the same division; an excluded character
        // without one is left out of every pattern anyway.
        int partner = -1;
        // The search runs backwards and takes the last member of the pair, other than c, that has
        // no number yet.
        if (pairsId[c] > 0 && pairsId[c] <= nchar)
            for (int k = memberStart[pairsId[c] + 1] - 1; k >= memberStart[pairsId[c]] && partner < 0; k--)
                if (members[k] != c && charId[members[k]] == 0)
                    partner = members[k];
        if (partner < 0) {
            if (excludedChars[c] != 0)
                continue;
            PrintMessage("%s   Weird doublet problem in partition %d.\n", messageIndent, d);
            return 1;
        }
        ++*groupCounter;
        charId[c] = charId[partner] = *groupCounter;
    }
    return 0;
}

} // namespace

int CheckCodonDoubletChars() {
    // CheckDoubletDivision reads 0 as not yet numbered, so numbers left from an earlier call would
    // make it skip characters.
    for (int c = 0; c < nchar; c++)
        charId[c] = 0;
    int groupCounter = 0;
    int checked = 0;
    for (int d = 1; d <= numActiveDivisions; d++) {
        const DivisionModel &m = divisionModels[d - 1];
        if (!IsNucleotideDivision(m))
            continue;
        int result = 0;
        if (std::strcmp(m.nucmodel, "Codon") == 0)
            result = CheckCodonDivision(d, &groupCounter);
        else if (std::strcmp(m.nucmodel, "Doublet") == 0)
            result = CheckDoubletDivision(d, &groupCounter);
        else
            continue;
        if (result == 1)
            return 1;
        // Set only after a codon or doublet division has passed, so a run without such divisions
        // prints no success message.
        checked = 1;
    }
    if (checked == 1)
        PrintMessage("%s   Codon/Doublet models successfully checked\n", messageIndent);
    return 0;
}
