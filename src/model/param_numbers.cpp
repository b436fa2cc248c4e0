#include "model/param_numbers.h"

#include "model/division_list.h"
#include "model/model_sameness.h"

int paramNumbers[NUM_PARAM_KINDS][MAX_DIVISIONS];

namespace {

// Numbers of one kind over the divisions that share or not, pair by pair;
// next is the last number handed out, running on across the kinds.
void NumberKind(int kind, int divisions, int *numbers, int *next) {
    for (int d = 0; d < divisions; d++)
        numbers[d] = 0;
    for (int i = 0; i < divisions - 1; i++) {
        for (int j = i + 1; j < divisions; j++) {
            int applies1 = 0;
            int applies2 = 0;
            int same = IsModelSame(kind, i, j, &applies1, &applies2);
            if (same == 1 && linkTable[kind][i] == linkTable[kind][j]) {
                if (numbers[i] == 0)
                    numbers[i] = ++*next;
                numbers[j] = numbers[i]; // a later pair overrides an earlier one
                continue;
            }
            if (applies1 == 0)
                numbers[i] = -1;
            if (applies2 == 0)
                numbers[j] = -1;
            if (applies1 == 1 && numbers[i] == 0)
                numbers[i] = ++*next;
            if (applies2 == 1 && numbers[j] == 0)
                numbers[j] = ++*next;
        }
    }
}

// A rate multiplier that serves one division only is left to the fixed
// multiplier of the run.
void DropLoneRateMultipliers(int divisions) {
    int *row = paramNumbers[PARAM_RATEMULTIPLIER];
    for (int i = 0; i < divisions; i++) {
        int users = 0;
        for (int j = 0; j < divisions; j++)
            if (row[j] == row[i])
                users++;
        if (users == 1)
            row[i] = -1;
    }
}

// Numbers 1 to N without gaps, in the order of their first appearance.
void Renumber(int divisions) {
    int next = 0;
    for (auto &row : paramNumbers) {
        int seen[MAX_DIVISIONS] = {};
        for (int i = 0; i < divisions; i++) {
            int number = row[i];
            if (seen[i] == 1 || number <= 0)
                continue;
            ++next;
            for (int j = i; j < divisions; j++) {
                if (seen[j] == 0 && row[j] == number) {
                    row[j] = next;
                    seen[j] = 1;
                }
            }
        }
    }
}

} // namespace

int AssignParamNumbers() {
    int divisions = ActiveDivisionBound();

    for (auto &row : paramNumbers)
        for (int &number : row)
            number = -1;

    int next = 0;
    if (divisions == 1) {
        for (int k = 0; k < NUM_PARAM_KINDS; k++) {
            int applies1 = 0;
            int applies2 = 0;
            IsModelSame(k, 0, 0, &applies1, &applies2);
            paramNumbers[k][0] = applies1 == 1 ? ++next : -1;
        }
    } else if (divisions >= 2) {
        for (int k = 0; k < NUM_PARAM_KINDS; k++)
            NumberKind(k, divisions, paramNumbers[k], &next);
    }
    DropLoneRateMultipliers(divisions);
    Renumber(divisions);
    return 0;
}
