/*
 * Prints three views of the stored data: the status of the characters, the status of the taxa with
 * their constraints, and the matrix itself. Each command first refuses to run without a matrix,
 * then reads the shared arrays of the matrix and partition storage and builds its output line by
 * line. Indexes count from 0 in the arrays and from 1 in the name lists and on screen, so most
 * lookups and messages convert between the two. Columns line up because the helper texts have
 * fixed widths and taxon names are padded to the longest one.
 */
#include "interpreter/status_displays.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/console.h"
#include "interpreter/matrix_needed.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/partitions.h"
#include "interpreter/run_conditions.h"
#include "interpreter/state_codes.h"

namespace {

// Constraint weights beyond this are shown as infinitely more or less probable.
constexpr double INFINITE_WEIGHT = 900000.0;
// A data break is drawn under the character it follows.
const char *const breakLine = "     - - - - - - - - - - - - - - - - - - - -  \n";

// The format must hold exactly one int conversion. Results are cut at 31 characters, which is
// enough for the longest one used here, the "coupled with" note.
void AppendFormat(std::string &line, const char *format, int value) {
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    line += text;
}

// Every taxon name of the matrix, and the longest length among them.
int ReadTaxonNames(std::vector<std::string> &names, size_t &width) {
    if (RefuseWithoutMatrix() == 1)
        return 1;
    char name[NAME_COPY_SIZE];
    width = 0;
    names.clear();
    for (int t = 0; t < ntax; t++) {
        // The name list counts from 1, the taxon index from 0.
        if (CopyNthName(taxaNames, name, t + 1) == 1) {
            PrintMessage("%s   Could not find taxon %d\n", messageIndent, t + 1);
            return 1;
        }
        names.emplace_back(name);
        if (names.back().size() > width)
            width = names.back().size();
    }
    return 0;
}

// The texts are six columns wide, blanks for an unknown type included, so that the later columns
// stay in place.
const char *TypeText(int type) {
    switch (type) {
    case DATA_DNA: return "   DNA";
    case DATA_RNA: return "   RNA";
    case DATA_PROTEIN: return "  Prot";
    case DATA_RESTRICTION: return "  Rest";
    case DATA_STANDARD: return " Stand";
    case DATA_CONTINUOUS: return "  Cont";
    default: return "      ";
    }
}

// Adds four columns. The count is fixed by the data type except for standard data, where it is
// stored per character.
void AppendStateCount(std::string &line, int c) {
    switch (charType[c]) {
    case DATA_DNA:
    case DATA_RNA: line += "   4"; break;
    case DATA_PROTEIN: line += "  20"; break;
    case DATA_RESTRICTION: line += "   2"; break;
    case DATA_STANDARD: AppendFormat(line, "  %2d", numStates[c]); break;
    case DATA_CONTINUOUS: line += " Inf"; break;
    default: line += "    "; break;
    }
}

// Six columns wide; an order outside 1 to 3 is shown as unordered.
const char *OrderText(int order) {
    switch (order) {
    case 1: return "   Ord";
    case 2: return " Dollo";
    case 3: return " Irrev";
    default: return " Unord";
    }
}

// The other character of c's pair (0-based), or -1.
int PairPartner(int c) {
    // Id 0 marks a character without a partner. Other ids are searched for from the first
    // character on, so a paired character costs up to one pass over the matrix width.
    if (pairsId[c] == 0)
        return -1;
    for (int other = 0; other < nchar; other++)
        if (other != c && pairsId[other] == pairsId[c])
            return other;
    return -1;
}

std::string CharacterLine(int c) {
    std::string line = messageIndent;
    AppendFormat(line, "   %4d -- ", c + 1);
    line += TypeText(charType[c]);
    AppendStateCount(line, c);
    line += excludedChars[c] == 1 ? "  Excluded" : "  Included";
    line += missambigChars[c] == 1 ? "  MissAmbig" : "       None";
    line += OrderText(ctype[c]);
    line += "  ";
    // partitionId holds one run of nchar entries per partition. With 100 characters, the division
    // of character index 4 in partition index 2 is at 2 * 100 + 4 = 204. The product is formed as
    // long long so that it cannot overflow an int.
    for (int p = 0; p < numPartitions; p++)
        AppendFormat(line, " %2d", partitionId[static_cast<long long>(p) * nchar + c]);
    int partner = PairPartner(c);
    if (partner >= 0)
        AppendFormat(line, " (coupled with %d)", partner + 1);
    line += "\n";
    return line;
}

// Waits for a whole line; returns 1 when input has ended, so that the
// display goes on without asking again.
int PauseForReturn() {
    PrintMessage("%s   Hit return key to continue  ", messageIndent);
    DiscardPendingInput();
    std::string ignored;
    // A line that is too long also counts as an answer; just the end of input gives 1.
    return ReadConsoleLine(ignored, CHARSTAT_PAGE) == CONSOLE_END ? 1 : 0;
}

int PrintPartitions() {
    char name[NAME_COPY_SIZE];
    if (numPartitions == 1)
        PrintMessage("%s   1 character partition defined:\n", messageIndent);
    else
        PrintMessage("%s   %d character partitions defined:\n", messageIndent, numPartitions);
    // p counts from 1, as the name list does. A name that cannot be read ends the listing, and
    // DoCharstat then stops before its table.
    for (int p = 1; p <= numPartitions; p++) {
        if (CopyNthName(partitionNames, name, p) == 1) {
            PrintMessage("%s   Error getting partition names \n", messageIndent);
            return 1;
        }
        int divisions = CountDivisions(p);
        if (divisions == 1)
            PrintMessage("%s      Partition %d (\"%s\") does not divide the characters\n", messageIndent, p, name);
        else
            PrintMessage("%s      Partition %d (\"%s\") divides the characters into %d parts\n", messageIndent, p,
                         name, divisions);
    }
    if (CopyNthName(partitionNames, name, curPartition) == 1) {
        PrintMessage("%s   Error getting current partition name \n", messageIndent);
        return 1;
    }
    PrintMessage("%s      Current partition is \"%s\"\n", messageIndent, name);
    return 0;
}

// k counts from 1, the weights from 0. A weight of 2.5 prints as exp(2.50) times more probable and
// -3 as exp(3.00) times less probable, so the sign shows in the wording and not in the number.
void PrintConstraintWeight(int k, const char *name) {
    double w = constraintLnPrior[k - 1];
    const char *infinitely = "%s     %2d -- Trees with constraint \"%s\" are infinitely\n";
    const char *times = "%s     %2d -- Trees with constraint \"%s\" are exp(%1.2lf)\n";
    if (w > INFINITE_WEIGHT) {
        PrintMessage(infinitely, messageIndent, k, name);
        PrintMessage("%s           more probable than those without \n", messageIndent);
    } else if (w > 0.0) {
        PrintMessage(times, messageIndent, k, name, w);
        PrintMessage("%s           times more probable than those without \n", messageIndent);
    } else if (w >= -INFINITE_WEIGHT) {
        // 0.0 - w, not -w: a weight of 0 shows as exp(0.00), not exp(-0.00).
        PrintMessage(times, messageIndent, k, name, 0.0 - w);
        PrintMessage("%s           times less probable than those without \n", messageIndent);
    } else {
        PrintMessage(infinitely, messageIndent, k, name);
        PrintMessage("%s           less probable than those without \n", messageIndent);
    }
}

// Returns 1 and leaves the line as it was when the character has an unknown data type.
int CellField(std::string &line, int c, int code) {
    char text[64];
    switch (charType[c]) {
    case DATA_DNA:
    case DATA_RNA: line += DnaCodeLetter(code); return 0;
    case DATA_PROTEIN: line += ProteinCodeLetter(code); return 0;
    case DATA_RESTRICTION: line += RestrictionCodeLetter(code); return 0;
    case DATA_STANDARD: line += StandardCodeLetter(code); return 0;
    case DATA_CONTINUOUS:
        // A negative value gets one leading blank instead of two, because the minus sign fills the
        // other column: code 1234 gives "  1.23" and -500 gives " -0.50".
        std::snprintf(text, sizeof(text), code >= 0 ? "  %2.2lf" : " %2.2lf", ContinuousValue(code));
        line += text;
        return 0;
    default: return 1;
    }
}

} // namespace

int DoCharstat() {
    if (RefuseWithoutMatrix() == 1)
        return 1;
    if (PrintPartitions() == 1)
        return 1;
    PrintMessage("\n");
    PrintMessage("%s   Showing character status:\n\n", messageIndent);
    PrintMessage("%s                                                    Partition(s)\n", messageIndent);
    std::string header = std::string(messageIndent) + "      #      Type      In/Out    Ambiguity Order  ";
    std::string rule = std::string(messageIndent) + "   -----------------------------------------------";
    // Three columns per partition, the same width that CharacterLine uses for each division
    // number.
    for (int p = 1; p <= numPartitions; p++) {
        AppendFormat(header, " %2d", p);
        rule += "---";
    }
    PrintMessage("%s\n", header.c_str());
    PrintMessage("%s\n", rule.c_str());
    int inputEnded = 0;
    for (int c = 0; c < nchar; c++) {
        PrintMessage("%s", CharacterLine(c).c_str());
        if (bigBreakAfter[c] == 1)
            PrintMessage("%s   %s", messageIndent, breakLine);
        // With 250 characters the display pauses after 100 and 200. Autoclose turns the pauses
        // off, and so does the end of input, after which no further answer can come.
        if ((c + 1) % CHARSTAT_PAGE == 0 && autocloseFlag == 0 && inputEnded == 0)
            inputEnded = PauseForReturn();
    }
    return 0;
}

int DoTaxastat() {
    std::vector<std::string> names;
    size_t width = 0;
    // The names are read before anything is printed, so a failure does not leave half a table.
    if (ReadTaxonNames(names, width) == 1)
        return 1;
    int included = 0;
    for (int t = 0; t < ntax; t++)
        included += excludedTaxa[t] == 0 ? 1 : 0;
    const std::string blanks(width, ' ');

    PrintMessage("%s   Showing taxon status:\n\n", messageIndent);
    if (included == ntax)
        PrintMessage("%s     Number of taxa        = %d (all of which are included)\n", messageIndent, ntax);
    else
        PrintMessage("%s     Number of taxa        = %d (of which %d are included)\n", messageIndent, ntax, included);
    PrintMessage("%s     Number of constraints = %d\n\n", messageIndent, constraintCount);
    char name[NAME_COPY_SIZE];
    for (int k = 1; k <= constraintCount; k++) {
        if (CopyNthName(constraintNames, name, k) == 1) {
            PrintMessage("%s   Error getting constraint names \n", messageIndent);
            return 1;
        }
        PrintConstraintWeight(k, name);
    }
    if (constraintCount > 0) {
        PrintMessage("\n");
        PrintMessage("%s                             Constraints\n", blanks.c_str());
    }

    std::string header = std::string(messageIndent) + "     Taxon  " + blanks + "   Inclusion" + "   ";
    std::string rule = std::string(messageIndent) + "   -------" + std::string(width, '-') + "--------------";
    for (int k = 1; k <= constraintCount; k++)
        AppendFormat(header, " %2d", k);
    // The rule grows with the header: three dashes per constraint, after four that are added once
    // if there is any constraint.
    if (constraintCount > 0)
        rule += "----";
    for (int k = 1; k <= constraintCount; k++)
        rule += "---";
    PrintMessage("%s\n", header.c_str());
    // Printed without a line feed, because each taxon line below starts with one.
    PrintMessage("%s", rule.c_str());

    for (int t = 0; t < ntax; t++) {
        std::string line = "\n";
        line += messageIndent;
        // Both forms have the same width, so the arrow does not shift the row. outgroupTaxon
        // counts from 0.
        AppendFormat(line, t == outgroupTaxon ? " ->%4d (" : "   %4d (", t + 1);
        line += names[t] + ") " + std::string(width - names[t].size(), ' ') + " -- ";
        line += excludedTaxa[t] == 1 ? "Deleted " : "Included";
        line += "    ";
        // Bit k of a taxon's mask tells whether constraint k + 1 holds it. With three constraints,
        // a mask of 5 prints "  *  .  *". One int holds the mask, so the number of constraints
        // must stay below its number of bits.
        for (int k = 0; k < constraintCount; k++)
            line += (constraints[t] & (1 << k)) != 0 ? "  *" : "  .";
        PrintMessage("%s", line.c_str());
    }
    // The first line feed ends the last taxon line and the second leaves a blank line.
    PrintMessage("\n");
    PrintMessage("\n");
    PrintMessage("%s   Arrow indicates current outgroup\n", messageIndent);
    return 0;
}

int DoShowmatrix() {
    std::vector<std::string> names;
    size_t width = 0;
    if (ReadTaxonNames(names, width) == 1)
        return 1;
    const std::string blanks(width, ' ');
    // The matrix is shown in blocks of 50 characters. With 120 characters the blocks start at 1,
    // 51 and 101, and the last one holds 20.
    for (int b = 0; b < nchar; b += 50) {
        int end = b + 50 < nchar ? b + 50 : nchar;
        // Padded like the rows below, so the number stands over the first character of the block.
        PrintMessage("%s   %s  %d\n", messageIndent, blanks.c_str(), b + 1);
        for (int t = 0; t < ntax; t++) {
            std::string line = std::string(messageIndent) + "   " + names[t] + std::string(width - names[t].size(), ' ') + "  ";
            for (int c = b; c < end; c++) {
                // Cells are stored taxon by taxon, nchar to a row. An unknown type ends the
                // command before the current row is printed, though earlier rows are already out.
                if (CellField(line, c, matrix[static_cast<long long>(t) * nchar + c]) == 1) {
                    PrintMessage("%s   Unknown data type\n", messageIndent);
                    return 1;
                }
            }
            line += "\n";
            PrintMessage("%s", line.c_str());
        }
        PrintMessage("\n");
    }
    return 0;
}
