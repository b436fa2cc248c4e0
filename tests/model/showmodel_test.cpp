#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lset_support.h"
#include "model/model_report.h"

using modeltest::Contains;
using modeltest::Type;

namespace {

std::string Report() {
    testing::internal::CaptureStdout();
    EXPECT_EQ(PrintModelSettings(), 0);
    return testing::internal::GetCapturedStdout();
}

// The division lines: from the report's first line to the parameter table.
std::string DivisionLines(const std::string &report) {
    const std::string head = "   Model settings:\n\n";
    size_t end = report.find("   Active parameters: \n");
    EXPECT_EQ(report.compare(0, head.size(), head), 0) << report;
    return report.substr(head.size(), end - head.size());
}

class Showmodel : public testing::Test {
  protected:
    void TearDown() override { modeltest::ClearDivisions(); }
};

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
        modeltest::SetDivisions({DATA_DNA});
        Type(c.lset);
        EXPECT_TRUE(Contains(Report(), c.line));
    }
}

TEST_F(Showmodel, CodonDivisionHasNoRatesOrCovarion) {
    modeltest::SetDivisions({DATA_DNA});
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
    divisionModels[0].browncorrprFixed = 0.5;
    EXPECT_TRUE(Contains(Report(), "         Model     = Correlated Brownian motion\n"));

    modeltest::SetDivisions({DATA_DNA});
    Type("lset parsmodel=yes rates=gamma;");
    std::string report = Report();
    EXPECT_EQ(DivisionLines(report), "         Datatype  = DNA\n"
                                     "         Parsmodel = Yes\n"
                                     "\n");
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
    EXPECT_FALSE(Contains(lines, "invariable")) << lines;
}

TEST_F(Showmodel, SharedParameterListsItsDivisions) {
    modeltest::SetDivisions({DATA_DNA, DATA_DNA, DATA_DNA});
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
    EXPECT_TRUE(Contains(report, "            Partitions = 1, 2, and 3\n")) << report;
}

TEST_F(Showmodel, RateMultiplierPriorListsEachDivision) {
    modeltest::SetDivisions({DATA_DNA, DATA_PROTEIN, DATA_DNA});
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
    divisionModels[0].aamodelprMixed[9] = -1.0;
    EXPECT_TRUE(Contains(Report(), "Cprev, Vt, and Blossum models have unequal prior probability\n"));
}

TEST_F(Showmodel, NeedsAMatrix) {
    modeltest::SetDivisions({DATA_DNA});
    matrixDefined = 0;
    auto run = Type("showmodel;");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.output, "   A matrix must be specified before the model can be defined\n"
                          "   Error in command \"Showmodel\"\n");
}

} // namespace
