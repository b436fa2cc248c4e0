/*
 * Builds the character matrix in three ordered steps: Dimensions allocates it, Format sets its
 * symbols, data types and default partition, and Matrix fills it. Each step has a function that
 * takes one token at a time and one that completes the command. The token functions find the kind
 * of the token in expectedTokens and leave there the kinds allowed next. Progress through the rows
 * is held in reading and in charCount, which gives for each taxon the next column to fill. An
 * error while rows are being read deletes the matrix, so the user must start again from
 * Dimensions.
 */
#include "interpreter/data_block.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "interpreter/char_sets.h"
#include "interpreter/execute.h"
#include "interpreter/grammar.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_hooks.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/state_codes.h"
#include "interpreter/tokenizer.h"
#include "interpreter/number_tokens.h"

// The two sizes as typed. They wait here until DoDimensions passes both to CreateMatrix; ntax and
// nchar describe the matrix actually allocated.
int givenNtax = 0;
int givenNchar = 0;

namespace {

// The Matrix command being read.
struct MatrixReading {
    int begun = 0;            // its first token was read
    int taxaRead = 0;         // names read in the current block of rows
    int firstMatrixBlock = 0; // 1 while the first block of rows is read
    int negativePending = 0;  // a "-" came before a continuous value
    // 1 between "(" and its ")". At most one of this and inBraceSet is set, since a set is opened
    // only when neither is.
    int inParenSet = 0;
    int inBraceSet = 0;
    // State codes are bits, so codes 1 and 4 collect to 5. It is 0 while the set is still empty.
    int pendingStateSet = 0;  // states collected inside brackets
    int polymorphismSeen = 0; // a "{" was read
};
HalfRead<MatrixReading> reading;

int Bits(std::initializer_list<int> kinds) {
    int mask = 0;
    for (int kind : kinds)
        mask |= TokenBit(kind);
    return mask;
}

// The kinds of token that can be a gap, missing or match symbol. Brackets and the semicolon are
// left out because they have a meaning of their own in a matrix.
int SymbolValueMask() {
    return Bits({TOK_NAME, TOK_QUESTION, TOK_DASH, TOK_NUMBER, TOK_STAR, TOK_BANG, TOK_PERCENT, TOK_WHATEVER});
}

// What a matrix row may hold; the command's own first mask is the same.
int MatrixMask() {
    return Bits({TOK_NAME, TOK_QUESTION, TOK_DASH, TOK_NUMBER, TOK_STAR, TOK_BANG, TOK_PERCENT, TOK_WHATEVER,
                 TOK_SEMICOLON, TOK_LPAREN, TOK_RPAREN, TOK_LBRACE, TOK_RBRACE});
}

// The reader also takes the tokens a row may not hold, so that it can refuse
// them itself and delete the half-read matrix.
int MatrixReaderMask() {
    return MatrixMask() | Bits({TOK_EQUALS, TOK_COLON, TOK_COMMA, TOK_HASH, TOK_RBRACKET, TOK_SLASH,
                                TOK_BACKSLASH, TOK_QUOTE});
}

int MatrixAllocated() { return matrix != nullptr ? 1 : 0; }

// Reads a whole token as an int; 0 on success.
struct TypeName {
    const char *word; // as the Datatype value list spells it
    int type;
};

// ORDER MATTERS: the same order as the Datatype value list.
const TypeName typeNames[] = {
    {"Dna", DATA_DNA},         {"Rna", DATA_RNA},           {"Protein", DATA_PROTEIN},
    {"Restriction", DATA_RESTRICTION}, {"Standard", DATA_STANDARD}, {"Continuous", DATA_CONTINUOUS},
    {"Mixed", DATA_MIXED},
};

// Expects the full spelling that MatchArgument writes, not the user's abbreviation. A word not in
// the table gives 0.
int TypeOfWord(const char *word) {
    for (const TypeName &entry : typeNames)
        if (std::strcmp(entry.word, word) == 0)
            return entry.type;
    return 0;
}

// ---- Dimensions ----

int ReadDimension(const char *parmName, const char *token) {
    int value = 0;
    // A refused value leaves the earlier size and its flag as they were.
    if (ParseWholeNumber(token, &value) != 0 || value < 1) {
        PrintMessage("%s   %s must be a whole number of at least 1, not \"%s\"\n", messageIndent, parmName, token);
        return 1;
    }
    if (std::strcmp(parmName, "Ntax") == 0) {
        givenNtax = value;
        ntaxGiven = 1;
    } else {
        givenNchar = value;
        ncharGiven = 1;
    }
    return 0;
}

// ---- Format ----

// The three symbols of Format, each with its messages.
struct SymbolOption {
    const char *parm;
    char *symbol;
    char *other1;
    char *other2;
    const char *invalidText;
    const char *clashText;
    const char *codedText;
};

// Each row points to its own symbol and to the two it must differ from, so SetSymbol needs no case
// for each option.
const SymbolOption symbolOptions[] = {
    {"Gap", &gapChar, &matchChar, &missingChar, "%s   Invalid gap argument %s\n",
     "%s   Gap character matches matching or missing characters\n", "%s   Gaps coded as %s\n"},
    {"Missing", &missingChar, &matchChar, &gapChar, "%s   Invalid missing argument %s\n",
     "%s   Missing character matches matching or gap characters\n", "%s   Missing data coded as %s\n"},
    {"Matchchar", &matchChar, &gapChar, &missingChar, "%s   Invalid matchchar argument %s\n",
     "%s   Matching character matches gap or missing characters\n", "%s   Matching characters coded as %s\n"},
};

const SymbolOption *FindSymbolOption(const char *parmName) {
    for (const SymbolOption &option : symbolOptions)
        if (std::strcmp(option.parm, parmName) == 0)
            return &option;
    return nullptr;
}

int SetSymbol(const SymbolOption &option, const char *token) {
    if (std::strlen(token) != 1) {
        PrintMessage(option.invalidText, messageIndent, token);
        return 1;
    }
    // The comparison uses the symbols in force at this moment, so order matters. If the gap is "-"
    // and missing data "?", then Gap=? is refused until Missing has been given another symbol.
    if (token[0] == *option.other1 || token[0] == *option.other2) {
        PrintMessage(option.clashText, messageIndent);
        return 1;
    }
    *option.symbol = token[0];
    PrintMessage(option.codedText, messageIndent, token);
    expectedTokens = AFTER_VALUE;
    return 0;
}

int SetInterleave(const char *token) {
    char value[MATCHED_VALUE_SIZE];
    if (MatchArgument(token, value) == 1) {
        PrintMessage("%s   Invalid argument for interleaved data\n", messageIndent);
        return 1;
    }
    if (std::strcmp(value, "Yes") == 0) {
        interleaved = 1;
        PrintMessage("%s   Data matrix is interleaved\n", messageIndent);
    } else {
        interleaved = 0;
        PrintMessage("%s   Data matrix is not interleaved\n", messageIndent);
    }
    expectedTokens = AFTER_VALUE;
    return 0;
}

// A Datatype word outside a mixed list: one type for every character, or
// the start of a mixed list.
int SetWholeDataType(int type, const char *word) {
    // From here on mixedDataType sends every further type word to StartMixedBlock. Partition
    // number 0 marks a character as not yet claimed: CloseMixedBlock uses that to find duplicates
    // and CheckPartitionIds to find omissions.
    if (type == DATA_MIXED) {
        formatDataType = DATA_MIXED;
        mixedDataType = 1;
        BeginSetList();
        // The list defines the default partition afresh.
        for (int c = 0; c < nchar; c++)
            partitionId[c] = 0;
        newPartDivisions = 0;
        PrintMessage("%s   Data is Mixed\n", messageIndent);
        expectedTokens = TokenBit(TOK_LPAREN);
        return 0;
    }
    formatDataType = type;
    // With one type, all characters form division 1, so the checks in DoFormat pass without a
    // list.
    for (int c = 0; c < nchar; c++) {
        charType[c] = type;
        partitionId[c] = 1;
    }
    newPartDivisions = 1;
    PrintMessage("%s   Data is %s\n", messageIndent, word);
    expectedTokens = AFTER_VALUE;
    return 0;
}

// The type word of one block of a mixed list.
int StartMixedBlock(int type, const char *word) {
    if (type == DATA_MIXED) {
        PrintMessage("%s   Cannot have mixed datatype within a mixed datatype\n", messageIndent);
        return 1;
    }
    // Divisions are numbered from 1, and the block about to start would take newPartDivisions + 1.
    if (newPartDivisions >= MAX_DIVISIONS) {
        PrintMessage("%s   A mixed matrix can have at most %d data divisions\n", messageIndent, MAX_DIVISIONS);
        return 1;
    }
    // Holds the type of this block only while its list is read; CloseMixedBlock copies it to the
    // members and puts DATA_MIXED back at the closing parenthesis.
    formatDataType = type;
    BeginSetList();
    PrintMessage("%s      Data for partition %d is %s\n", messageIndent, newPartDivisions + 1, word);
    expectedTokens = TokenBit(TOK_COLON);
    return 0;
}

int ReadDataTypeWord(const char *token) {
    char value[MATCHED_VALUE_SIZE];
    if (MatchArgument(token, value) == 1) {
        PrintMessage("%s   Invalid data type argument\n", messageIndent);
        return 1;
    }
    // The cells were coded under the old type.
    if (matrixDefined == 1) {
        PrintMessage("%s   The data type cannot be changed after the matrix has been read\n", messageIndent);
        return 1;
    }
    int type = TypeOfWord(value);
    if (mixedDataType == 1)
        return StartMixedBlock(type, value);
    return SetWholeDataType(type, value);
}

// A mixed list is a character list with ranges and steps, closed by "," or ")".
const SetListRules mixedListRules = {MEMBERS_CHARACTERS, 1, 0, 0, 0, 0, 1, "%s   Improperly formatted partition\n"};

int MixedListMask() { return Bits({TOK_NUMBER, TOK_DASH, TOK_BACKSLASH, TOK_COMMA, TOK_RPAREN}); }

// "," or ")": the marked characters become the next division.
int CloseMixedBlock(int kind) {
    // The last number or range before the separator is still pending and must be marked first.
    if (MarkPendingItem(0) == 1)
        return 1;
    int members = 0;
    for (int c = 0; c < nchar; c++) {
        if (tempSet[c] != 0 && partitionId[c] != 0) {
            PrintMessage("%s   Improperly formatted partition (same character found in multiple partitions)\n",
                         messageIndent);
            return 1;
        }
        if (tempSet[c] != 0)
            members++;
    }
    // A division without characters would have no data type.
    if (members == 0) {
        PrintMessage("%s   Data for partition %d holds no characters\n", messageIndent, newPartDivisions + 1);
        return 1;
    }
    for (int c = 0; c < nchar; c++) {
        if (tempSet[c] != 0) {
            charType[c] = formatDataType;
            partitionId[c] = newPartDivisions + 1;
        }
    }
    newPartDivisions++;
    // A comma promises another block, which has to begin with a type word. A parenthesis ends the
    // list.
    if (kind == TOK_COMMA) {
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    formatDataType = DATA_MIXED;
    if (newPartDivisions > 1)
        PrintMessage("%s   There are a total of %d default data divisions\n", messageIndent, newPartDivisions);
    expectedTokens = AFTER_VALUE;
    return 0;
}

// A plain type takes the path "=", word. A mixed list continues with "(", then word, ":" and
// character ranges for each block, with "," leading back to the next word and ")" to the end.
int ReadDatatypeToken(const char *token) {
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_NAME))
        return ReadDataTypeWord(token);
    if (expectedTokens == TokenBit(TOK_LPAREN) || expectedTokens == TokenBit(TOK_COMMA)) {
        if (expectedTokens == TokenBit(TOK_COMMA))
            return CloseMixedBlock(TOK_COMMA);
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_COLON)) {
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_NUMBER) || expectedTokens == TokenBit(TOK_DASH) ||
        expectedTokens == TokenBit(TOK_BACKSLASH))
        return ReadRangeToken(mixedListRules, 0, token, MixedListMask());
    if (expectedTokens == TokenBit(TOK_RPAREN))
        return CloseMixedBlock(TOK_RPAREN);
    return 1;
}

// ---- Matrix ----

int FailMatrix() {
    DeleteMatrix();
    return 1;
}

// The buffer must hold NAME_COPY_SIZE characters. Before the first name is read, or when the copy
// fails, the result is "?", so messages have something to print.
const char *CurrentTaxonName(char *buffer) {
    if (reading.taxaRead < 1 || CopyNthName(taxaNames, buffer, reading.taxaRead) == 1)
        std::strcpy(buffer, "?");
    return buffer;
}

int RefuseOpenBracket() {
    char name[NAME_COPY_SIZE];
    PrintMessage("%s   A set of states of taxon %s is not closed\n", messageIndent, CurrentTaxonName(name));
    return FailMatrix();
}

int RefuseDanglingMinus() {
    PrintMessage("%s   Expecting a number after \"-\" for the continuous character\n", messageIndent);
    return FailMatrix();
}

// The width follows the total number of taxa, not the current number, so the arrows line up: with
// 150 taxa, taxon 7 is printed in three columns.
void PrintTaxonLine(int number, const char *name) {
    if (ntax < 10)
        PrintMessage("%s   Taxon %d -> %s\n", messageIndent, number, name);
    else if (ntax < 100)
        PrintMessage("%s   Taxon %2d -> %s\n", messageIndent, number, name);
    else if (ntax < 1000)
        PrintMessage("%s   Taxon %3d -> %s\n", messageIndent, number, name);
    else
        PrintMessage("%s   Taxon %4d -> %s\n", messageIndent, number, name);
}

// Takes the first token of a row. In the first block it adds the name to the list; in later blocks
// of interleaved data the name must repeat, in the same order, one already there.
int ReadTaxonName(const char *token) {
    // A state set or a minus sign may not run over into the next taxon's row.
    if (reading.inParenSet == 1 || reading.inBraceSet == 1)
        return RefuseOpenBracket();
    if (reading.negativePending == 1)
        return RefuseDanglingMinus();
    // All taxa have had a row. Interleaved data then begins a new block: with 4 taxa, the fifth
    // name read has to be the first taxon again. Otherwise it is one row too many.
    if (reading.taxaRead == ntax) {
        if (interleaved == 0) {
            PrintMessage("%s   Too many taxa in matrix\n", messageIndent);
            return FailMatrix();
        }
        reading.taxaRead = 0;
        reading.firstMatrixBlock = 0;
    }
    if (reading.firstMatrixBlock == 1) {
        int position = 0;
        // Every lookup would reach only the first of two equal names.
        if (FindNameInList(token, taxaNames, &position) == 0) {
            char earlier[NAME_COPY_SIZE];
            if (CopyNthName(taxaNames, earlier, position) == 1)
                std::strcpy(earlier, "?");
            PrintMessage("%s   Taxon %s of row %d has the same name as taxon %s of row %d\n", messageIndent, token,
                         reading.taxaRead + 1, earlier, position);
            return FailMatrix();
        }
        if (AddNameToList(token, taxaNames, &position) == 1 || position != reading.taxaRead + 1) {
            PrintMessage("%s   Problem adding taxon %s to list\n", messageIndent, token);
            return FailMatrix();
        }
        PrintTaxonLine(reading.taxaRead + 1, token);
    } else {
        int position = 0;
        if (FindNameInList(token, taxaNames, &position) == 1) {
            PrintMessage("%s   Could not find taxon %s in list of taxa\n", messageIndent, token);
            return FailMatrix();
        }
        // Cells go to row taxaRead, so a known name out of turn would put its data in another
        // taxon's row.
        if (position != reading.taxaRead + 1) {
            PrintMessage("%s   Could not find taxon %s in correct position in list of taxa\n", messageIndent,
                         token);
            return FailMatrix();
        }
    }
    // The tokens that follow on this line are cells, not names.
    atLineStart = 0;
    reading.negativePending = 0;
    reading.taxaRead++;
    return 0;
}

int RefuseFullRow() {
    char name[NAME_COPY_SIZE];
    PrintMessage("%s   Too many characters for taxon %s (%d expected)\n", messageIndent, CurrentTaxonName(name),
                 nchar);
    return FailMatrix();
}

// The match symbol: a copy of the first taxon's cell of the column.
int CopyFirstTaxonCell(int row, int column) {
    if (row == 0) {
        PrintMessage("%s   Matching characters cannot be in first taxon\n", messageIndent);
        return FailMatrix();
    }
    // In interleaved data the first taxon may have fewer columns so far. If it has 60, only
    // columns 0 to 59 can be copied.
    if (charCount[0] <= column) {
        char name[NAME_COPY_SIZE];
        PrintMessage("%s   Matching character of taxon %s refers to a cell of the first taxon not yet read\n",
                     messageIndent, CurrentTaxonName(name));
        return FailMatrix();
    }
    // Cells are stored row by row, so the first taxon's cell is simply matrix[column]. numStates
    // needs no update, as the code was counted when that cell was stored.
    matrix[row * nchar + column] = matrix[column];
    charCount[row]++;
    return 0;
}

int ReadContinuousCell(int kind, const char *token, int row, int column) {
    // The minus sign arrives as a token of its own and fills no cell; it is remembered for the
    // number after it. Two in a row are refused.
    if (kind == TOK_DASH) {
        if (reading.negativePending == 1)
            return RefuseDanglingMinus();
        reading.negativePending = 1;
        return 0;
    }
    // A longer number token is a value even when it begins with the match
    // symbol: with Matchchar "." the value .5 is not a copy.
    if (token[0] == matchChar && !(kind == TOK_NUMBER && token[1] != '\0')) {
        if (reading.negativePending == 1)
            return RefuseDanglingMinus();
        return CopyFirstTaxonCell(row, column);
    }
    double value = 0.0;
    // The test of the first character keeps out words that sscanf would also read as numbers, such
    // as "nan" and "inf".
    if (!((token[0] >= '0' && token[0] <= '9') || token[0] == '.') || std::sscanf(token, "%lf", &value) != 1) {
        PrintMessage("%s   Expecting a number for the continuous character\n", messageIndent);
        return FailMatrix();
    }
    double scaled = value * CONTINUOUS_SCALE;
    if (reading.negativePending == 1)
        scaled = -scaled;
    reading.negativePending = 0;
    // Cuts toward zero, so scaled values of 1234.5 and -1234.5 become 1234 and -1234. Finer digits
    // are lost.
    scaled = std::trunc(scaled);
    // Converting a double outside the range of int is undefined in C++, so the test comes before
    // the cast. Written as a negation, it also refuses a value that is not a number.
    if (!(scaled >= INT_MIN && scaled <= INT_MAX)) {
        PrintMessage("%s   Continuous value %s is too large (at most %d in absolute value)\n", messageIndent, token,
                     INT_MAX / 1000);
        return FailMatrix();
    }
    matrix[row * nchar + column] = static_cast<int>(scaled);
    charCount[row]++;
    return 0;
}

void StoreCell(int row, int column, int code) {
    matrix[row * nchar + column] = code;
    // Missing data and gaps are not states, so they must not raise the number of states of the
    // column.
    if (code != MISSING_CODE && code != GAP_CODE) {
        int highest = HighestStateIndex(code, charType[column]);
        if (highest > numStates[column])
            numStates[column] = highest;
    }
    charCount[row]++;
}

// One symbol of a discrete column.
int ReadDiscreteSymbol(char symbol, int row, int column) {
    int type = charType[column];
    int inSet = reading.inParenSet == 1 || reading.inBraceSet == 1;
    if (symbol == matchChar && !inSet)
        return CopyFirstTaxonCell(row, column);
    // The closing bracket must be of the kind that opened the set. Any other one is treated as a
    // state symbol and left to CharacterCode.
    if ((symbol == ')' && reading.inParenSet == 1) || (symbol == '}' && reading.inBraceSet == 1)) {
        if (reading.pendingStateSet == 0) {
            char name[NAME_COPY_SIZE];
            PrintMessage("%s   A set of states of taxon %s holds no state\n", messageIndent, CurrentTaxonName(name));
            return FailMatrix();
        }
        StoreCell(row, column, reading.pendingStateSet);
        reading.pendingStateSet = 0;
        reading.inParenSet = 0;
        reading.inBraceSet = 0;
        return 0;
    }
    if ((symbol == '(' && reading.inParenSet == 1) || (symbol == '{' && reading.inBraceSet == 1)) {
        PrintMessage("%s   Found an inappropriate \"(\"\n", messageIndent);
        return FailMatrix();
    }
    if (inSet) {
        int code = 0;
        if (CharacterCode(symbol, &code, type) == 1)
            return FailMatrix();
        // A set of states cannot hold missing data or a gap.
        if (code == MISSING_CODE || code == GAP_CODE)
            return FailMatrix();
        // Or-ing makes the order and repetition of states irrelevant: codes 1, 4 and 1 again still
        // give 5.
        reading.pendingStateSet |= code;
        return 0;
    }
    if (symbol == '{' || symbol == '(') {
        if (symbol == '{') {
            reading.inBraceSet = 1;
            reading.polymorphismSeen = 1;
        } else {
            reading.inParenSet = 1;
        }
        reading.pendingStateSet = 0;
        return 0;
    }
    int code = 0;
    if (CharacterCode(symbol, &code, type) == 1)
        return FailMatrix();
    StoreCell(row, column, code);
    return 0;
}

// A discrete token may fill several columns, as ACGT fills four, while a continuous column takes
// one whole token.
int ReadCells(int kind, const char *token) {
    int row = reading.taxaRead - 1;
    if (row < 0) {
        PrintMessage("%s   Expecting a taxon name at the start of a row\n", messageIndent);
        return FailMatrix();
    }
    // Tested before charType is indexed, because a full row has charCount equal to nchar, one past
    // the last column. A set still open in the last column gets through, since the count rises
    // only at its closing bracket.
    if (charCount[row] >= nchar)
        return RefuseFullRow();
    if (charType[charCount[row]] == DATA_CONTINUOUS)
        return ReadContinuousCell(kind, token, row, charCount[row]);
    if (reading.negativePending == 1)
        return RefuseDanglingMinus();
    for (const char *p = token; *p != '\0'; p++) {
        if (charCount[row] >= nchar)
            return RefuseFullRow();
        // Continuous columns take whole tokens, never a symbol mid-token.
        if (charType[charCount[row]] == DATA_CONTINUOUS) {
            PrintMessage("%s   Expecting a number for the continuous character\n", messageIndent);
            return FailMatrix();
        }
        // The column is looked up again for each symbol, because a symbol may or may not have
        // completed a cell.
        if (ReadDiscreteSymbol(*p, row, charCount[row]) == 1)
            return 1;
    }
    return 0;
}

// Tested for every token as well as at the end, because a failure in mid-matrix deletes the arrays
// that later tokens would write to.
int CheckMatrixReady() {
    if (ntaxGiven == 0 || ncharGiven == 0 || MatrixAllocated() == 0) {
        PrintMessage("%s   Number of taxa and characters needs to be defined before matrix is read\n",
                     messageIndent);
        return 1;
    }
    if (dataBlockOpen == 0) {
        PrintMessage("%s   Must be in data block to read in character matrix\n", messageIndent);
        return 1;
    }
    return 0;
}

void StartMatrixReading() {
    atLineStart = 1;
    reading.firstMatrixBlock = 1;
    reading.begun = 1;
}

// Gives the kind when the mask holds exactly one bit, and 0 for an empty or combined mask.
int TokenKindOfMask() {
    for (int k = TOK_COMMAND; k <= TOK_RBRACE; k++)
        if (expectedTokens == TokenBit(k))
            return k;
    return 0;
}

} // namespace

// Each dimension goes through name, "=" and number, and AFTER_VALUE then permits what may follow a
// finished value. The size is only noted here; no memory is allocated until DoDimensions.
int DoDimensionsParm(const char *parmName, const char *token) {
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_NUMBER)) {
        if (ReadDimension(parmName, token) == 1)
            return 1;
        expectedTokens = AFTER_VALUE;
        return 0;
    }
    return 1;
}

int DoDimensions() {
    if (ntaxGiven == 0 || ncharGiven == 0) {
        PrintMessage("%s   Expecting both Ntax and Nchar to be defined\n", messageIndent);
        return 1;
    }
    if (dataBlockOpen == 0) {
        PrintMessage("%s   Dimensions can only be defined in a data block\n", messageIndent);
        return 1;
    }
    if (CreateMatrix(givenNtax, givenNchar) == 1)
        return 1;
    // Replacing a matrix of this block reset the flags with everything else.
    ntaxGiven = 1;
    ncharGiven = 1;
    PrintMessage("%s   Matrix has %d taxa and %d characters\n", messageIndent, ntax, nchar);
    return 0;
}

int DoFormatParm(const char *parmName, const char *token) {
    if (dataBlockOpen == 0) {
        PrintMessage("%s   Formats can only be defined in a data block\n", messageIndent);
        return 1;
    }
    // Format writes a type and a division for each character, so the arrays sized by nchar must
    // exist first.
    if (ntaxGiven == 0 || ncharGiven == 0 || MatrixAllocated() == 0) {
        PrintMessage("%s   The dimensions of the matrix must be defined before the format\n", messageIndent);
        return 1;
    }
    int isInterleave = std::strcmp(parmName, "Interleave") == 0;
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        if (isInterleave) {
            // The bare word already means yes, so it takes effect before it is known whether "="
            // follows. A later "=No" turns it off again.
            interleaved = 1;
            expectedTokens = Bits({TOK_SEMICOLON, TOK_EQUALS, TOK_PARAMETER});
        } else {
            expectedTokens = TokenBit(TOK_EQUALS);
        }
        return 0;
    }
    if (std::strcmp(parmName, "Datatype") == 0)
        return ReadDatatypeToken(token);
    const SymbolOption *symbol = FindSymbolOption(parmName);
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = symbol != nullptr ? SymbolValueMask() : TokenBit(TOK_NAME);
        return 0;
    }
    if (isInterleave && expectedTokens == TokenBit(TOK_NAME))
        return SetInterleave(token);
    // The first mask test is also true for an empty mask, so TokenKindOfMask must confirm that
    // exactly one kind is present.
    if (symbol != nullptr && (expectedTokens & SymbolValueMask()) == expectedTokens && TokenKindOfMask() != 0)
        return SetSymbol(*symbol, token);
    return 1;
}

int CheckPartitionIds() {
    for (int c = 0; c < nchar; c++) {
        // A character left out of a mixed list still has 0 here. For example, with 400 characters
        // and a list ending at 390, the first one reported is site 391.
        if (partitionId[c] < 1 || partitionId[c] > newPartDivisions) {
            PrintMessage("%s   The partition for site %d is incorrect\n", messageIndent, c + 1);
            return 1;
        }
    }
    return 0;
}

int DoFormat() {
    if (dataBlockOpen == 0) {
        PrintMessage("%s   Formats can only be defined in a data block\n", messageIndent);
        return 1;
    }
    if (MatrixAllocated() == 0) {
        PrintMessage("%s   The dimensions of the matrix must be defined before the format\n", messageIndent);
        return 1;
    }
    if (CheckPartitionIds() == 1)
        return 1;
    // Rebuilt, so that a second Format never adds a second "Default".
    ClearNameList(partitionNames, NAME_LIST_SIZE);
    int position = 0;
    if (AddNameToList("Default", partitionNames, &position) == 1) {
        PrintMessage("%s   Problem adding Default name to partition list\n", messageIndent);
        return 1;
    }
    numPartitions = 1;
    // The hook, if installed, is told that partition 0 was chosen and returns the number of
    // divisions. Without one, the count made while reading the data type is used.
    numActiveDivisions = partitionChosenHook != nullptr ? partitionChosenHook(0) : newPartDivisions;
    if (numActiveDivisions == 1)
        PrintMessage("%s   Setting default partition (does not divide up characters).\n", messageIndent);
    else
        PrintMessage("%s   Setting default partition, dividing characters into %d parts.\n", messageIndent,
                     numActiveDivisions);
    return 0;
}

int DoMatrixParm(const char *, const char *token) {
    // The kind must be taken before the next statement widens the mask, since the mask is the only
    // place that tells it.
    int kind = TokenKindOfMask();
    expectedTokens = MatrixReaderMask();
    if (CheckMatrixReady() == 1)
        return 1;
    if (reading.begun == 0)
        StartMatrixReading();
    if ((MatrixMask() & TokenBit(kind)) == 0) {
        char text[DESCRIBE_EXPECTED_SIZE];
        DescribeExpected(MatrixMask(), text);
        PrintMessage("%s   Expecting %s\n", messageIndent, text);
        return FailMatrix();
    }
    // Rows that are not interleaved may span lines. With 100 characters and 60 on the first line,
    // the next line continues the row; its first token is a name only once the row is full.
    if (interleaved == 0 && atLineStart == 1 && reading.taxaRead > 0 && charCount[reading.taxaRead - 1] < nchar)
        atLineStart = 0;
    if (atLineStart == 1)
        return ReadTaxonName(token);
    return ReadCells(kind, token);
}

// Checks at the semicolon what single tokens cannot show: nothing left open, a row for each taxon
// and a full set of cells in each row.
int DoMatrix() {
    if (CheckMatrixReady() == 1)
        return 1;
    if (reading.begun == 0)
        StartMatrixReading();
    if (reading.inParenSet == 1 || reading.inBraceSet == 1)
        return RefuseOpenBracket();
    if (reading.negativePending == 1)
        return RefuseDanglingMinus();
    // In interleaved data this also catches a last block that stops short, because taxaRead
    // restarts with each block.
    if (reading.taxaRead != ntax) {
        PrintMessage("%s   Problem with number of taxa read in (%d taxa read in, while expecting %d)\n",
                     messageIndent, reading.taxaRead, ntax);
        return FailMatrix();
    }
    for (int t = 0; t < ntax; t++) {
        if (charCount[t] != nchar) {
            PrintMessage("%s   Problem with number of characters read in (%d expected for taxon %d, %d read in)\n",
                         messageIndent, nchar, t + 1, charCount[t]);
            return FailMatrix();
        }
    }
    for (int c = 0; c < nchar; c++) {
        missambigChars[c] = 0;
        // One missing or ambiguous cell is enough to mark the column, so the loop stops at the
        // first.
        for (int t = 0; t < ntax && missambigChars[c] == 0; t++) {
            int code = matrix[t * nchar + c];
            if (IsMissing(code, charType[c]) == 1 || IsAmbig(code, charType[c]) == 1)
                missambigChars[c] = 1;
        }
    }
    if (matrixReadHook != nullptr)
        matrixReadHook();
    PrintMessage("%s   Successfully read matrix\n", messageIndent);
    if (reading.polymorphismSeen == 1)
        PrintMessage("%s   Matrix  contains polymorphisms, interpreted as ambiguity\n", messageIndent);
    // Set last, after every check and after the hook, so a matrix that fails on the way is not
    // taken as defined.
    matrixDefined = 1;
    return 0;
}
