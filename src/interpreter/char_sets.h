// Charset and Taxset, and the list reader that every set command shares:
// member numbers, ranges, steps, keywords and names, marked in tempSet.
#pragma once

enum SetMembers { MEMBERS_CHARACTERS, MEMBERS_TAXA };

// What the list of one command admits.
struct SetListRules {
    SetMembers members;
    int steps;            // a backslash and a step may follow a range
    int allKeyword;       // "All", matched as a prefix either way
    int missambigKeyword; // "Missambig", likewise
    int taxonNames;       // a taxon name marks that taxon
    int setNames;         // character set names, or taxon set names for taxa
    int commas;           // "," may follow a number or a name
    const char *malformedText;
};

// Clears tempSet and the grammar state: a list begins.
void BeginSetList();

// One token of a list, whose kind the parser has left alone in
// expectedTokens: a number, "-", a backslash or a name. Members are marked
// with 2^id; the mask is set for the next token. Returns 0 or 1.
int ReadSetListItem(const SetListRules &rules, int id, const char *token);

// A member number, "-" or backslash (when rules.steps) of a list: a number
// out of range is refused, else it closes the pending "-" or step, or marks
// the pending item with 2^id and becomes the next; maskAfterNumber is
// expected after it. Any other token is malformed. Returns 0 or 1.
int ReadRangeToken(const SetListRules &rules, int id, const char *token, int maskAfterNumber);

// Marks the pending item with 2^id, if there is one, and clears it.
int MarkPendingItem(int id);

// Marks every member of the list's kind with 2^id, as "All" does.
void MarkAllMembers(const SetListRules &rules, int id);

// Masks after a number and after a name of the list.
int SetListMaskAfterNumber(const SetListRules &rules);
int SetListMaskAfterName(const SetListRules &rules);

// Tests the name of a new set, partition or constraint: a word of the
// tokenizer's characters, short enough to be found again, not yet in list,
// and fewer than MAX_SETS of its kind. kind is "Charset", "Taxset", ...;
// kinds is "charsets", "taxsets", ... Prints why and returns 1 when refused.
int CheckNewSetName(const char *name, const char *list, int count, const char *kind, const char *kinds);

// 1 when the text is empty or made only of digits and ".".
int IsNumberText(const char *text);

int DoCharset();
int DoCharsetParm(const char *parmName, const char *token);
int DoTaxset();
int DoTaxsetParm(const char *parmName, const char *token);
