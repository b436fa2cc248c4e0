/*
 * Handles the parameters of the Set and Report commands one token at a time, with expectedTokens
 * as the state carried from call to call. The parameter name makes an equals sign the next
 * expected token, the equals sign makes a value expected, and the value is then checked, stored
 * and followed by AFTER_VALUE. Set either switches a yes/no flag or puts another partition in
 * force, which also resets the division models and the link table. Report copies its value into a
 * text field of reportSettings. A return of 1 refuses the token.
 */
#include "interpreter/set_report.h"

#include <cstring>

#include "interpreter/char_sets.h"
#include "interpreter/grammar.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_needed.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/text_field.h"
#include "interpreter/tokenizer.h"
#include "model/division_model.h"
#include "model/link_table.h"
#include "interpreter/number_tokens.h"

namespace {

// Any parmName other than "Autoclose" is handled as nowarnings, so a further yes/no parameter
// needs its own case here as well as in the messages.
int SetYesNoFlag(const char *parmName, const char *token) {
    int autoclose = std::strcmp(parmName, "Autoclose") == 0;
    char value[MATCHED_VALUE_SIZE];
    if (MatchArgument(token, value) == 1) {
        PrintMessage(autoclose ? "%s   Invalid argument for autoclose\n" : "%s   Invalid argument for nowarnings\n",
                     messageIndent);
        return 1;
    }
    // An accepted value other than exactly "Yes" counts as no.
    int yes = std::strcmp(value, "Yes") == 0 ? 1 : 0;
    (autoclose ? autocloseFlag : nowarningsFlag) = yes;
    if (autoclose)
        PrintMessage(yes ? "%s   Setting autoclose to yes\n" : "%s   Setting autoclose to no\n", messageIndent);
    else
        PrintMessage(yes ? "%s   Setting nowarnings to yes\n" : "%s   Setting nowarnings to no\n", messageIndent);
    expectedTokens = AFTER_VALUE;
    return 0;
}

// Puts partition number (1-based), shown as name, in force: the models of
// all divisions go back to their defaults and every parameter is relinked.
int UsePartition(int number, const char *name) {
    ResetDivisionModels();
    curPartition = number;
    // curPartition counts from 1 but the argument here counts from 0: partition 3 is passed as 2.
    numActiveDivisions = SetDivisionDataTypes(curPartition - 1);
    if (numActiveDivisions == 1)
        PrintMessage("%s   Setting %s as the partition (does not divide up characters).\n", messageIndent, name);
    else
        PrintMessage("%s   Setting %s as the partition, dividing characters into %d parts.\n", messageIndent, name,
                     numActiveDivisions);
    PrintMessage("%s   Resetting model values to defaults\n", messageIndent);
    PrintMessage("%s   Reinitializing link table (linking all parameters)\n", messageIndent);
    if (ResetLinkTable() == 1) {
        PrintMessage("%s   Problem initializing link table\n", messageIndent);
        return 1;
    }
    expectedTokens = AFTER_VALUE;
    return 0;
}

int SetPartitionByName(const char *token) {
    int number = 0;
    // A match beyond numPartitions is refused here because UsePartition does not check the range
    // itself.
    if (FindNameInList(token, partitionNames, &number) == 1 || number > numPartitions) {
        PrintMessage("%s   Could not find \"%s\" as a defined partition\n", messageIndent, token);
        return 1;
    }
    return UsePartition(number, token);
}

int SetPartitionByNumber(const char *token) {
    int number = 0;
    if (ParseWholeNumber(token, &number) != 0) {
        PrintMessage("%s   Invalid partition number \"%s\"\n", messageIndent, token);
        return 1;
    }
    // With three partitions defined, 4 is refused here and 0 by the next check, so the name lookup
    // and UsePartition get a number from 1 to 3.
    if (number > numPartitions) {
        PrintMessage("%s   Partition number %d is not a valid parition. Only %d partitions\n", messageIndent, number,
                     numPartitions);
        PrintMessage("%s   have been defined.\n", messageIndent);
        return 1;
    }
    if (number < 1) {
        PrintMessage("%s   Partition number %d is not a valid parition. Must be between 1 and %d.\n", messageIndent,
                     number, numPartitions);
        return 1;
    }
    char name[NAME_COPY_SIZE];
    if (CopyNthName(partitionNames, name, number) == 1) {
        PrintMessage("%s   Could not find name for partition number %d.\n", messageIndent, number);
        return 1;
    }
    return UsePartition(number, name);
}

struct ReportField {
    const char *parmName;
    const char *word; // as the messages name the option
    char *field;
};

// Each row points into reportSettings, so writing through field changes the setting itself
// although the table is const. The copy is bounded by REPORT_FIELD_SIZE for every row, so a field
// added here needs at least that many bytes.
const ReportField reportFields[] = {
    {"Tratio", "tratio", reportSettings.tratio},
    {"Revmat", "revmat", reportSettings.revmat},
    {"Ratemult", "ratemult", reportSettings.ratemult},
};

} // namespace

int DoSetAndReport() { return 0; }

int DoSetParm(const char *parmName, const char *token) {
    // The stages are told apart by equality with one bit, so expectedTokens must be narrowed to
    // the kind of the current token before the call. With two bits still set, no test matches and
    // the token is refused.
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    int partition = std::strcmp(parmName, "Partition") == 0;
    if (partition && RefuseWithoutMatrix() == 1)
        return 1;
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        // A partition may be given by name or by number, and the bit left at the next call picks
        // the lookup.
        expectedTokens = partition ? TokenBit(TOK_NAME) | TokenBit(TOK_NUMBER) : TokenBit(TOK_NAME);
        return 0;
    }
    if (partition && expectedTokens == TokenBit(TOK_NAME))
        return SetPartitionByName(token);
    if (partition && expectedTokens == TokenBit(TOK_NUMBER))
        return SetPartitionByNumber(token);
    if (expectedTokens == TokenBit(TOK_NAME))
        return SetYesNoFlag(parmName, token);
    return 1;
}

int DoReportParm(const char *parmName, const char *token) {
    if (expectedTokens == TokenBit(TOK_PARAMETER)) {
        expectedTokens = TokenBit(TOK_EQUALS);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        expectedTokens = TokenBit(TOK_NAME);
        return 0;
    }
    if (expectedTokens != TokenBit(TOK_NAME))
        return 1;
    for (const ReportField &option : reportFields) {
        if (std::strcmp(parmName, option.parmName) != 0)
            continue;
        // The copy is tried only after a match. A value that is too long therefore gets the
        // message of CopyToField first and the general one after it.
        char value[MATCHED_VALUE_SIZE];
        // A bad value is reported and ignored, so the rest of the command still counts.
        if (MatchArgument(token, value) == 0 && CopyToField(option.field, REPORT_FIELD_SIZE, value, option.word) == 0) {
            PrintMessage("%s   Setting %s report format to \"%s\"\n", messageIndent, option.word, option.field);
        } else {
            PrintMessage("%s   Incorrect %s format argument\n", messageIndent, option.word);
        }
        expectedTokens = AFTER_VALUE;
        return 0;
    }
    return 1;
}
