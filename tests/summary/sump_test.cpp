/*
 * Runs sump on small parameter files written by the tests and compares the printed tables,
 * estimates and messages. It then calls the column statistics and the sorting routine directly on
 * values whose results are known in advance. Run covers the path from a file's text to the printed
 * output, while Stats fills the shared parameterValues array, computes on column 0 and releases
 * the array again. Both depend on the fixture having reset the settings and set matrixDefined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "summary/param_file.h"
#include "summary/sort_doubles.h"
#include "summary/summary_support.h"
#include "summary/sump.h"

namespace {

using summarytest::Lines;

class Sump : public summarytest::SummaryTest {
  protected:
    // For files that sump must accept: a failed run or an array left allocated is reported here,
    // so the tests only look at the text.
    std::string Run(const std::string &file, const std::string &text) {
        WriteFile(file, text);
        session::Outcome run = session::Type("sump filename=" + file + ";");
        EXPECT_EQ(run.result, 0) << run.out;
        summarytest::ExpectNoArraysLeft();
        return run.out;
    }
};

// With a single sample the variance is zero and the other four statistics equal the sample, so one
// value string builds the whole row. The integer part, sign included, takes three places: " -0", "
// 1", "123" and "-12" all put the decimal point in the same column.
TEST_F(Sump, IntegerPartsOfUpToThreeCharactersLineUp) {
    std::string out = Run("f.p", "Gen\tLnL\te\tb\tc\td\t\n1\t-5\t-0.5\t1.5\t123.4\t-12.25\t\n");
    const std::string zero = "  0.000000  ";
    auto row = [&zero](const std::string &name, const std::string &value) {
        return "   " + name + std::string(9 - name.size(), ' ') + value + zero + value + value + value;
    };
    EXPECT_EQ(session::HasLine(out, row("e", " -0.500000  ")), 1) << out;
    EXPECT_EQ(session::HasLine(out, row("b", "  1.500000  ")), 1) << out;
    EXPECT_EQ(session::HasLine(out, row("c", "123.400000  ")), 1) << out;
    EXPECT_EQ(session::HasLine(out, row("d", "-12.250000  ")), 1) << out;
}

TEST_F(Sump, AminoAcidModelColumnsGetTablesOfTheirOwn) {
    std::string out = Run("aa.p",
                          "Gen\tLnL\tAamodel\tAamodelx\tAamodel{3}\tAamodel{1,2\tAam\tkappa\t\n"
                          "1\t-4\t0\t15\t3.7\t5\t1\t1\t\n"
                          "2\t-3\t1\t-1\t3.2\t5\t1\t2\t\n"
                          "3\t-2\t1\t25\t0.0\t5\t1\t3\t\n"
                          "4\t-1\t9\t2\t19.99\t5\t1\t4\t\n");
    std::vector<std::string> lines = Lines(out);
    struct Table {
        std::string heading;
        std::vector<std::string> probabilities; // Poisson .. Blossum
    };
    // A value is cut to its integer part and used as the model's index, and the count is divided
    // by all four samples. Column Aamodel{3} holds 3.7, 3.2, 0.0 and 19.99: two samples give Mtrev
    // 0.500, one gives Poisson 0.250, and 19 is not shown, so the table adds up to 0.750.
    // Aamodel{1,2 lacks its closing brace and gets the heading without partitions.
    const Table tables[] = {
        {"   Amino acid model probabilities:",
         {"0.250", "0.500", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "0.250"}},
        // 15 has a slot of its own, -1 and 25 none; none is shown.
        {"   Amino acid model probabilities:",
         {"0.000", "0.000", "0.250", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000"}},
        {"   Amino acid model probabilities for partition(s) 3:",
         {"0.250", "0.000", "0.000", "0.500", "0.000", "0.000", "0.000", "0.000", "0.000", "0.000"}},
        {"   Amino acid model probabilities:",
         {"0.000", "0.000", "0.000", "0.000", "0.000", "1.000", "0.000", "0.000", "0.000", "0.000"}},
    };
    // The position is the model's number in the file: 0 is Poisson and 9 is Blossum.
    const char *const models[] = {"Poisson", "Jones", "Dayhoff", "Mtrev", "Mtmam",
                                  "Wag",     "Rtrev", "Cprev",   "Vt",    "Blossum"};
    // Three of the tables have the same heading, so each search starts just after the heading
    // found before it. This also checks that the tables come in column order.
    size_t at = 0;
    for (const Table &table : tables) {
        auto heading = std::find(lines.begin() + at, lines.end(), table.heading);
        ASSERT_NE(heading, lines.end()) << table.heading;
        // The last line read below is heading + 15, so sixteen lines, counting the heading, must
        // be left.
        ASSERT_GE(lines.end() - heading, 16);
        EXPECT_EQ(*(heading - 1), "");
        EXPECT_EQ(*(heading - 2), "");
        EXPECT_EQ(*(heading + 1), "");
        EXPECT_EQ(*(heading + 2), "              Posterior");
        EXPECT_EQ(*(heading + 3), "   Model     Probability");
        EXPECT_EQ(*(heading + 4), "   -------------------");
        for (int k = 0; k < 10; k++) {
            std::string name = models[k];
            EXPECT_EQ(*(heading + 5 + k), "   " + name + std::string(13 - name.size(), ' ') + table.probabilities[k]);
        }
        EXPECT_EQ(*(heading + 15), "   -------------------");
        at = static_cast<size_t>(heading - lines.begin()) + 1;
    }
    // Two rules for each of the four tables; a fifth table, for Aam, would make it ten.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "   -------------------"), 8);
    // A name that only begins "Aamodel" is an ordinary parameter.
    auto header = std::find_if(lines.begin(), lines.end(),
                               [](const std::string &line) { return line.rfind("   Parameter", 0) == 0; });
    ASSERT_NE(header, lines.end());
    EXPECT_EQ((header + 2)->rfind("   Aam       ", 0), 0u) << *(header + 2);
    EXPECT_EQ((header + 3)->rfind("   kappa     ", 0), 0u) << *(header + 3);
    // The closing rule right after kappa shows that Aam and kappa are the only rows: Gen, LnL and
    // the four model columns do not appear among the ordinary parameters.
    EXPECT_EQ((header + 4)->rfind("   -----", 0), 0u);
}

// Without LnL there is neither a plot nor an estimate, but the table is still printed, with 2.5 as
// the mean of 2 and 3. Without Gen only the plot is dropped, and Step is then summarized like any
// other parameter.
TEST_F(Sump, ThePlotNeedsGenAndLnLTheEstimatesLnL) {
    std::string out = Run("g.p", "Gen\tx\t\n1\t2\t\n2\t3\t\n");
    EXPECT_EQ(out.find("Below is a rough plot"), std::string::npos);
    EXPECT_EQ(out.find("Estimated marginal likelihood"), std::string::npos);
    EXPECT_NE(out.find("   x          2.500000"), std::string::npos) << out;
    out = Run("l.p", "Step\tLnL\t\n1\t-2\t\n2\t-3\t\n");
    EXPECT_EQ(out.find("Below is a rough plot"), std::string::npos);
    EXPECT_NE(out.find("   Estimated marginal likelihood = "), std::string::npos) << out;
    // Gen and Step are both left out of the table only when named Gen.
    EXPECT_NE(out.find("   Step    "), std::string::npos) << out;
}

// The file a.p does not exist, so only the messages and the stored settings are checked. The
// refused values that follow must leave a.p and 7 in place.
TEST_F(Sump, OptionsAndRefusals) {
    session::Outcome run = session::Type("sump filename=a.p burnin=7;");
    EXPECT_EQ(run.out.rfind("   Setting sump filename to a.p\n   Setting sump burnin to 7\n"
                            "   Summarizing parameters in file a.p\n",
                            0),
              0u)
        << run.out;
    EXPECT_STREQ(sumpSettings.filename, "a.p");
    EXPECT_EQ(sumpSettings.burnin, 7);
    session::ExpectRefused("sump filename=" + std::string(100, 'n') + ";",
                           "   The sump file name is too long: at most 99 characters are allowed");
    session::ExpectRefused("sump burnin=2.5;",
                           "   Invalid number \"2.5\": expecting a whole number from 0 to 2147483647");
    EXPECT_STREQ(sumpSettings.filename, "a.p");
    EXPECT_EQ(sumpSettings.burnin, 7);
    // Comes last because the refusals above need a matrix to get as far as checking their values.
    matrixDefined = 0;
    session::ExpectRefused("sump burnin=3;", "   A matrix must be specified before sump can be used");
    session::ExpectRefused("sump;", "   A matrix must be specified before sump can be used");
}

// ---------------------------------------------------------------------------
// Column statistics on values with closed forms.

class ColumnStats : public summarytest::SummaryTest {
  protected:
    const ParamFileCommand command = {"Sump", "sump", "%s   Summarizing parameters in file %s\n",
                                      "string for reading sump file"};
    // Returns what GetColumnStats returns and passes its two results through first and second. The
    // values are taken by copy, so sorting them does not change the caller's list.
    int Stats(std::vector<double> values, int mode, double *first, double *second) {
        // For the marginal likelihood the column is handed over in ascending order, with the
        // largest value last.
        if (mode == STATS_MARGINAL_LIKELIHOOD)
            std::sort(values.begin(), values.end());
        // Room for one column with a row for each value, which the copy below fills completely.
        EXPECT_EQ(AllocateParameterValues(command, static_cast<int>(values.size()), 1), 0);
        std::copy(values.begin(), values.end(), parameterValues);
        int result = GetColumnStats(0, first, second, mode);
        // Releases the array before returning, so that one test can call Stats several times.
        LeaveParamFileCommand(command, 0);
        return result;
    }
};

TEST_F(ColumnStats, MeanAndVarianceOverNMinusOne) {
    double mean = 0.0, variance = 0.0;
    EXPECT_EQ(Stats({1, 2, 3, 4}, STATS_MEAN_VARIANCE, &mean, &variance), 0);
    EXPECT_DOUBLE_EQ(mean, 2.5);
    // The squared distances from 2.5 are 2.25, 0.25, 0.25 and 2.25. Their sum of 5 is divided by
    // 3, not by 4.
    EXPECT_DOUBLE_EQ(variance, 5.0 / 3.0);
    // One value would mean dividing by n - 1 = 0; the variance must come out as exactly 0.
    Stats({-7.5}, STATS_MEAN_VARIANCE, &mean, &variance);
    EXPECT_EQ(mean, -7.5);
    EXPECT_EQ(variance, 0.0);
    // Large values with a small spread keep their digits.
    Stats({1e9 + 1, 1e9 + 2, 1e9 + 3}, STATS_MEAN_VARIANCE, &mean, &variance);
    // The squares are near 1e18, beyond the roughly 9e15 up to which a double holds every integer.
    // Subtracting the squared mean from the mean of the squares would therefore lose a variance of
    // 1.
    EXPECT_DOUBLE_EQ(mean, 1e9 + 2);
    EXPECT_NEAR(variance, 1.0, 1e-6);
}

// The likelihoods are averaged on the log scale, relative to the largest, because exp(-1000) is
// zero in a double. For -1000 and -1001 the arithmetic result is -1000 + log(1.3679 / 2), about
// -1000.38, and the harmonic one about -1000.62.
TEST_F(ColumnStats, MarginalLikelihoodLeavesOutTheExtremes) {
    struct Case {
        std::vector<double> lnL;
        double arithmetic;
        double harmonic;
        // 1 when at least one of the two means left out a sample, otherwise 0; it is not a count.
        int leftOut;
    };
    // A mean is divided by the number of samples it kept. In the case with -1041, the harmonic
    // mean drops that sample and averages the other two to exactly -1000; dividing by 3 would give
    // about -999.59. The arithmetic mean keeps it and divides by 3. At -1101 both means drop the
    // sample.
    const Case cases[] = {
        {{-10, -10, -10}, -10, -10, 0},
        {{-1000, -1001}, -1000 + std::log((1 + std::exp(-1.0)) / 2), -1000 - std::log((1 + std::exp(1.0)) / 2), 0},
        // 40 below the largest is still in the harmonic mean, 100 below in the arithmetic one.
        {{-1000, -1040}, -1000 + std::log((1 + std::exp(-40.0)) / 2), -1000 - std::log((1 + std::exp(40.0)) / 2), 0},
        {{-1000, -1100}, -1000 + std::log((1 + std::exp(-100.0)) / 2), -1000.0, 1},
        {{-1000, -1000, -1041}, -1000 + std::log((2 + std::exp(-41.0)) / 3), -1000.0, 1},
        {{-1000, -1101}, -1000.0, -1000.0, 1},
    };
    for (const Case &c : cases) {
        double arithmetic = 0.0, harmonic = 0.0;
        EXPECT_EQ(Stats(c.lnL, STATS_MARGINAL_LIKELIHOOD, &arithmetic, &harmonic), c.leftOut) << c.lnL.back();
        EXPECT_NEAR(arithmetic, c.arithmetic, 1e-9) << c.lnL.back();
        EXPECT_NEAR(harmonic, c.harmonic, 1e-9) << c.lnL.back();
    }
}

// ---------------------------------------------------------------------------

TEST(SortDoubles, SortsEveryOrder) {
    // A fixed seed gives the same arrays on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::vector<double>> inputs;
    // Sizes 0 and 1 have nothing to sort and must pass through unharmed. The 200000 values make
    // runaway recursion or quadratic time show up on the regular patterns below.
    for (int n : {0, 1, 2, 3, 10, 1000, 200000}) {
        std::vector<double> v(n);
        for (double &x : v)
            x = std::uniform_real_distribution<double>(-1e3, 1e3)(random);
        inputs.push_back(v);
        // From here v is sorted, so the next two inputs are the ascending and the descending
        // order. The random order was stored before this.
        std::sort(v.begin(), v.end());
        inputs.push_back(v);
        inputs.push_back(std::vector<double>(v.rbegin(), v.rend()));
        inputs.push_back(std::vector<double>(n, 2.5));
        // For n = 10 this gives 0 1 2 3 4 5 4 3 2 1.
        std::vector<double> pipe(n); // rises then falls
        for (int i = 0; i < n; i++)
            pipe[i] = i < n / 2 ? i : n - i;
        inputs.push_back(pipe);
        // The values repeat as 0 1 2 0 1 2, so long arrays consist almost entirely of duplicates.
        std::vector<double> few(n); // three values only
        for (int i = 0; i < n; i++)
            few[i] = (i * 7) % 3;
        inputs.push_back(few);
    }
    // Each input is copied because SortDoubleArray sorts in place. Exact comparison is right here,
    // since sorting moves values without computing new ones.
    for (std::vector<double> v : inputs) {
        std::vector<double> expected = v;
        std::sort(expected.begin(), expected.end());
        SortDoubleArray(v.data(), static_cast<int>(v.size()));
        EXPECT_EQ(v, expected) << v.size();
    }
}

} // namespace
