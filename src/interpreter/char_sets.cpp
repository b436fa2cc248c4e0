/*
 * Turns the tokens of a member list into marks in tempSet, and builds the Charset and Taxset
 * commands on that. expectedTokens carries the control: on entry it holds the kind of the current
 * token, and after success the kinds allowed next. A number is not marked at once but kept pending
 * in setList, because a dash or a step may still extend it; the next number or name, or the end of
 * the command, marks it. FinishSet then merges tempSet into the bits of the new set.
 */
#include "interpreter/char_sets.h"

#include <cstring>

#include "interpreter/interpreter.h"
#include "interpreter/matrix_needed.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/tokenizer.h"
#include "interpreter/number_tokens.h"

namespace {

int IsCharacters(const SetListRules &rules) { return rules.members == MEMBERS_CHARACTERS ? 1 : 0; }

int MemberCount(const SetListRules &rules) { return IsCharacters(rules) ? nchar : ntax; }

int Malformed(const SetListRules &rules) {
    PrintMessage(rules.malformedText, messageIndent);
    return 1;
}

int ReadListNumber(const SetListRules &rules, int id, const char *token, int maskAfterNumber) {
    int characters = IsCharacters(rules);
    int count = MemberCount(rules);
    int n = 0;
    if (characters && std::strcmp(token, ".") == 0) {
        n = nchar;
    } else if (!characters && token[0] == '.') {
        // Taxa have no "last" shorthand: a token without leading digits is
        // taxon 0, refused as out of range.
        n = 0;
    } else if (ParseWholeNumber(token, &n) != 0) {
        PrintMessage(characters ? "%s   Invalid character number \"%s\"\n" : "%s   Invalid taxon number \"%s\"\n",
                     messageIndent, token);
        return 1;
    }
    // A step passes through this test as well, so one larger than the member count is refused here
    // as out of range.
    if (n < 1 || n > count) {
        PrintMessage(characters ? "%s   Character number %d is out of range (should be between %d and %d)\n"
                                : "%s   Taxon number %d is out of range (should be between %d and %d)\n",
                     messageIndent, n, 1, count);
        return 1;
    }
    SetListReading &list = setList;
    if (list.dashPending == 1) {
        // Only a single pending member can open a range.
        if (list.rangeFrom < 0 || list.rangeTo >= 0)
            return Malformed(rules);
        list.rangeTo = n - 1;
        list.dashPending = 0;
    } else if (list.stepPending == 1) {
        // A step needs a complete ascending range that has no step yet, and must be at least 2.
        if (list.rangeFrom < 0 || list.rangeTo < 0 || list.rangeFrom >= list.rangeTo || list.rangeStep >= 0 || n < 2)
            return Malformed(rules);
        list.rangeStep = n;
        list.stepPending = 0;
    } else {
        // The item before this number is complete now and has to be marked before its range is
        // overwritten.
        if (MarkPendingItem(id) == 1)
            return 1;
        list.rangeFrom = n - 1;
        list.rangeTo = -1;
        list.rangeStep = -1;
    }
    expectedTokens = maskAfterNumber;
    return 0;
}

void MarkBitMembers(const int *bits, int bit, int count, int mark) {
    for (int i = 0; i < count; i++)
        if ((bits[i] & bit) != 0)
            tempSet[i] = mark;
}

// Names mark without the test for members marked twice: a later name
// overwrites earlier marks.
int ReadListName(const SetListRules &rules, int id, const char *token) {
    if (MarkPendingItem(id) == 1)
        return 1;
    int mark = 1 << id;
    // FindNameInList gives positions from 1, so the third name belongs to element 2 of a member
    // array or to bit 2 of a set array.
    int index = 0;
    // An exact taxon name wins over a keyword: a taxon called "A" is not "All".
    if (rules.taxonNames && FindNameInList(token, taxaNames, &index) == 0) {
        tempSet[index - 1] = mark;
    } else if (rules.allKeyword && CompareNames(token, "All") != 0) {
        MarkAllMembers(rules, id);
    } else if (rules.missambigKeyword && CompareNames(token, "Missambig") != 0) {
        for (int c = 0; c < nchar; c++)
            if (missambigChars[c] == 1)
                tempSet[c] = mark;
    } else if (rules.setNames && IsCharacters(rules)) {
        // Keywords were tried first, so a set whose name matches an admitted keyword is read as
        // that keyword.
        if (charsetCount == 0 || FindNameInList(token, charSetNames, &index) == 1) {
            PrintMessage("%s   Could not find a character set called %s\n", messageIndent, token);
            return 1;
        }
        MarkBitMembers(charSet, 1 << (index - 1), nchar, mark);
    } else if (rules.setNames) {
        if (taxsetCount == 0 || FindNameInList(token, taxaSetNames, &index) == 1) {
            PrintMessage("%s   Could not find a taxset called %s\n", messageIndent, token);
            return 1;
        }
        MarkBitMembers(taxaSet, 1 << (index - 1), ntax, mark);
    } else {
        return Malformed(rules);
    }
    expectedTokens = SetListMaskAfterName(rules);
    return 0;
}

int IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// The Charset or Taxset command being read.
struct SetNameReading {
    int nameSeen = 0; // its name was accepted
};
HalfRead<SetNameReading> reading;

// By position, the flags admit steps and set names for both commands and taxon names for Taxset
// alone; neither takes "All", "Missambig" or commas.
const SetListRules charsetRules = {MEMBERS_CHARACTERS, 1, 0, 0, 0, 1, 0, "%s   Improperly formatted charset\n"};
const SetListRules taxsetRules = {MEMBERS_TAXA, 1, 0, 0, 1, 1, 0, "%s   Improperly formatted taxset\n"};

// names, bits and count refer to the globals themselves, so a row follows a reallocated array and
// FinishSet can raise the count through it.
struct SetKind {
    const char *word;         // "charset" or "taxset"
    const char *kind;         // for CheckNewSetName
    const char *kinds;
    const char *noMatrixText;
    const SetListRules &rules;
    char *&names;
    int *&bits;
    int &count;
};

const SetKind charsetKind = {"charset", "Charset", "charsets",
                             "%s   A matrix must be specified before charsets can be defined\n",
                             charsetRules, charSetNames, charSet, charsetCount};
const SetKind taxsetKind = {"taxset", "Taxset", "taxsets",
                            "%s   A matrix must be specified before taxsets can be defined\n",
                            taxsetRules, taxaSetNames, taxaSet, taxsetCount};

int ReadSetToken(const SetKind &set, const char *token) {
    if (RefuseWithoutMatrix(set.noMatrixText) == 1)
        return 1;
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        // Only charsets are tested: a taxset called "12" is not refused here.
        if (&set == &charsetKind && IsNumberText(token)) {
            PrintMessage("%s   Charset name may not be a number\n", messageIndent);
            return 1;
        }
        if (CheckNewSetName(token, set.names, set.count, set.kind, set.kinds) == 1)
            return 1;
        // The name is added to the list only in FinishSet, so it is kept until then;
        // CheckNewSetName has already bounded its length.
        std::strcpy(setList.pendingSetName, token);
        BeginSetList();
        reading.nameSeen = 1;
        PrintMessage("%s   Defining %s called %s\n", messageIndent, set.word, token);
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NAME) | TokenBit(TOK_NUMBER);
        return 0;
    }
    // The current count serves as the id of the new set: with two sets defined, the third marks
    // its members with 1 << 2, which is 4.
    return ReadSetListItem(set.rules, set.count, token);
}

int FinishSet(const SetKind &set) {
    // Only a list that began with an accepted name may be committed.
    if (matrixDefined == 0 || reading.nameSeen == 0)
        return 1;
    // Cleared before the steps that can fail, so that the same reading cannot be committed a
    // second time.
    reading.nameSeen = 0;
    int position = 0;
    if (AddNameToList(setList.pendingSetName, set.names, &position) == 1) {
        PrintMessage("%s   Problem adding %s %s to list\n", messageIndent, set.word, setList.pendingSetName);
        return 1;
    }
    // Name n must belong to bit n - 1. With two sets defined the new name has to land at position
    // 3; anything else would shift the names against the bits.
    if (position != set.count + 1) {
        PrintMessage("%s   Problem adding %s %s to list\n", messageIndent, set.word, setList.pendingSetName);
        RemoveLastName(set.names);
        return 1;
    }
    // The last number or range of the list is still pending, as no later item has marked it. If
    // that fails the name goes again, which keeps the name list in step with the count.
    if (MarkPendingItem(set.count) == 1) {
        RemoveLastName(set.names);
        return 1;
    }
    int size = set.rules.members == MEMBERS_CHARACTERS ? nchar : ntax;
    // Or-ing keeps the bits that a member already has from other sets.
    for (int i = 0; i < size; i++)
        if (tempSet[i] != 0)
            set.bits[i] |= tempSet[i];
    set.count++;
    return 0;
}

} // namespace

void BeginSetList() {
    // tempSet serves taxa and characters alike, so the longer of the two lengths is cleared.
    int size = ntax > nchar ? ntax : nchar;
    for (int i = 0; i < size; i++)
        tempSet[i] = 0;
    ClearRangeState();
}

int ReadSetListItem(const SetListRules &rules, int id, const char *token) {
    if (expectedTokens == TokenBit(TOK_NAME))
        return ReadListName(rules, id, token);
    return ReadRangeToken(rules, id, token, SetListMaskAfterNumber(rules));
}

int ReadRangeToken(const SetListRules &rules, int id, const char *token, int maskAfterNumber) {
    if (expectedTokens == TokenBit(TOK_NUMBER))
        return ReadListNumber(rules, id, token, maskAfterNumber);
    // A dash or backslash only raises a flag; whether a range can be opened or stepped here is
    // judged in ReadListNumber when the number arrives.
    if (expectedTokens == TokenBit(TOK_DASH)) {
        setList.dashPending = 1;
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_BACKSLASH) && rules.steps) {
        setList.stepPending = 1;
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    return Malformed(rules);
}

// A negative rangeFrom means that nothing is pending, which counts as success. The range state is
// cleared even when marking fails, so a bad range is not tried again.
int MarkPendingItem(int id) {
    if (setList.rangeFrom < 0) {
        ClearRangeState();
        return 0;
    }
    int result = MarkTempSetRange(setList.rangeFrom, setList.rangeTo, setList.rangeStep, id);
    ClearRangeState();
    return result;
}

void MarkAllMembers(const SetListRules &rules, int id) {
    int count = MemberCount(rules);
    // Assigns rather than adds, so marks made earlier in the list under another id are lost.
    for (int i = 0; i < count; i++)
        tempSet[i] = 1 << id;
}

int SetListMaskAfterNumber(const SetListRules &rules) {
    int mask = TokenBit(TOK_NAME) | TokenBit(TOK_NUMBER) | TokenBit(TOK_SEMICOLON) | TokenBit(TOK_DASH);
    if (rules.steps)
        mask |= TokenBit(TOK_BACKSLASH);
    if (rules.commas)
        mask |= TokenBit(TOK_COMMA);
    return mask;
}

int SetListMaskAfterName(const SetListRules &rules) {
    // Neither a dash nor a backslash may follow a name, since ranges are built from numbers only.
    int mask = TokenBit(TOK_NAME) | TokenBit(TOK_NUMBER) | TokenBit(TOK_SEMICOLON);
    if (rules.commas)
        mask |= TokenBit(TOK_COMMA);
    return mask;
}

int CheckNewSetName(const char *name, const char *list, int count, const char *kind, const char *kinds) {
    for (const char *p = name; *p != '\0'; p++) {
        // A '|' or any other symbol would break the name list apart.
        if (!IsWordChar(*p)) {
            PrintMessage("%s   %s name may hold only letters, digits, \"_\" and \".\"\n", messageIndent, kind);
            return 1;
        }
    }
    // Longer names could never be found in the lists again.
    if (std::strlen(name) > static_cast<size_t>(MAX_LIST_NAME_LENGTH)) {
        PrintMessage("%s   %s name is too long\n", messageIndent, kind);
        return 1;
    }
    int index = 0;
    if (FindNameInList(name, list, &index) == 0) {
        PrintMessage("%s   %s name has been used previously\n", messageIndent, kind);
        return 1;
    }
    // For charsets and taxsets count becomes the id of the new set, so this limit also bounds the
    // shift 1 << id.
    if (count >= MAX_SETS) {
        PrintMessage("%s   You cannot define more than %d %s\n", messageIndent, MAX_SETS, kinds);
        return 1;
    }
    return 0;
}

// "1.5" and "..." count as numbers, "-5" and "1e3" do not.
int IsNumberText(const char *text) {
    for (const char *p = text; *p != '\0'; p++)
        if ((*p < '0' || *p > '9') && *p != '.')
            return 0;
    return 1;
}

// The parameter name is ignored, as the state in expectedTokens alone decides how a token is read.
int DoCharsetParm(const char *, const char *token) { return ReadSetToken(charsetKind, token); }
int DoTaxsetParm(const char *, const char *token) { return ReadSetToken(taxsetKind, token); }
int DoCharset() { return FinishSet(charsetKind); }
int DoTaxset() { return FinishSet(taxsetKind); }
