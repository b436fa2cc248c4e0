// Division records set up by hand for the tests of the model commands, and
// a runner of typed lines that returns what they printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "interpreter/command_table.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/tokenizer.h"
#include "model/division_model.h"
#include "model/link_table.h"

namespace modeltest {

// Default records for divisions of the given data types, as Format leaves
// them, with a matrix counted as read and every link number 0.
inline void SetDivisions(std::initializer_list<int> types) {
    InitParmTable();
    ResetDivisionModels();
    ResetLinkTable();
    int d = 0;
    for (int type : types) {
        DivisionModel &m = divisionModels[d];
        m.dataType = type;
        if (type == DATA_STANDARD)
            std::snprintf(m.coding, sizeof(m.coding), "Variable");
        if (type == DATA_RESTRICTION)
            std::snprintf(m.coding, sizeof(m.coding), "Noabsencesites");
        m.dataStateCount = GetDataStateCount(d);
        d++;
    }
    numActiveDivisions = d;
    matrixDefined = 1;
    messageIndent[0] = '\0';
}

inline void ClearDivisions() {
    matrixDefined = 0;
    numActiveDivisions = 0;
}

struct Run {
    int result;
    std::string output;
};

// One typed line, as the console passes it on.
inline Run Type(const std::string &line) {
    expectedTokens = TokenBit(TOK_COMMAND);
    testing::internal::CaptureStdout();
    int result = InterpretLine(line.c_str());
    return {result, testing::internal::GetCapturedStdout()};
}

inline bool Contains(const std::string &text, const std::string &wanted) {
    return text.find(wanted) != std::string::npos;
}

} // namespace modeltest
