/*
 * Reads the Partition, Databreaks and Pairs commands one token at a time and stores what they
 * define for the characters of the matrix. The Parm handlers take the tokens and set the kinds
 * accepted next in expectedTokens; the matching Do handlers finish the command. Partition and
 * Pairs gather a mark per character in the shared tempSet and copy it out only at the end, while
 * Databreaks writes straight into bigBreakAfter. Progress between tokens is kept in reading, which
 * starts afresh with each command.
 */
#include "interpreter/partitions.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "interpreter/char_sets.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/matrix_needed.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/tokenizer.h"
#include "interpreter/number_tokens.h"

namespace {

const SetListRules partitionRules = {MEMBERS_CHARACTERS, 1, 0, 0, 0, 1, 1, "%s   Improperly formatted partition\n"};

// Where a Partition command stands; the division lists follow the ":".
enum PartitionStep { PART_NONE, PART_NAME_READ, PART_COUNT_EXPECTED, PART_COUNT_READ, PART_LISTS };

// The Partition or Pairs command being read.
struct PartitionReading {
    PartitionStep partitionStep = PART_NONE;
    int newPartDivision = 0;  // 0-based division whose list is being read
    int pairsBegun = 0;       // the first token of this Pairs was read
    int pairCounter = 1;      // number of the pair being read
    int pairFirstPending = 1; // 1: the next number is a pair's first member
    int pairFirstMember = 0;  // first member read, printed with the second
};
HalfRead<PartitionReading> reading;

int PartitionCount(const char *token) {
    int n = 0;
    // The division records and the per-division tables hold MAX_DIVISIONS.
    if (ParseWholeNumber(token, &n) != 0 || n < 1 || n > MAX_DIVISIONS) {
        PrintMessage("%s   Invalid number of divisions \"%s\" (should be between 1 and %d)\n", messageIndent, token,
                     MAX_DIVISIONS);
        return 1;
    }
    // This count is the limit NextDivision holds the commas to, and DoPartition compares it with
    // the lists actually read.
    newPartDivisions = n;
    reading.partitionStep = PART_COUNT_READ;
    expectedTokens = TokenBit(TOK_COLON);
    return 0;
}

// A comma ends the current list, so its last pending item is marked before the index moves on.
// With 3 divisions the index runs 0, 1, 2, and a third comma is refused because 2 + 1 >= 3.
int NextDivision() {
    if (MarkPendingItem(reading.newPartDivision) == 1)
        return 1;
    if (reading.newPartDivision + 1 >= newPartDivisions) {
        PrintMessage("%s   Too many partitions of the data (expecting %d)\n", messageIndent, newPartDivisions);
        return 1;
    }
    reading.newPartDivision++;
    expectedTokens = TokenBit(TOK_NAME) | TokenBit(TOK_NUMBER);
    return 0;
}

// Grows partitionId to hold rows rows; on failure the old rows stay.
int ResizePartitionRows(int rows) {
    // The size is worked out in 64 bits, so the product cannot wrap before the test: 3 rows of
    // 1000 characters with 4-byte ints need 12000 bytes. A size above INT_MAX never reaches
    // realloc and is reported like a failed allocation.
    long long bytes = static_cast<long long>(rows) * nchar * static_cast<long long>(sizeof(int));
    void *grown = bytes > INT_MAX ? nullptr : std::realloc(partitionId, static_cast<size_t>(bytes));
    if (grown == nullptr) {
        PrintMessage("%s   Problem reallocating partitionId (%lld)\n", messageIndent, bytes);
        return 1;
    }
    partitionId = static_cast<int *>(grown);
    return 0;
}

// Finds the position of the highest set bit by counting shifts until 1 is left: 1 gives 0 and 8
// gives 3. A mark of 0 also gives 0, so callers must rule out unmarked characters first.
int BitIndex(int mark) {
    int index = 0;
    while (mark > 1) {
        mark >>= 1;
        index++;
    }
    return index;
}

// The new row must give every division a character, all of one data type.
int CheckNewRow(const int *row) {
    // Entry d belongs to division d + 1, and -1 means that no character of it has been met. The
    // numbers in row index this array, so they must lie between 1 and MAX_DIVISIONS.
    int divisionType[MAX_DIVISIONS];
    for (int &type : divisionType)
        type = -1;
    // The first character of each division sets its type; the last loop compares every character
    // with it.
    for (int c = 0; c < nchar; c++)
        if (divisionType[row[c] - 1] == -1)
            divisionType[row[c] - 1] = charType[c];
    for (int d = 0; d < newPartDivisions; d++) {
        if (divisionType[d] == -1) {
            PrintMessage("%s   Could not find a division for character division %d\n", messageIndent, d + 1);
            return 1;
        }
    }
    for (int c = 0; c < nchar; c++) {
        if (charType[c] != divisionType[row[c] - 1]) {
            PrintMessage("%s   There are two different data types for partition %d\n", messageIndent, row[c]);
            return 1;
        }
    }
    return 0;
}

// Pairs and breaks clear the whole table when a command fails.
void ClearInts(int *values) {
    for (int c = 0; c < nchar; c++)
        values[c] = 0;
}

int CharacterOutOfRange(int n) {
    PrintMessage("%s   Character number %d is out of range (should be between %d and %d)\n", messageIndent, n, 1,
                 nchar);
    return 1;
}

int InvalidCharacterNumber(const char *token) {
    PrintMessage("%s   Invalid character number \"%s\"\n", messageIndent, token);
    return 1;
}

// The pairs being read wait in tempSet until the ";", so pairsId never
// holds a half-read command.
int RefusePairing() {
    // pairsDefined is already 0 at this point, because the first token of the command cleared it.
    ClearInts(tempSet);
    ClearInts(pairsId);
    return 1;
}

// A pair's line is printed whole with its second member, so that no other
// message, the parser's included, lands at the end of half a line.
void EndPairLine() {
    // pairFirstPending is 0 when a first member has been read and its partner has not; that half
    // of the line is then printed before the break.
    if (reading.pairFirstPending == 0)
        PrintMessage("%s      %4d --  %5d  ", messageIndent, reading.pairCounter, reading.pairFirstMember);
    PrintMessage("\n");
}

// The token must be a whole number, in range, not yet paired and of a nucleotide type, tested in
// that order. The range test has to precede the last two, which use n - 1 as an index.
int ReadPairMember(const char *token) {
    int n = 0;
    if (ParseWholeNumber(token, &n) != 0) {
        EndPairLine();
        InvalidCharacterNumber(token);
        return RefusePairing();
    }
    if (n < 1 || n > nchar) {
        EndPairLine();
        CharacterOutOfRange(n);
        return RefusePairing();
    }
    // A first member is marked as soon as it is accepted, so "5:5" is refused here too.
    if (tempSet[n - 1] != 0) {
        EndPairLine();
        PrintMessage("%s   Character number %d has already been included in a pairing\n", messageIndent, n);
        return RefusePairing();
    }
    int type = charType[n - 1];
    if (type != DATA_DNA && type != DATA_RNA) {
        EndPairLine();
        PrintMessage("%s  Pairings may only include nucleotide data\n", messageIndent);
        switch (type) {
        case DATA_PROTEIN: PrintMessage("%s  Character %d is an amino acid character\n", messageIndent, n); break;
        case DATA_RESTRICTION:
            PrintMessage("%s  Character %d is a restriction site character\n", messageIndent, n);
            break;
        case DATA_STANDARD: PrintMessage("%s  Character %d is a \"standard\" character\n", messageIndent, n); break;
        case DATA_CONTINUOUS:
            PrintMessage("%s  Character %d is a continuously varying character\n", messageIndent, n);
            break;
        default: break;
        }
        return RefusePairing();
    }
    // Both members carry the pair's number: after "2:9, 3:8" characters 2 and 9 hold 1, and
    // characters 3 and 8 hold 2. Numbering starts at 1 so that 0 can mean unpaired.
    tempSet[n - 1] = reading.pairCounter;
    // First and second members take turns: a first must be followed by ":", a second by a comma or
    // the ";".
    if (reading.pairFirstPending == 1) {
        reading.pairFirstMember = n;
        reading.pairFirstPending = 0;
        expectedTokens = TokenBit(TOK_COLON);
    } else {
        PrintMessage("%s      %4d --  %5d  %5d\n", messageIndent, reading.pairCounter, reading.pairFirstMember, n);
        reading.pairFirstPending = 1;
        expectedTokens = TokenBit(TOK_COMMA) | TokenBit(TOK_SEMICOLON);
    }
    return 0;
}

} // namespace

int CountDivisions(int p) {
    // Each division number sets its own bit, so repeats collapse: a row of 1, 2, 1, 3 sets bits 1,
    // 2 and 3. The mask is 64 bits wide because bit 32 is used.
    uint64_t seen = 0;
    const int *row = partitionId + static_cast<long long>(p - 1) * nchar;
    for (int c = 0; c < nchar; c++)
        if (row[c] >= 1 && row[c] <= 32)
            seen |= uint64_t{1} << row[c];
    int count = 0;
    // Each pass removes the lowest set bit, so the loop runs once per distinct number: binary 1110
    // becomes 1100, 1000, then 0, which counts 3.
    for (; seen != 0; seen &= seen - 1)
        count++;
    return count;
}

int DoPartitionParm(const char *, const char *token) {
    if (RefuseWithoutMatrix("%s   A matrix must be specified before partitions can be defined\n") == 1)
        return 1;
    // The equality tests in this handler match only when expectedTokens holds exactly one kind,
    // that of the token in hand.
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        // Cleared before the name is checked, so that after a refused name DoPartition finds no
        // lists and fails as well.
        reading.partitionStep = PART_NONE;
        if (CheckNewSetName(token, partitionNames, numPartitions, "Partition", "partitions") == 1)
            return 1;
        // The name waits here and joins partitionNames only in DoPartition, once the whole command
        // has been read.
        std::strcpy(setList.pendingSetName, token);
        BeginSetList();
        reading.newPartDivision = 0;
        newPartDivisions = 0;
        reading.partitionStep = PART_NAME_READ;
        PrintMessage("%s   Defining partition called %s\n", messageIndent, token);
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        reading.partitionStep = PART_COUNT_EXPECTED;
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    // In "= 2: 1 2, 3 4" the count and the list items are all numbers; only partitionStep tells
    // them apart.
    if (reading.partitionStep == PART_COUNT_EXPECTED)
        return PartitionCount(token);
    if (expectedTokens == TokenBit(TOK_COLON)) {
        reading.partitionStep = PART_LISTS;
        expectedTokens = TokenBit(TOK_NAME) | TokenBit(TOK_NUMBER);
        return 0;
    }
    if (reading.partitionStep != PART_LISTS)
        return 1;
    if (expectedTokens == TokenBit(TOK_COMMA))
        return NextDivision();
    return ReadSetListItem(partitionRules, reading.newPartDivision, token);
}

int DoPartition() {
    if (matrixDefined == 0 || reading.partitionStep != PART_LISTS)
        return 1;
    reading.partitionStep = PART_NONE;
    // No comma follows the last list, so its pending item is marked here instead of in
    // NextDivision.
    if (MarkPendingItem(reading.newPartDivision) == 1)
        return 1;
    // A missing list explains the characters it leaves out, so it is named first.
    if (reading.newPartDivision + 1 != newPartDivisions) {
        PrintMessage("%s   Did not find correct number of partitions (expecting %d, found %d)\n", messageIndent,
                     newPartDivisions, reading.newPartDivision + 1);
        return 1;
    }
    // An unmarked character has to be caught now, since BitIndex turns 0 into 0 and it would
    // silently land in division 1.
    for (int c = 0; c < nchar; c++) {
        if (tempSet[c] == 0) {
            PrintMessage("%s   Character %d not included in partition\n", messageIndent, c + 1);
            return 1;
        }
    }
    int position = 0;
    if (AddNameToList(setList.pendingSetName, partitionNames, &position) == 1) {
        PrintMessage("%s   Problem adding charset %s to list\n", messageIndent, setList.pendingSetName);
        return 1;
    }
    // Names and rows run in parallel, so the new name must take position numPartitions + 1 to
    // match the row written below.
    if (position != numPartitions + 1) {
        PrintMessage("%s   Problem adding charset %s to list\n", messageIndent, setList.pendingSetName);
        RemoveLastName(partitionNames);
        return 1;
    }
    // From here on every failure takes the name off again, which keeps the name list in step with
    // numPartitions.
    if (ResizePartitionRows(numPartitions + 1) == 1) {
        RemoveLastName(partitionNames);
        return 1;
    }
    // The table is flat, one row of nchar entries per partition: with 2 partitions of 100
    // characters stored, the new row starts at element 200.
    int *row = partitionId + static_cast<long long>(numPartitions) * nchar;
    // Marks are bits while stored division numbers start at 1, so a mark of 4 becomes division 3.
    for (int c = 0; c < nchar; c++)
        row[c] = 1 + BitIndex(tempSet[c]);
    numPartitions++;
    if (CheckNewRow(row) == 1) {
        // The grown block stays; the row beyond numPartitions is unused.
        numPartitions--;
        RemoveLastName(partitionNames);
        return 1;
    }
    return 0;
}

int DoDatabreaksParm(const char *, const char *token) {
    if (RefuseWithoutMatrix("%s   A matrix must be specified before you can define breaks in the data\n") == 1)
        return 1;
    int n = 0;
    if (ParseWholeNumber(token, &n) != 0) {
        ClearInts(bigBreakAfter);
        return InvalidCharacterNumber(token);
    }
    if (n < 1 || n > nchar) {
        ClearInts(bigBreakAfter);
        return CharacterOutOfRange(n);
    }
    if (n == nchar) {
        PrintMessage("%s   Character number %d is the last character. Quorlin will define the\n", messageIndent, n);
        PrintMessage("%s   break, even though it doesn't make too much sense.\n", messageIndent);
    }
    // Breaks add up: accepting a number does not clear the earlier ones, so a second Databreaks
    // command extends the first. Giving the same number twice changes nothing.
    bigBreakAfter[n - 1] = 1;
    expectedTokens = TokenBit(TOK_NUMBER) | TokenBit(TOK_SEMICOLON);
    return 0;
}

int DoDatabreaks() {
    if (matrixDefined == 0)
        return 1;
    // The count comes from the table and not from the tokens, so breaks kept from earlier commands
    // are included. Finding none is reported but is not a failure.
    int count = 0;
    for (int c = 0; c < nchar; c++)
        count += bigBreakAfter[c] == 1 ? 1 : 0;
    if (count == 0) {
        PrintMessage("%s   No breaks in data found\n", messageIndent);
        return 0;
    }
    if (count == 1)
        PrintMessage("%s   One data break found after character ", messageIndent);
    else
        PrintMessage("%s   %d data breaks found after characters: ", messageIndent, count);
    for (int c = 0; c < nchar; c++)
        if (bigBreakAfter[c] == 1)
            PrintMessage("%d ", c + 1);
    PrintMessage("\n");
    if (count == 1)
        PrintMessage("%s   Successfully defined one break in data\n", messageIndent);
    else
        PrintMessage("%s   Successfully defined %d breaks in data\n", messageIndent, count);
    return 0;
}

int DoPairsParm(const char *, const char *token) {
    if (RefuseWithoutMatrix("%s   A matrix must be specified before you can define pairs of characters\n") == 1)
        return 1;
    if (reading.pairsBegun == 0) {
        reading.pairsBegun = 1;
        if (pairsDefined == 1) {
            PrintMessage("%s   Character pairs have been previously defined \n", messageIndent);
            PrintMessage("%s   Now overwriting old pairings\n", messageIndent);
        }
        // Every Pairs command starts from no pairs, so one cut short leaves
        // none half-set for the next.
        ClearInts(pairsId);
        // Other set commands use tempSet as well, and ReadPairMember would take their leftover
        // marks for characters already paired.
        ClearInts(tempSet);
        // Stays 0 until DoPairs has run, so a command that fails halfway leaves no pairing in
        // force.
        pairsDefined = 0;
        reading.pairCounter = 1;
        reading.pairFirstPending = 1;
        reading.pairFirstMember = 0;
        PrintMessage("%s   Defining character pairings:\n\n", messageIndent);
        PrintMessage("%s      Pair --  First Second \n", messageIndent);
    }
    if (expectedTokens == TokenBit(TOK_NUMBER))
        return ReadPairMember(token);
    if (expectedTokens == TokenBit(TOK_COLON)) {
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_COMMA)) {
        // The number moves on only at a comma, so both members of a pair are marked with the same
        // one.
        reading.pairCounter++;
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    return 1;
}

int DoPairs() {
    if (matrixDefined == 0)
        return 1;
    // The marks go over unchanged, with 0 for a character in no pair, and pairsDefined becomes 1
    // only after the copy.
    for (int c = 0; c < nchar; c++)
        pairsId[c] = tempSet[c];
    PrintMessage("\n");
    PrintMessage("%s   Successfully defined character pairings\n", messageIndent);
    pairsDefined = 1;
    return 0;
}
