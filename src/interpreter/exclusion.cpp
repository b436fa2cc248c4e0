/*
 * Sets and clears the exclusion flags of characters and taxa, and sets the ordering of characters.
 * Each command works in two stages: its Parm function takes the tokens one at a time and collects
 * members in tempSet through the set list reader, then its Do function marks the last item and
 * writes the result to excludedChars, excludedTaxa or ctype. The four flag commands share one
 * reader and one writer, driven by a constant record per command. The variable reading notes that
 * a list was begun, and the Do functions return 1 without it.
 */
#include "interpreter/exclusion.h"

#include "interpreter/char_sets.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_needed.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/tokenizer.h"

namespace {

// The Exclude, Include, Delete, Restore or Ctype command being read.
struct FlagListReading {
    int listBegun = 0;     // the list began in this command: tempSet is shared scratch
    int ctypeOrdering = 0; // 0 unordered, 1 ordered, 2 Dollo, 3 irreversible
    int ctypeListOpen = 0; // the ordering of this Ctype was accepted
};
HalfRead<FlagListReading> reading;

// One of the four commands that set or clear a flag per member.
struct FlagCommand {
    SetListRules rules;
    const char *noMatrixText;
    const char *startText;
    const char *alreadyText;
    // A reference to the pointer variable, not a copy of the pointer, so the command writes to the
    // array the variable points to when it runs, not when this record was built.
    int *&flags;
    int value; // what the command writes into the flags of its members
};

const FlagCommand excludeCommand = {
    {MEMBERS_CHARACTERS, 1, 1, 1, 0, 1, 0, "%s   Improperly formatted exclude set\n"},
    "%s   A matrix must be specified before you can exclude characters\n",
    "%s   Excluding character(s)\n",
    "%s   Some characters already excluded\n",
    excludedChars,
    1};
const FlagCommand includeCommand = {
    {MEMBERS_CHARACTERS, 1, 1, 1, 0, 1, 0, "%s   Improperly formatted include set\n"},
    "%s   A matrix must be specified before you can include characters\n",
    "%s   Including character(s)\n",
    "%s   Some characters already included\n",
    excludedChars,
    0};
const FlagCommand deleteCommand = {
    {MEMBERS_TAXA, 0, 1, 0, 1, 1, 0, "%s   Improperly formatted delete set\n"},
    "%s   A matrix must be specified before you can delete taxa\n",
    "%s   Excluding taxa\n",
    "%s   Some taxa already excluded\n",
    excludedTaxa,
    1};
const FlagCommand restoreCommand = {
    {MEMBERS_TAXA, 0, 1, 0, 1, 1, 0, "%s   Improperly formatted restore set\n"},
    "%s   A matrix must be specified before you can restore taxa\n",
    "%s   Restore taxa\n",
    "%s   Some taxa already included\n",
    excludedTaxa,
    0};

// Takes one token of an Exclude, Include, Delete or Restore list. Only the first token calls
// BeginSetList; without the listBegun test each token would start the list again.
int ReadFlagToken(const FlagCommand &command, const char *token) {
    if (RefuseWithoutMatrix(command.noMatrixText) == 1)
        return 1;
    if (reading.listBegun == 0) {
        reading.listBegun = 1;
        BeginSetList();
    }
    return ReadSetListItem(command.rules, 0, token);
}

// Writes the command's value into the flag of each member marked in tempSet. It returns 1 before
// any flag is changed if there is no matrix, no list was begun or the last item fails.
int ApplyFlags(const FlagCommand &command) {
    if (matrixDefined == 0 || reading.listBegun == 0)
        return 1;
    PrintMessage(command.startText, messageIndent);
    // The last item is still pending here, since no further token came to complete it; it must be
    // marked before tempSet is read.
    if (MarkPendingItem(0) == 1)
        return 1;
    int count = command.rules.members == MEMBERS_CHARACTERS ? nchar : ntax;
    int warned = 0;
    for (int i = 0; i < count; i++) {
        if (tempSet[i] != 1)
            continue;
        // A member that already has the value draws one warning per command and is not an error.
        // Excluding three characters with flags 0, 1, 1 warns at the second, stays silent at the
        // third and leaves 1, 1, 1.
        if (command.flags[i] == command.value && warned == 0) {
            PrintMessage(command.alreadyText, messageIndent);
            warned = 1;
        }
        command.flags[i] = command.value;
    }
    return 0;
}

const SetListRules ctypeRules = {MEMBERS_CHARACTERS, 1, 0, 0, 0, 1, 0, "%s   Improperly formatted ctype\n"};

// ORDER MATTERS: a prefix such as "o" selects the first word it fits.
struct Ordering {
    const char *word;
    int value;
};
const Ordering orderings[] = {{"Ordered", 1}, {"Unordered", 0}, {"Dollo", 2}, {"Irreversible", 3}};

// Returns -1 when no word fits. Zero is a real answer, Unordered, so callers must test the sign.
int FindOrdering(const char *token) {
    for (const Ordering &ordering : orderings)
        if (CompareNames(token, ordering.word) != 0)
            return ordering.value;
    return -1;
}

// Handles a name inside the Ctype list. Ordering words are tested first, so a name that
// FindOrdering accepts is refused and not looked up as a character.
int ReadCtypeName(const char *token) {
    if (FindOrdering(token) >= 0) {
        PrintMessage("%s   You cannot specify more than one ordering with a single use of ctype\n", messageIndent);
        return 1;
    }
    // Stricter than FindOrdering, which takes any nonzero result. Only a semicolon may follow, as
    // nothing is left to add.
    if (CompareNames(token, "All") == 1) {
        if (MarkPendingItem(0) == 1)
            return 1;
        MarkAllMembers(ctypeRules, 0);
        expectedTokens = TokenBit(TOK_SEMICOLON);
        return 0;
    }
    return ReadSetListItem(ctypeRules, 0, token);
}

// Data types whose states keep their order; the message is printed once
// per type and command.
struct FixedOrder {
    int type;
    const char *text;
};
const FixedOrder fixedOrders[] = {
    {DATA_DNA, "%s   Ctype not applied to DNA states which must be unordered\n"},
    {DATA_RNA, "%s   Ctype not applied to RNA states which must be unordered\n"},
    {DATA_PROTEIN, "%s   Ctype not applied to amino acid states which must be unordered\n"},
    {DATA_RESTRICTION, "%s   Ctype not applied to restriction site states which must be unordered\n"},
    {DATA_CONTINUOUS, "%s   Ctype not applied to continuous characters\n"},
};

// A null result means that the type accepts every ordering.
const FixedOrder *FixedOrderOf(int type) {
    for (const FixedOrder &fixed : fixedOrders)
        if (fixed.type == type)
            return &fixed;
    return nullptr;
}

} // namespace

int DoExcludeParm(const char *, const char *token) { return ReadFlagToken(excludeCommand, token); }
int DoIncludeParm(const char *, const char *token) { return ReadFlagToken(includeCommand, token); }
int DoDeleteParm(const char *, const char *token) { return ReadFlagToken(deleteCommand, token); }
int DoRestoreParm(const char *, const char *token) { return ReadFlagToken(restoreCommand, token); }
int DoExclude() { return ApplyFlags(excludeCommand); }
int DoInclude() { return ApplyFlags(includeCommand); }
int DoDelete() { return ApplyFlags(deleteCommand); }
int DoRestore() { return ApplyFlags(restoreCommand); }

// Reads the ordering, the colon and the list, choosing the step by expectedTokens. The equality
// tests need it to hold just the kind of the current token: with the name and number bits both
// set, a name would bypass ReadCtypeName.
int DoCtypeParm(const char *, const char *token) {
    if (RefuseWithoutMatrix("%s   A matrix must be specified before typesets can be defined\n") == 1)
        return 1;
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        // Closed until the ordering is accepted, so an unknown word leaves DoCtype nothing to
        // apply.
        reading.ctypeListOpen = 0;
        int ordering = FindOrdering(token);
        if (ordering < 0) {
            PrintMessage("%s   Do not understand delimiter \"%s\"\n", messageIndent, token);
            return 1;
        }
        reading.ctypeOrdering = ordering;
        BeginSetList();
        reading.ctypeListOpen = 1;
        PrintMessage("%s   Setting characters to %s\n", messageIndent, token);
        expectedTokens = TokenBit(TOK_COLON);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_COLON)) {
        expectedTokens = TokenBit(TOK_NAME) | TokenBit(TOK_NUMBER);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_NAME))
        return ReadCtypeName(token);
    return ReadSetListItem(ctypeRules, 0, token);
}

int DoCtype() {
    if (matrixDefined == 0 || reading.ctypeListOpen == 0)
        return 1;
    // Closed before the work, so a second call without a new list returns 1.
    reading.ctypeListOpen = 0;
    if (MarkPendingItem(0) == 1)
        return 1;
    // Indexed by data type, so no type in fixedOrders may have a value above DATA_CONTINUOUS.
    int warned[DATA_CONTINUOUS + 1] = {0};
    int applied = 0;
    for (int c = 0; c < nchar; c++) {
        if (tempSet[c] == 0)
            continue;
        const FixedOrder *fixed = FixedOrderOf(charType[c]);
        // Ordering 0 passes for every data type. With Ordered given for three DNA and two standard
        // characters, the DNA message appears once, the three keep their ctype and applied ends at
        // 2.
        if (reading.ctypeOrdering != 0 && fixed != nullptr) {
            if (warned[fixed->type] == 0)
                PrintMessage(fixed->text, messageIndent);
            warned[fixed->type] = 1;
            continue;
        }
        ctype[c] = reading.ctypeOrdering;
        applied++;
    }
    if (applied > 0)
        PrintMessage("%s   Ctype was applied to %d standard characters\n", messageIndent, applied);
    else
        PrintMessage("%s   No standard characters found to apply ctype to\n", messageIndent);
    return 0;
}
