/*
 * Checks the text that PrintModelSettings writes to standard output against literal expected
 * lines, spaces and line breaks included. A test first sets up its divisions with
 * modeltest::SetDivisions, then changes them through typed lset or unlink commands or by writing
 * to the global divisionModels, and only then captures the report. DivisionLines narrows a report
 * to its upper part, while checks on the parameter table and the numbered parameter blocks search
 * the whole text. The order matters because the report is printed from whatever the globals hold
 * at that moment, and the fixture clears the divisions after each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lset_support.h"
#include "model/model_report.h"

using modeltest::Contains;
using modeltest::Type;

namespace {

// Prints afresh on each call, so a test can change one field and call it again to see the effect.
// The return value is checked with EXPECT rather than ASSERT, so a failure still reaches
// GetCapturedStdout and ends the capture; googletest allows only one capture of standard output at
// a time.
std::string Report() {
    testing::internal::CaptureStdout();
    EXPECT_EQ(PrintModelSettings(), 0);
    return testing::internal::GetCapturedStdout();
}

// The division lines: from the report's first line to the parameter table.
std::string DivisionLines(const std::string &report) {
    const std::string head = "   Model settings:\n\n";
    // If the table heading is absent, find gives npos and the substr below runs to the end of the
    // report, so an exact comparison fails with the surplus text on display.
    size_t end = report.find("   Active parameters: \n");
    EXPECT_EQ(report.compare(0, head.size(), head), 0) << report;
    // The second argument of substr is a length, not an end position. The head is 20 characters
    // long, so a heading found at 120 gives the 100 characters in between.
    return report.substr(head.size(), end - head.size());
}

class Showmodel : public testing::Test {
  protected:
    // Runs even when a fatal assertion leaves a test body early, so no divisions are left behind
    // for the next test.
    void TearDown() override { modeltest::ClearDivisions(); }
};

// The expected counts follow from the model: 4 nucleotides, doubled to 8 by the two covarion
// states, and 4 x 4 = 16 doublets. Codon models have 64 triplets less the stop codons of the code:
// 3 for the universal code (61), 1 for ciliates (63), 4 for vertebrate mitochondria (60) and 2 for
// yeast (62). The line break closing each expected line keeps a count from matching the start of a
// longer number.
TEST_F(Showmodel, StateCounts) {
    struct Case {
        const char *lset;
        const char *line;
    } cases[] = {
        {"lset nucmodel=4by4;", "         # States  = 4\n"},
        {"lset covarion=yes;", "         # States  = 8\n"},
        {"lset nucmodel=doublet;", "         # States  = 16\n"},
        {"lset nucmodel=codon;", "         # States  = 61\n"},
        {"lset nucmodel=codon code=ciliates;", "         # States  = 63\n"},
        {"lset nucmodel=codon code=vertmt;", "         # States  = 60\n"},
        {"lset nucmodel=codon code=yeast;", "         # States  = 62\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lset);
        // Set anew for each case, so that an option such as covarion=yes is not meant to carry
        // over into the cases after it.
        modeltest::SetDivisions({DATA_DNA});
        Type(c.lset);
        EXPECT_TRUE(Contains(Report(), c.line));
    }
}

TEST_F(Showmodel, CodonDivisionHasNoRatesOrCovarion) {
    modeltest::SetDivisions({DATA_DNA});
    // Gamma rates and covarion are asked for on purpose. The expected text has no line for either,
    // and the count stays at 63 instead of doubling as it does for 4by4. Comparing the whole
    // section, not a fragment, makes one surplus line fail.
    Type("lset nucmodel=codon code=ciliates covarion=yes rates=gamma;");
    EXPECT_EQ(DivisionLines(Report()), "         Datatype  = DNA\n"
                                       "         Nucmodel  = Codon\n"
                                       "         Nst       = 1\n"
                                       "                     Nonsynonymous and synonymous  rates, expressed\n"
                                       "                     as proportions of the rate sum, follow a\n"
                                       "                     Dirichlet(1.00,1.00)\n"
                                       "         Code      = Ciliates\n"
                                       "         Omegavar  = Equal\n"
                                       "         # States  = 63\n"
                                       "                     State frequencies have a Dirichlet prior\n"
                                       "\n");
}

TEST_F(Showmodel, ContinuousAndParsimonyDivisionsStopEarly) {
    modeltest::SetDivisions({DATA_CONTINUOUS});
    EXPECT_EQ(DivisionLines(Report()), "         Datatype  = Continuous\n"
                                       "         Model     = Independent Brownian motion\n"
                                       "\n");
    // Only this field changes between the two reports, so it alone must turn the label from
    // Independent to Correlated.
    divisionModels[0].browncorrprFixed = 0.5;
    EXPECT_TRUE(Contains(Report(), "         Model     = Correlated Brownian motion\n"));

    modeltest::SetDivisions({DATA_DNA});
    // The gamma setting is there to show that nothing follows the Parsmodel line, not even the
    // rates.
    Type("lset parsmodel=yes rates=gamma;");
    std::string report = Report();
    EXPECT_EQ(DivisionLines(report), "         Datatype  = DNA\n"
                                     "         Parsmodel = Yes\n"
                                     "\n");
    // This line belongs to the parameter blocks, which DivisionLines cuts off, so the full report
    // is searched.
    EXPECT_TRUE(Contains(report, "   Prior      = Branch lengths reconstructed using parsimony\n")) << report;
}

// Covarion stands in for the invariable sites: no pinvar lines.
TEST_F(Showmodel, InvgammaUnderCovarion) {
    modeltest::SetDivisions({DATA_DNA});
    Type("lset rates=invgamma covarion=yes;");
    std::string lines = DivisionLines(Report());
    EXPECT_TRUE(Contains(lines, "         Rates     = Gamma (+ Propinv induced by covarion model)\n"
                                "                     Gamma shape parameter is uniformly dist-\n"
                                "                     ributed on the interval (0.05,50.00).\n"
                                "                     Gamma distribution is approximated using 4 categories.\n"))
        << lines;
    // The word comes from the sentence on the proportion of invariable sites, which
    // DoubletIgnoresCovarion expects in full. The Rates line above says Propinv instead and so
    // does not trip this check.
    EXPECT_FALSE(Contains(lines, "invariable")) << lines;
}

// A doublet model has no covarion form: the stored Yes changes nothing, so
// the invariable sites keep their lines and their parameter.
TEST_F(Showmodel, DoubletIgnoresCovarion) {
    modeltest::SetDivisions({DATA_DNA});
    Type("lset nucmodel=doublet rates=invgamma covarion=yes;");
    // Shows that the option really was stored. Without this, the checks below would also pass if
    // lset had dropped covarion=yes.
    ASSERT_STREQ(divisionModels[0].covarion, "Yes");
    std::string report = Report();
    std::string lines = DivisionLines(report);
    EXPECT_TRUE(Contains(lines, "         # States  = 16\n"
                                "                     State frequencies have a Dirichlet prior\n"
                                "         Rates     = Invgamma\n"
                                "                     Gamma shape parameter is uniformly dist-\n"
                                "                     ributed on the interval (0.05,50.00).\n"
                                "                     Proportion of invariable sites is uniformly dist-\n"
                                "                     ributed on the interval (0.00,1.00).\n"
                                "                     Gamma distribution is approximated using 4 categories.\n"))
        << lines;
    // The first letter is left out so that both Covarion and covarion are caught.
    EXPECT_FALSE(Contains(lines, "ovarion")) << lines;
    // Statefreq 1, Shape 2, Pinvar 3; no switching rates.
    EXPECT_TRUE(Contains(report, "      Pinvar           3\n")) << report;
    // The number in the table row and the number heading the block must be the same, since that is
    // how a reader gets from one to the other.
    EXPECT_TRUE(Contains(report, "      3 --  Parameter  = Pinvar\n")) << report;
    EXPECT_FALSE(Contains(report, "Switchrates")) << report;
}

TEST_F(Showmodel, SharedParameterListsItsDivisions) {
    modeltest::SetDivisions({DATA_DNA, DATA_DNA, DATA_DNA});
    // Division 2 gets its own state frequencies while 1 and 3 go on sharing theirs. Numbers are
    // given in order of first use, so the row reads 1 2 1 and the blocks list "1 and 3" for the
    // first parameter and "2" for the second.
    Type("unlink statefreq=(2);");
    std::string report = Report();
    EXPECT_TRUE(Contains(report, "                       Partition(s)\n"
                                 "      Parameters       1  2  3\n"
                                 "      ------------------------\n"
                                 "      Statefreq        1  2  1\n"))
        << report;
    EXPECT_TRUE(Contains(report, "      1 --  Parameter  = Statefreq\n"
                                 "            Prior      = Dirichlet\n"
                                 "            Partitions = 1 and 3\n"
                                 "      2 --  Parameter  = Statefreq\n"
                                 "            Prior      = Dirichlet\n"
                                 "            Partition  = 2\n"))
        << report;
    // With three divisions the list takes commas and a final "and"; this comes from a parameter
    // that all three still share.
    EXPECT_TRUE(Contains(report, "            Partitions = 1, 2, and 3\n")) << report;
}

TEST_F(Showmodel, RateMultiplierPriorListsEachDivision) {
    modeltest::SetDivisions({DATA_DNA, DATA_PROTEIN, DATA_DNA});
    // Each division gets a different value (1, 2, 3), so the printed prior shows both that every
    // division is listed and that they stand in division order.
    for (int d = 0; d < 3; d++) {
        std::strcpy(divisionModels[d].ratepr, "Dirichlet");
        divisionModels[d].rateprDirichlet = d + 1.0;
    }
    std::string report = Report();
    EXPECT_TRUE(Contains(report, "      Ratemultiplier   3  3  3\n")) << report;
    EXPECT_TRUE(Contains(report, "      3 --  Parameter  = Ratemultiplier\n"
                                 "            Prior      = Dirichlet(1.00,2.00,3.00)\n"
                                 "            Partitions = 1, 2, and 3\n"))
        << report;
}

TEST_F(Showmodel, AminoAcidMixture) {
    modeltest::SetDivisions({DATA_PROTEIN});
    std::strcpy(divisionModels[0].aamodelpr, "Mixed");
    std::string report = Report();
    EXPECT_TRUE(Contains(report, "         Aamodel   = Mixture of models\n")) << report;
    EXPECT_TRUE(Contains(report, "                     State frequencies come from the mixture of models\n"));
    EXPECT_TRUE(Contains(report, "            Prior      = Fixed (from mixture of models)\n"));
    EXPECT_TRUE(Contains(report,
                         "            Prior      = Poisson, Jones, Dayhoff, Mtrev, Mtmam, Wag, Rtrev,\n"
                         "                         Cprev, Vt, and Blossum models have equal prior probability\n"));
    // Index 9 is the last of the ten models named in the prior. Changing that one entry must be
    // enough to turn "equal" into "unequal", which a comparison stopping short of the end would
    // miss.
    divisionModels[0].aamodelprMixed[9] = -1.0;
    EXPECT_TRUE(Contains(Report(), "Cprev, Vt, and Blossum models have unequal prior probability\n"));
}

// The table and the parameter blocks of one division for each group of
// kinds: every row label, in row order, and the prior lines of the kinds
// that the defaults above do not reach.
TEST_F(Showmodel, EveryKindHasItsRowAndBlock) {
    using Setup = std::function<void(DivisionModel &)>;
    // Builds a setup step that writes one word into one text field. The member pointer type admits
    // only arrays of MODEL_WORD_SIZE, and snprintf keeps the text terminated within that size.
    // Captures are by value because the step runs after this call has returned; the word itself is
    // kept as a pointer, so it must outlive the step, as the literals here do.
    auto set = [](char(DivisionModel::*field)[MODEL_WORD_SIZE], const char *word) {
        return [field, word](DivisionModel &m) { std::snprintf(m.*field, MODEL_WORD_SIZE, "%s", word); };
    };
    // Runs a and then b, so b wins if both write the same field. Nesting it combines three
    // settings, as the nst 6 case does.
    auto both = [](Setup a, Setup b) {
        return [a, b](DivisionModel &m) {
            a(m);
            b(m);
        };
    };
    const Setup clock = set(&DivisionModel::brlenspr, "Clock");
    // The rows are the complete body of the table, whereas the blocks are only the fragments worth
    // checking for that scenario.
    struct Case {
        const char *scenario;
        int dataType;
        Setup setup;
        const char *rows;
        std::vector<const char *> blocks;
    } cases[] = {
        {"nst 2 with invariable sites and gamma",
         DATA_DNA,
         both(set(&DivisionModel::nst, "2"), set(&DivisionModel::rates, "Invgamma")),
         "      Tratio           1\n"
         "      Statefreq        2\n"
         "      Shape            3\n"
         "      Pinvar           4\n"
         "      Topology         5\n"
         "      Brlens           6\n",
         {"      1 --  Parameter  = Tratio\n"
          "            Prior      = Beta(1.00,1.00)\n",
          "      4 --  Parameter  = Pinvar\n"
          "            Prior      = Uniform(0.00,1.00)\n"}},
        {"nst 6 with adjacent-site correlation and covarion",
         DATA_DNA,
         both(both(set(&DivisionModel::nst, "6"), set(&DivisionModel::rates, "Adgamma")),
              set(&DivisionModel::covarion, "Yes")),
         "      Revmat           1\n"
         "      Statefreq        2\n"
         "      Shape            3\n"
         "      Correlation      4\n"
         "      Switchrates      5\n"
         "      Topology         6\n"
         "      Brlens           7\n",
         {"      1 --  Parameter  = Revmat\n"
          "            Prior      = Dirichlet(1.00,1.00,1.00,1.00,1.00,1.00)\n",
          "      4 --  Parameter  = Correlation\n"
          "            Prior      = Uniform(-1.00,1.00)\n",
          "      5 --  Parameter  = Switchrates\n"
          "            Prior      = Uniform(0.00,100.00)\n"}},
        {"codon model with M10 omega classes",
         DATA_DNA,
         both(set(&DivisionModel::nucmodel, "Codon"), set(&DivisionModel::omegavar, "M10")),
         "      Omega            1\n"
         "      Statefreq        2\n"
         "      Topology         3\n"
         "      Brlens           4\n",
         {"      1 --  Parameter  = Omega\n"
          "                         With probability pi(1), omega is drawn from a Beta(alpha1,beta1) \n"
          "                         distribution and with probability pi(2), omega is drawn from\n"
          "                         a Gamma(alpha2,beta2) distribution.\n"
          "                         The parameters of the beta distribution each follow \n"
          "                         independent Uniform(0.00,20.00) priors\n"
          "                         The parameters of the gamma distribution each follow  \n"
          "                         independent Uniform(0.00,20.00) priors\n"
          "                         Dirichlet(1.00,1.00) on pi(1) and pi(2)\n"
          "      2 --  Parameter  = Statefreq\n"}},
        {"birth-death clock",
         DATA_DNA,
         both(clock, set(&DivisionModel::clockpr, "Birthdeath")),
         "      Statefreq        1\n"
         "      Topology         2\n"
         "      Brlens           3\n"
         "      Speciationrate   4\n"
         "      Extinctionrate   5\n",
         {"      3 --  Parameter  = Brlens\n"
          "            Prior      = Branch lengths are Clock:Birthdeath\n",
          "      4 --  Parameter  = Speciationrate\n"
          "            Prior      = Uniform(0.00,10.00)\n"
          "      5 --  Parameter  = Extinctionrate\n"
          "            Prior      = Uniform(0.00,10.00)\n"}},
        {"coalescent clock",
         DATA_DNA,
         both(clock, set(&DivisionModel::clockpr, "Coalescence")),
         "      Statefreq        1\n"
         "      Topology         2\n"
         "      Brlens           3\n"
         "      Theta            4\n"
         "      Growthrate       5\n",
         {"      4 --  Parameter  = Theta\n"
          "            Prior      = Uniform(0.00,10.00)\n"
          "      5 --  Parameter  = Growthrate\n"
          "            Prior      = Fixed(0.00)\n"}},
        {"mixture of amino-acid models",
         DATA_PROTEIN,
         set(&DivisionModel::aamodelpr, "Mixed"),
         "      Statefreq        1\n"
         "      Topology         2\n"
         "      Brlens           3\n"
         "      Aamodel          4\n",
         {"      4 --  Parameter  = Aamodel\n"}},
        {"Brownian motion",
         DATA_CONTINUOUS,
         [](DivisionModel &) {},
         "      Topology         1\n"
         "      Brlens           2\n"
         "      Brownian corr.   3\n"
         "      Brownian sigma   4\n",
         {"      3 --  Parameter  = Browncorr\n"
          "            Prior      = Fixed(0.00)\n"
          "      4 --  Parameter  = Brownscale\n"
          "            Prior      = Gamma Mean=<char. ave.> Var=10.00\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        modeltest::SetDivisions({c.dataType});
        c.setup(divisionModels[0]);
        // The setup writes fields directly instead of going through lset, so the stored state
        // count has to be worked out again afterwards. The codon case, for one, moves the division
        // away from the 4 states of plain nucleotides.
        divisionModels[0].dataStateCount = GetDataStateCount(0);
        std::string report = Report();
        // As wide as a row with one division: 17 columns of label and padding plus one digit make
        // 18. Each further division adds 3, hence the 24 dashes in
        // SharedParameterListsItsDivisions.
        const std::string rule = "      ------------------\n";
        // Joining the heading, both rules and the rows into one string means a missing, extra or
        // misplaced row breaks the match.
        std::string table = std::string("   Active parameters: \n\n      Parameters\n") + rule + c.rows + rule + "\n";
        EXPECT_TRUE(Contains(report, table)) << report;
        for (const char *block : c.blocks)
            EXPECT_TRUE(Contains(report, block)) << report;
    }
}

TEST_F(Showmodel, M10AndUserFrequencyLines) {
    modeltest::SetDivisions({DATA_DNA});
    // With M10 the sentences on the two omega classes take the place of the Dirichlet text that
    // the Equal setting prints after Nst in CodonDivisionHasNoRatesOrCovarion.
    Type("lset nucmodel=codon omegavar=m10;");
    std::string lines = DivisionLines(Report());
    EXPECT_TRUE(Contains(lines, "         Nst       = 1\n"
                                "                     Nonsynonymous/synonymous rate ratio for purifying \n"
                                "                     selection (class 1) has a Beta(alpha1,beta1) on the \n"
                                "                     interval (0,1). Nonsynonymous/synonymous rate ratio \n"
                                "                     for positive selection (class 2) has an offset \n"
                                "                     Gamma(alpha2,beta2) on the interval (1,Infinity).\n"
                                "         Code      = Universal\n"
                                "         Omegavar  = M10\n"))
        << lines;

    // A protein division with equal-input frequencies reads the frequency
    // prior as the other types do.
    modeltest::SetDivisions({DATA_PROTEIN});
    Type("lset aamodel=equalin;");
    DivisionModel &m = divisionModels[0];
    // Two fields work together here: the first makes the prior fixed, the second picks the
    // user-specified wording. The result must show both in the division lines and in the Statefreq
    // block.
    std::strcpy(m.statefreqpr, "Fixed");
    std::strcpy(m.statefreqprFixedType, "User");
    std::string report = Report();
    EXPECT_TRUE(Contains(report, "         Aamodel   = Equalin\n")) << report;
    EXPECT_TRUE(Contains(report, "                     State frequencies have been fixed by the user\n")) << report;
    EXPECT_TRUE(Contains(report, "      1 --  Parameter  = Statefreq\n"
                                 "            Prior      = Fixed (user-specified)\n"))
        << report;
}

TEST_F(Showmodel, NeedsAMatrix) {
    modeltest::SetDivisions({DATA_DNA});
    // Cleared after SetDivisions, so that the call cannot undo it and the missing matrix is the
    // only thing that stands in the way.
    matrixDefined = 0;
    // Goes through the typed command because Report expects a return value of 0. The command must
    // fail with 1, and its output is compared whole, so no part of a report may come before or
    // after the two error lines.
    auto run = Type("showmodel;");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.out, "   A matrix must be specified before the model can be defined\n"
                          "   Error in command \"Showmodel\"\n");
}

} // namespace
