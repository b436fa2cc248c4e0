/*
 * Reads the Constraint and Calibrate commands token by token. On entry expectedTokens holds the
 * kind of the token just read, and each step replaces it with the kinds allowed next. What must
 * survive between tokens is kept in reading and in the shared set list. A constraint is written to
 * the slot at constraintCount and becomes real only when DoConstraint has checked its taxa and
 * raised the count, whereas an age is stored as soon as its number is read.
 */
#include "interpreter/constraints.h"

#include <cmath>
#include <cstring>

#include "interpreter/char_sets.h"
#include "interpreter/data_block.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_needed.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/tokenizer.h"
#include "interpreter/number_tokens.h"

namespace {

const SetListRules constraintRules = {MEMBERS_TAXA, 1, 0, 0, 1, 1, 0, "%s   Improperly formatted constraint\n"};

// The Constraint or Calibrate command being read.
struct ConstraintReading {
    int nameSeen = 0;             // the name of this Constraint was accepted
    int weightExpected = 0;       // the weight of the constraint comes next
    int expMode = 0;              // between "exp(" and ")" of the weight
    int negativePending = 0;      // a "-" came before the weight
    int calibrateTaxon = -1;      // Calibrate: the taxon (0-based) named last,
    int calibrateConstraint = -1; // or the constraint (0-based)
};
HalfRead<ConstraintReading> reading;

// Stores the weight as a natural logarithm. A plain 0.5 becomes about -0.693, while exp(-2) is
// already a logarithm and is stored as -2. The slot at constraintCount is not yet counted, so an
// abandoned command leaves a value that the next one overwrites.
int ReadWeightNumber(const char *token) {
    double value = 0.0;
    if (ParseRealNumber(token, &value) != 0) {
        PrintMessage("%s   Invalid constraint weight \"%s\"\n", messageIndent, token);
        return 1;
    }
    if (reading.expMode == 0 && value < 0.0) {
        PrintMessage("%s   The probability of a clade cannot be less than zero\n", messageIndent);
        return 1;
    }
    if (reading.negativePending == 1)
        value = -value;
    if (reading.expMode == 1) {
        constraintLnPrior[constraintCount] = value;
        expectedTokens = TokenBit(TOK_RPAREN);
    } else {
        // The logarithm of 0 is minus infinity, so a finite, very low weight stands in for it.
        constraintLnPrior[constraintCount] = value == 0.0 ? IMPOSSIBLE_LN_PRIOR : std::log(value);
        expectedTokens = TokenBit(TOK_EQUALS);
    }
    reading.weightExpected = 0;
    return 0;
}

int ReadConstraintName(const char *token) {
    // Cleared before the check, so that a refused name makes DoConstraint fail too.
    reading.nameSeen = 0;
    if (CheckNewSetName(token, constraintNames, constraintCount, "Constraint", "constraints") == 1)
        return 1;
    std::strcpy(setList.pendingSetName, token);
    BeginSetList();
    PrintMessage("%s   Defining constraint called %s\n", messageIndent, token);
    reading.expMode = 0;
    reading.negativePending = 0;
    reading.weightExpected = 1;
    reading.nameSeen = 1;
    // A name here can only be "exp"; a number is a plain probability. A dash is not allowed until
    // the parenthesis is open.
    expectedTokens = TokenBit(TOK_NAME) | TokenBit(TOK_NUMBER);
    return 0;
}

// Undoes the AddNameToList of DoConstraint. Without it the name list would be one longer than
// constraintCount and later names would miss their slots. Returns 1 so that callers can return it
// directly.
int RefuseConstraint() {
    RemoveLastName(constraintNames);
    return 1;
}

} // namespace

// For the weight exp(-2) the steps are the name, "exp", "(", "-", "2", ")" and "=", after which
// each token is a member of the taxon list.
int DoConstraintParm(const char *, const char *token) {
    if (RefuseWithoutMatrix("%s   A matrix must be specified before constraints can be defined\n") == 1)
        return 1;
    if (expectedTokens == TokenBit(TOK_PARAMETER))
        return ReadConstraintName(token);
    // This test and the one for "=" must precede the weightExpected test: the weight has been read
    // by then, and both tokens would otherwise go to the list reader.
    if (expectedTokens == TokenBit(TOK_RPAREN)) {
        reading.expMode = 0;
        reading.negativePending = 0;
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NAME) | TokenBit(TOK_NUMBER);
        return 0;
    }
    if (reading.weightExpected == 0)
        return ReadSetListItem(constraintRules, constraintCount, token);
    if (expectedTokens == TokenBit(TOK_NAME)) {
        if (CompareNames(token, "Exp") == 0) {
            PrintMessage("%s   Do not understand %s\n", messageIndent, token);
            return 1;
        }
        reading.expMode = 1;
        expectedTokens = TokenBit(TOK_LPAREN);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_LPAREN)) {
        reading.negativePending = 0;
        expectedTokens = TokenBit(TOK_NUMBER) | TokenBit(TOK_DASH);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_DASH)) {
        reading.negativePending = 1;
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_NUMBER))
        return ReadWeightNumber(token);
    return 1;
}

int DoConstraint() {
    if (matrixDefined == 0 || reading.nameSeen == 0)
        return 1;
    // One accepted name serves one definition; finishing again without a new name fails.
    reading.nameSeen = 0;
    int position = 0;
    if (AddNameToList(setList.pendingSetName, constraintNames, &position) == 1) {
        PrintMessage("%s   Problem adding constraint %s to list\n", messageIndent, setList.pendingSetName);
        return 1;
    }
    // Positions count from 1, so the new name must land at constraintCount + 1 to match slot
    // constraintCount of the weights.
    if (position != constraintCount + 1) {
        PrintMessage("%s   Problem adding constraint %s to list\n", messageIndent, setList.pendingSetName);
        return RefuseConstraint();
    }
    // The last item of the list is still pending and has to be marked before the taxa are counted.
    if (MarkPendingItem(constraintCount) == 1)
        return RefuseConstraint();
    int marked = 0;
    for (int t = 0; t < ntax; t++)
        marked += tempSet[t] != 0 ? 1 : 0;
    if (marked == ntax) {
        PrintMessage("%s   This constraint includes all taxa and will not be defined\n", messageIndent);
        return RefuseConstraint();
    }
    if (marked == 0) {
        PrintMessage("%s   This constraint does not include any taxa and will not be defined\n", messageIndent);
        return RefuseConstraint();
    }
    // Every unrooted tree separates a single taxon from the rest. With 10 taxa, a group of 1 or 9
    // therefore excludes no tree.
    if (marked == 1 || marked == ntax - 1)
        PrintMessage("%s   This is a trivial constraint for unrooted trees\n", messageIndent);
    // Or-ing keeps the bits that earlier constraints set for the same taxon.
    for (int t = 0; t < ntax; t++)
        constraints[t] |= tempSet[t];
    constraintCount++;
    return 0;
}

int DoCalibrateParm(const char *, const char *token) {
    if (RefuseWithoutMatrix("%s   A matrix must be specified before you can calibrate nodes\n") == 1)
        return 1;
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        int constraint = 0;
        int taxon = 0;
        // Both lists are searched, because a name found in both would leave it unclear which age
        // to set.
        int isConstraint = FindNameInList(token, constraintNames, &constraint) == 0 ? 1 : 0;
        int isTaxon = FindNameInList(token, taxaNames, &taxon) == 0 ? 1 : 0;
        if (isConstraint == 1 && isTaxon == 1) {
            PrintMessage("%s   Both a taxon and a constraint named %s -- please rename one\n", messageIndent, token);
            return 1;
        }
        if (isConstraint == 0 && isTaxon == 0) {
            PrintMessage("%s   No taxon or constraint named %s found\n", messageIndent, token);
            return 1;
        }
        if (isConstraint == 1 && constraint > MAX_SETS)
            return 1;
        // The lists count from 1 and the age arrays from 0, so the third taxon gives 2. One of the
        // two fields is -1, which later selects the array.
        reading.calibrateConstraint = isConstraint == 1 ? constraint - 1 : -1;
        reading.calibrateTaxon = isTaxon == 1 ? taxon - 1 : -1;
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_NUMBER)) {
        double age = 0.0;
        if (ParseRealNumber(token, &age) != 0) {
            PrintMessage("%s   Invalid age \"%s\"\n", messageIndent, token);
            return 1;
        }
        // Zero and negative ages all become the single value -1.
        if (age <= 0.0)
            age = -1.0;
        if (reading.calibrateConstraint >= 0)
            constraintAges[reading.calibrateConstraint] = age;
        else if (reading.calibrateTaxon >= 0)
            taxaAges[reading.calibrateTaxon] = age;
        else
            return 1;
        // A further name may follow, so one command can date several nodes.
        expectedTokens = TokenBit(TOK_SEMICOLON) | TokenBit(TOK_PARAMETER);
        return 0;
    }
    return 1;
}

// The ages are already stored when this runs, so it only checks for a matrix and reports.
int DoCalibrate() {
    if (matrixDefined == 0)
        return 1;
    PrintMessage("%s   Calibrating (dating) nodes\n", messageIndent);
    return 0;
}
