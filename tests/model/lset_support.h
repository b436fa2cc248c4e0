// Division records set up by hand for the tests of the model commands; lines
// are typed through the shared session driver.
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
#include "support/session.h"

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

using session::Type;

inline bool Contains(const std::string &text, const std::string &wanted) {
    return text.find(wanted) != std::string::npos;
}

} // namespace modeltest
