// Name lists (blank-filled texts of names each closed by '|', ending in one
// NUL) and the state of the set grammar shared by every set command.
#pragma once
#include "interpreter/parser_state.h"

// Longest name a list takes; longer ones are refused when added, so every
// entry can be found and copied into a NAME_COPY_SIZE destination.
constexpr int MAX_LIST_NAME_LENGTH = 97;
constexpr int NAME_COPY_SIZE = 100;
constexpr int PENDING_SET_NAME_SIZE = 100;

// The set list being read, shared by every set command.
struct SetListReading {
    int rangeFrom = -1;   // 0-based first member of the pending item, -1 none
    int rangeTo = -1;     // 0-based last member, -1 none
    int rangeStep = -1;   // step of the pending range, -1 none
    int dashPending = 0;  // a "-" was read
    int stepPending = 0;  // a backslash was read
    char pendingSetName[PENDING_SET_NAME_SIZE] = "";
};
extern HalfRead<SetListReading> setList;

// Appends name to the list; *count becomes its 1-based position. Returns 0,
// or 1 with a message when the name is too long or the list too full.
int AddNameToList(const char *name, char *list, int *count);
// Case-insensitive whole-name lookup; *index is 1-based. 0 found, 1 not.
int FindNameInList(const char *name, const char *list, int *index);
// Copies the n-th name (1-based) into dest (NAME_COPY_SIZE bytes).
int CopyNthName(const char *list, char *dest, int n);
// Takes back the last name: the next add overwrites it.
int RemoveLastName(char *list);
// Marks the pending item from..to (0-based, with step) in tempSet with
// 2^id. Returns 0, or 1 when a member is already marked or from is absent.
int MarkTempSetRange(int from, int to, int step, int id);
// Clears the pending item and the dash and step flags.
void ClearRangeState();
