/*
 * Types Lset lines through the session driver and checks the division records they change and the
 * text they print. SetDivisions has to come before the first line of a case, because it resets the
 * records, sets their data types and counts a matrix as read. The DivisionLists tests use nst=2 as
 * a marker to see which divisions an Applyto list selects. The Lset tests cover which data types
 * an option reaches, the accepted ranges, the messages, and the effects on the state frequency
 * prior and the codon tables. Both fixtures clear the matrix flag and the division count
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lset_support.h"
#include "model/division_list.h"

using modeltest::Contains;
using modeltest::Type;

namespace {

// Reads the stored words of the active records and returns numbers from 1, as they are typed in a
// list. Fresh records hold nst 1, so after nst=2 exactly the selected divisions turn up.
std::set<int> DivisionsWithNst(const char *nst) {
    std::set<int> divisions;
    for (int d = 0; d < numActiveDivisions; d++)
        if (std::strcmp(divisionModels[d].nst, nst) == 0)
            divisions.insert(d + 1);
    return divisions;
}

class DivisionLists : public testing::Test {
  protected:
    void TearDown() override { modeltest::ClearDivisions(); }
};

// The lists and the divisions they name, with six divisions.
TEST_F(DivisionLists, SelectTheNamedDivisions) {
    struct Case {
        const char *list;
        // A set has no order, so (5,1) and (1,5) would expect the same divisions.
        std::set<int> selected;
    } cases[] = {
        {"(all)", {1, 2, 3, 4, 5, 6}},
        {"(ALL)", {1, 2, 3, 4, 5, 6}},
        {"(a)", {1, 2, 3, 4, 5, 6}},
        {"(2)", {2}},
        {"(1,3)", {1, 3}},
        {"(1-3,5)", {1, 2, 3, 5}},
        {"(1-2,4-6)", {1, 2, 4, 5, 6}},
        {"(6)", {6}},
        {"(5,1)", {1, 5}},
        {"(2-2)", {2}},
        {"(1,2-4)", {1, 2, 3, 4}},
        // A backward range names nothing, so the option goes to every division.
        {"(3-1)", {1, 2, 3, 4, 5, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        // Builds fresh records for every case; otherwise the nst=2 of an earlier list would still
        // be found.
        modeltest::SetDivisions({DATA_DNA, DATA_DNA, DATA_DNA, DATA_DNA, DATA_DNA, DATA_DNA});
        // Applyto has to stand before nst, as an option placed before the list goes to all
        // divisions.
        auto run = Type(std::string("lset applyto=") + c.list + " nst=2;");
        EXPECT_EQ(run.result, 0) << run.out;
        EXPECT_EQ(DivisionsWithNst("2"), c.selected);
    }
}

// A refused list stops the line: the option after it is not stored, and no
// division is marked for a number that is not a division.
TEST_F(DivisionLists, RefuseWhatNamesNoDivision) {
    // With three divisions, 4 is the first number past the end. The eleven-digit number does not
    // fit a 32-bit int and must still be reported as too large. In (2,0) a valid number comes
    // before the bad one.
    struct Case {
        const char *list;
        const char *message;
    } cases[] = {
        {"(4)", "   Partition delimiter is too large\n"},
        {"(1-4)", "   Partition delimiter is too large\n"},
        {"(99999999999)", "   Partition delimiter is too large\n"},
        {"(0)", "   Partition delimiter must be at least 1\n"},
        {"(2,0)", "   Partition delimiter must be at least 1\n"},
        {"(1.5)", "   Do not understand delimiter \"1.5\"\n"},
        {"(.)", "   Do not understand delimiter \".\"\n"},
        {"(first)", "   Do not understand delimiter \"first\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        modeltest::SetDivisions({DATA_DNA, DATA_DNA, DATA_DNA});
        auto run = Type(std::string("lset applyto=") + c.list + " nst=2;");
        EXPECT_EQ(run.result, 1);
        EXPECT_TRUE(Contains(run.out, c.message)) << run.out;
        EXPECT_TRUE(Contains(run.out, "Error when setting parameter \"Applyto\"")) << run.out;
        // Holds for (2,0) as well: the valid 2 must not receive the option when a later number is
        // refused.
        EXPECT_TRUE(DivisionsWithNst("2").empty());
        // Entries count from 0, so entry 3 stands for division 4, which (1-4) would mark if the
        // range were filled in before its end is checked.
        for (int d = 3; d < MAX_DIVISIONS; d++)
            EXPECT_EQ(applytoParts[d], 0) << "entry " << d;
    }
}

// Here the tokens come in a wrong order, so the message says what was expected instead of
// complaining about a number. The last case lacks the parentheses that even a single division
// needs.
TEST_F(DivisionLists, ParserRefusesTokensOutOfPlace) {
    for (const char *list : {"(-2)", "(1,,2)", "(1-)", "(all,2)", "1"}) {
        SCOPED_TRACE(list);
        modeltest::SetDivisions({DATA_DNA, DATA_DNA, DATA_DNA});
        auto run = Type(std::string("lset applyto=") + list + " nst=2;");
        EXPECT_EQ(run.result, 1);
        EXPECT_TRUE(Contains(run.out, "   Expecting ")) << run.out;
        EXPECT_TRUE(DivisionsWithNst("2").empty());
    }
}

class Lset : public testing::Test {
  protected:
    void TearDown() override { modeltest::ClearDivisions(); }
};

// Each option reaches exactly the divisions of the data types it applies to
// and reports each of them; the others are passed over in silence.
TEST_F(Lset, OptionsApplyByDataType) {
    using Field = std::function<std::string(const DivisionModel &)>;
    // Takes a pointer to a member array, so the field is chosen once in the table and read later
    // from any record.
    auto word = [](char(DivisionModel::*field)[MODEL_WORD_SIZE]) -> Field {
        return [field](const DivisionModel &m) { return std::string(m.*field); };
    };
    auto count = [](int DivisionModel::*field) -> Field {
        return [field](const DivisionModel &m) { return std::to_string(m.*field); };
    };
    // The option is typed in lower case, while shown and stored give the spelling of the messages.
    // They can differ by more than case: augment is reported as Augmentdata.
    struct Case {
        const char *option;
        Field field;
        const char *shown;  // option name in the messages
        const char *stored; // canonical value
        std::set<int> divisions;
    } cases[] = {
        {"nucmodel=doublet", word(&DivisionModel::nucmodel), "Nucmodel", "Doublet", {1}},
        {"nst=6", word(&DivisionModel::nst), "Nst", "6", {1}},
        {"aamodel=wag", word(&DivisionModel::aamodel), "Aamodel", "Wag", {2}},
        {"parsmodel=y", word(&DivisionModel::parsmodel), "Parsmodel", "Yes", {1, 2, 3, 4, 5}},
        {"omegavar=ny98", word(&DivisionModel::omegavar), "Omegavar", "Ny98", {1}},
        {"code=metmt", word(&DivisionModel::code), "Code", "Metmt", {1}},
        {"coding=informative", word(&DivisionModel::coding), "Coding", "Informative", {3, 4}},
        {"ngammacat=19", count(&DivisionModel::ngammacat), "Ngammacat", "19", {1, 2, 3, 4}},
        {"nbetacat=2", count(&DivisionModel::nbetacat), "Nbetacat", "2", {3, 4}},
        {"rates=invgamma", word(&DivisionModel::rates), "Rates", "Invgamma", {1, 2, 3, 4}},
        {"rates=adgamma", word(&DivisionModel::rates), "Rates", "Adgamma", {1, 2}},
        {"covarion=yes", word(&DivisionModel::covarion), "Covarion", "Yes", {1, 2}},
        {"augment=yes", word(&DivisionModel::augment), "Augmentdata", "Yes", {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        // One division of each data type, so the numbers in the table mean 1 DNA, 2 protein, 3
        // standard, 4 restriction and 5 continuous.
        modeltest::SetDivisions({DATA_DNA, DATA_PROTEIN, DATA_STANDARD, DATA_RESTRICTION, DATA_CONTINUOUS});
        auto run = Type(std::string("lset ") + c.option + ";");
        ASSERT_EQ(run.result, 0) << run.out;
        for (int d = 1; d <= 5; d++) {
            std::string message =
                std::string("   Setting ") + c.shown + " to " + c.stored + " for partition " + std::to_string(d) + "\n";
            bool listed = c.divisions.count(d) == 1;
            // Checks both directions: a listed division must hold the value and an unlisted one
            // must not. A new row therefore needs a value that differs from the default of the
            // divisions it leaves out.
            EXPECT_EQ(c.field(divisionModels[d - 1]) == c.stored, listed) << "division " << d;
            EXPECT_EQ(Contains(run.out, message), listed) << "division " << d << "\n" << run.out;
        }
    }
}

TEST_F(Lset, CategoryCountsTakeTwoToNineteen) {
    // The message is a format string whose %s takes the option name. It is null for accepted
    // values.
    struct Case {
        const char *value;
        bool accepted;
        const char *message; // printed when refused
    } cases[] = {
        {"2", true, nullptr},
        {"19", true, nullptr},
        {"007", true, nullptr},
        {"1", false, "   Invalid %s argument (should be between 2 and 20)\n"},
        {"20", false, "   Invalid %s argument (should be between 2 and 20)\n"},
        {"0", false, "   Invalid %s argument (should be between 2 and 20)\n"},
        {"99999999999", false, "   Invalid %s argument (should be between 2 and 20)\n"},
        {".", false, "   Could not read \".\" as a whole number\n"},
        {"4.5", false, "   Could not read \"4.5\" as a whole number\n"},
    };
    for (const char *option : {"Ngammacat", "Nbetacat"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(option) + "=" + c.value);
            // Standard data accepts both options, so a refusal here can only come from the value.
            modeltest::SetDivisions({DATA_STANDARD});
            // The reference is to the global record, so reading it again after the command gives
            // the new value.
            const DivisionModel &m = divisionModels[0];
            int before = std::strcmp(option, "Ngammacat") == 0 ? m.ngammacat : m.nbetacat;
            auto run = Type(std::string("lset ") + option + "=" + c.value + ";");
            int after = std::strcmp(option, "Ngammacat") == 0 ? m.ngammacat : m.nbetacat;
            if (c.accepted) {
                EXPECT_EQ(run.result, 0) << run.out;
                // Leading zeros do not matter: 007 is stored as 7. The eleven-digit value never
                // gets here, where std::stoi would throw.
                EXPECT_EQ(after, std::stoi(c.value));
                continue;
            }
            char message[200];
            // Must stay after the continue above, because accepted rows have no format string.
            std::snprintf(message, sizeof(message), c.message, option);
            EXPECT_EQ(run.result, 1);
            // A refused value leaves the count as it was, with no clamping to the nearest limit.
            EXPECT_EQ(after, before);
            EXPECT_TRUE(Contains(run.out, message)) << run.out;
            // A token that is no number is refused before the range test.
            if (std::strcmp(c.value, ".") == 0) {
                EXPECT_FALSE(Contains(run.out, "should be between")) << run.out;
            }
        }
    }
}

// The short forms with one division and no list; the division is named as
// soon as a list is given.
TEST_F(Lset, OneDivisionMessages) {
    // With a single division and no list, both the setting line and the closing report leave out
    // the partition.
    modeltest::SetDivisions({DATA_DNA});
    auto run = Type("lset nst=6;");
    EXPECT_EQ(run.out, "   Setting Nst to 6\n   Successfully set likelihood model parameters\n");

    // The list adds the partition to the setting line only; the closing report keeps its short
    // form.
    run = Type("lset applyto=(1) rates=gamma;");
    EXPECT_EQ(run.out,
              "   Setting Rates to Gamma for partition 1\n   Successfully set likelihood model parameters\n");
}

TEST_F(Lset, ClosingReportNamesTheListedDivisions) {
    // Each list ends in a space because nst=2 is appended directly to it. The reports cover the
    // three wordings: all divisions, one division, and several, with a comma before the last from
    // three names on.
    struct Case {
        const char *list;
        const char *report;
    } cases[] = {
        {"", "   Successfully set likelihood model parameters to all\n   applicable data partitions \n"},
        {"applyto=(all) ", "   Successfully set likelihood model parameters to all\n   applicable data partitions \n"},
        {"applyto=(3-1) ", "   Successfully set likelihood model parameters to all\n   applicable data partitions \n"},
        {"applyto=(3) ", "   Successfully set likelihood model parameters to\n   partition 3 (if applicable)\n"},
        {"applyto=(2,5) ",
         "   Successfully set likelihood model parameters to\n   partitions 2 and 5 (if applicable)\n"},
        {"applyto=(1,3-4) ",
         "   Successfully set likelihood model parameters to\n   partitions 1, 3, and 4 (if applicable)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        // Five divisions, as 5 is the highest number in the lists.
        modeltest::SetDivisions({DATA_DNA, DATA_DNA, DATA_DNA, DATA_DNA, DATA_DNA});
        auto run = Type(std::string("lset ") + c.list + "nst=2;");
        ASSERT_EQ(run.result, 0);
        std::string report = c.report;
        // Without this check the subtraction below would wrap around on short output and substr
        // would throw.
        ASSERT_GE(run.out.size(), report.size());
        // Only the end is compared, since a setting line for each division comes before the
        // report.
        EXPECT_EQ(run.out.substr(run.out.size() - report.size()), report) << run.out;
    }
}

// Options before Applyto go to every division, those after it to the list;
// the next Lset starts again from all divisions.
TEST_F(Lset, ApplytoActsOnTheOptionsAfterIt) {
    modeltest::SetDivisions({DATA_DNA, DATA_DNA, DATA_DNA});
    // All three divisions first get 2; then division 2 alone is overwritten with 6.
    Type("lset nst=2 applyto=(2) nst=6;");
    EXPECT_EQ(DivisionsWithNst("2"), (std::set<int>{1, 3}));
    EXPECT_EQ(DivisionsWithNst("6"), (std::set<int>{2}));
    // Typed without a new SetDivisions, so a list kept from the line before would leave divisions
    // 1 and 3 at 2.
    Type("lset nst=1;");
    EXPECT_EQ(DivisionsWithNst("1"), (std::set<int>{1, 2, 3}));
}

TEST_F(Lset, RefusedValueKeepsWhatCameBefore) {
    // Options are stored one at a time: nst is kept, rates is refused, and ngammacat is never
    // reached and stays at 4.
    modeltest::SetDivisions({DATA_DNA});
    auto run = Type("lset nst=2 rates=fast ngammacat=8;");
    EXPECT_EQ(run.result, 1);
    EXPECT_STREQ(divisionModels[0].nst, "2");
    EXPECT_STREQ(divisionModels[0].rates, "Equal");
    EXPECT_EQ(divisionModels[0].ngammacat, 4);
    EXPECT_TRUE(Contains(run.out, "   No valid match for argument \"fast\"\n   Invalid Rates argument\n"))
        << run.out;

    // Covarion has no message beyond the matcher's.
    run = Type("lset covarion=maybe;");
    EXPECT_EQ(run.result, 1);
    // The general error line must follow the matcher's line directly, which shows that nothing is
    // printed between them.
    EXPECT_TRUE(Contains(run.out, "   No valid match for argument \"maybe\"\n   Error when setting")) << run.out;
}

TEST_F(Lset, NucmodelResetsTheStateFrequencyPrior) {
    modeltest::SetDivisions({DATA_DNA, DATA_PROTEIN});
    DivisionModel &m = divisionModels[0];
    // Every field of the prior gets a value other than its default, apart from the count. Entries
    // 0 and 199 are both filled so that clearing only the start of the array would be noticed.
    std::strcpy(m.statefreqpr, "Fixed");
    std::strcpy(m.statefreqprFixedType, "User");
    m.statefreqprFixed[0] = 0.7;
    m.statefreqprFixed[199] = 0.3;
    m.statefreqprDirichlet[3] = 5.0;
    m.numStatefreqprDirichlet = 4;

    auto run = Type("lset nucmodel=codon;");
    // The exact text fixes the order: setting, prior reset, closing report. The protein division
    // is passed over without a line.
    EXPECT_EQ(run.out, "   Setting Nucmodel to Codon for partition 1\n"
                          "   Set state frequency prior to default\n"
                          "   Successfully set likelihood model parameters to all\n"
                          "   applicable data partitions \n");
    EXPECT_STREQ(m.statefreqpr, "Dirichlet");
    EXPECT_STREQ(m.statefreqprFixedType, "Equal");
    EXPECT_EQ(m.statefreqprFixed[0], 0.0);
    EXPECT_EQ(m.statefreqprFixed[199], 0.0);
    EXPECT_EQ(m.statefreqprDirichlet[3], 1.0);
    // The count stays at 4 although the codon model now has 61 states.
    EXPECT_EQ(m.numStatefreqprDirichlet, 4);
    EXPECT_EQ(m.dataStateCount, 61);

    // No nucleotide division listed: nothing set, so no reset line either.
    run = Type("lset applyto=(2) nucmodel=doublet;");
    // Division 2 is protein, so nucmodel passes it over and the prior must not be reset either.
    EXPECT_FALSE(Contains(run.out, "Set state frequency prior")) << run.out;
    EXPECT_STREQ(divisionModels[1].nucmodel, "4by4");
}

// The ciliate code reads TAA and TAG as glutamine, leaving 63 sense codons;
// the vertebrate mitochondrial code has 60.
TEST_F(Lset, CodeRebuildsTheCodonTables) {
    modeltest::SetDivisions({DATA_DNA});
    // Codon index of TAA with A C G T counted from 0, which is 48.
    const int taa = 16 * 3 + 4 * 0 + 0;
    const int glutamine = 6;
    // Both options in one line: the state count must reflect the new code as well as the codon
    // model.
    Type("lset nucmodel=codon code=ciliates;");
    EXPECT_EQ(divisionModels[0].dataStateCount, 63);
    EXPECT_EQ(divisionModels[0].codonAa[taa], glutamine);
    EXPECT_STREQ(divisionModels[0].statefreqpr, "Dirichlet");

    // The codon model stays from the line before, so a change of code alone must update the state
    // count: 64 codons less 4 stops gives 60.
    Type("lset code=vertmt;");
    EXPECT_EQ(divisionModels[0].dataStateCount, 60);
    // 21 is the number of a stop, so TAA no longer reads as glutamine.
    EXPECT_EQ(divisionModels[0].codonAa[taa], 21);
}

TEST_F(Lset, NeedsAMatrix) {
    modeltest::SetDivisions({DATA_DNA});
    // Has to follow SetDivisions, which sets this flag to 1.
    matrixDefined = 0;
    auto run = Type("lset nst=2;");
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(Contains(run.out, "   A matrix must be specified before the model can be defined\n"));
    // Still the default, so the line was refused before any option was stored.
    EXPECT_STREQ(divisionModels[0].nst, "1");
}

} // namespace
