/*
 * Edits and searches name lists in place, and marks the members of a set in tempSet. A name counts
 * only once its closing bar is written, so whatever follows the last bar is free space up to the
 * NUL that fixes the capacity. Names must therefore contain neither a blank nor a bar. Adding,
 * finding and copying share the same 1-based positions. setList keeps a pending range from one
 * token to the next, and MarkTempSetRange takes such a range as arguments.
 */
#include "interpreter/name_lists.h"

#include <cstring>

#include "interpreter/input_chars.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"

HalfRead<SetListReading> setList;

namespace {

// Both texts must have at least length characters; the caller compares the lengths first. The
// casts keep bytes above 127 from becoming negative.
int SameNameIgnoringCase(const char *a, const char *b, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (ToLowerChar(static_cast<unsigned char>(a[i])) != ToLowerChar(static_cast<unsigned char>(b[i])))
            return 0;
    return 1;
}

} // namespace

int AddNameToList(const char *name, char *list, int *count) {
    if (std::strlen(name) > static_cast<size_t>(MAX_LIST_NAME_LENGTH)) {
        PrintMessage("%s   The name \"%s\" is too long: at most %d characters are allowed\n", messageIndent, name,
                     MAX_LIST_NAME_LENGTH);
        return 1;
    }
    // Finds the place just after the last bar. In "Default|Genes|" followed by blanks, bars ends
    // at 2 and pos at 14, so the new name becomes number 3.
    int bars = 0;
    int pos = 0;
    for (int i = 0; list[i] != '\0'; i++) {
        if (list[i] == '|') {
            bars++;
            pos = i + 1;
        }
    }
    const char *next = name;
    // Room is tested before the end of the name, so leaving the loop guarantees a place for the
    // bar as well. When room runs out, the letters already copied have no bar and *count is
    // unchanged, so the list gains no entry.
    for (;;) {
        if (list[pos] == '\0') {
            if (next == name)
                PrintMessage("%s   String is too full (1 %d)\n", messageIndent, pos);
            else
                PrintMessage("%s   String is too full (2 %d)\n", messageIndent, pos);
            return 1;
        }
        if (*next == '\0')
            break;
        list[pos++] = *next++;
    }
    list[pos] = '|';
    *count = bars + 1;
    return 0;
}

int FindNameInList(const char *name, const char *list, int *index) {
    size_t nameLength = std::strlen(name);
    int entry = 0;
    const char *start = list;
    // Entries of any length are passed over whole, so none hides the rest.
    while (*start != '\0' && *start != ' ') {
        const char *end = start;
        while (*end != '|' && *end != '\0' && *end != ' ')
            end++;
        // Text without a closing bar is what RemoveLastName or a failed add leaves behind, and it
        // ends the search. *index is not written when the name is not found.
        if (*end != '|')
            return 1;
        entry++;
        if (static_cast<size_t>(end - start) == nameLength && SameNameIgnoringCase(start, name, nameLength)) {
            *index = entry;
            return 0;
        }
        start = end + 1;
    }
    return 1;
}

int CopyNthName(const char *list, char *dest, int n) {
    const char *start = list;
    // Stops just after bar number n - 1: in "A|Bc|" with n = 2, start ends on the B.
    for (int k = 1; k < n && *start != '\0'; start++)
        if (*start == '|')
            k++;
    if (n < 1 || *start == '\0' || *start == ' ' || *start == '|') {
        PrintMessage("%s   Could not find name in string\n", messageIndent);
        return 1;
    }
    size_t length = 0;
    while (start[length] != '|' && start[length] != '\0' && start[length] != ' ')
        length++;
    // A blank before the bar means the entry was taken back, so it is reported as not found.
    if (start[length] == ' ') {
        PrintMessage("%s   Could not find name in string\n", messageIndent);
        return 1;
    }
    // The longest accepted length is NAME_COPY_SIZE - 1, which leaves room for the NUL in dest.
    if (start[length] == '\0' || length >= static_cast<size_t>(NAME_COPY_SIZE)) {
        PrintMessage("%s   String is too full\n", messageIndent);
        return 1;
    }
    std::memcpy(dest, start, length);
    dest[length] = '\0';
    return 0;
}

// Only the closing bar is blanked and the letters stay: "A|Bc|" becomes "A|Bc ". AddNameToList
// then sees "A|" as the last closed entry and writes from there.
int RemoveLastName(char *list) {
    if (list[0] == '\0') {
        PrintMessage("%s   Could not find name to remove\n", messageIndent);
        return 1;
    }
    char *lastBar = nullptr;
    for (char *p = list; *p != '\0'; p++)
        if (*p == '|')
            lastBar = p;
    if (lastBar == nullptr)
        list[0] = ' ';
    else
        *lastBar = ' ';
    return 0;
}

int MarkTempSetRange(int from, int to, int step, int id) {
    // An absent end is accepted only without a step and then means the single member from. An id
    // of at most 30 keeps 1 << id within a positive int.
    if (from < 0 || (to < 0 && step >= 0) || id < 0 || id > 30)
        return 1;
    int size = ntax > nchar ? ntax : nchar;
    int last = to < 0 ? from : to;
    if (from >= size || last >= size) {
        PrintMessage("%s   Character number %d is out of range (should be between %d and %d)\n", messageIndent,
                     (from >= size ? from : last) + 1, 1, size);
        return 1;
    }
    int mark = 1 << id;
    // A step below 2 cannot come from the grammar; read it as a plain range.
    int stride = step >= 2 ? step : 1;
    // The end need not be hit: from 2 to 9 with step 3 marks 2, 5 and 8, which the user knows as
    // characters 3, 6 and 9.
    for (int c = from; c <= last; c += stride) {
        // A mark with any id counts as a duplicate, not just the same one. Members marked before
        // the duplicate was met stay marked in tempSet.
        if (tempSet[c] != 0) {
            PrintMessage("%s   Character %d defined more than once\n", messageIndent, c + 1);
            return 1;
        }
        tempSet[c] = mark;
    }
    return 0;
}

// The absent value is -1 because 0 is a real member, the first. pendingSetName is left alone, so
// the name outlives the items of its list.
void ClearRangeState() {
    setList.rangeFrom = -1;
    setList.rangeTo = -1;
    setList.rangeStep = -1;
    setList.dashPending = 0;
    setList.stepPending = 0;
}
