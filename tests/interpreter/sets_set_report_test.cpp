// Set Autoclose and Nowarnings, and the three Report formats: the values
// that the commands store and the refusals that keep the old ones.
#include <string>

#include "interpreter/matrix_storage.h"
#include "interpreter/set_report.h"
#include "interpreter/sets_support.h"

namespace {

using setstest::HasLine;
using setstest::Type;

// SetUp clears autocloseFlag and nowarningsFlag by hand because DeleteQuietly leaves them alone,
// while it does put reportSettings back to its defaults. TearDown runs the same steps, so no flag
// set here leaks into a later suite.
class SetReportTest : public testing::Test {
  protected:
    void SetUp() override {
        setstest::DeleteQuietly();
        autocloseFlag = 0;
        nowarningsFlag = 0;
    }
    void TearDown() override { SetUp(); }
};

TEST_F(SetReportTest, FlagsTakeYesOrNoByPrefix) {
    auto run = Type({"set autoclose=y nowarnings=YES;"});
    ASSERT_EQ(run.result, 0) << run.out;
    EXPECT_EQ(run.out, "   Setting autoclose to yes\n   Setting nowarnings to yes\n");
    EXPECT_EQ(autocloseFlag, 1);
    EXPECT_EQ(nowarningsFlag, 1);

    // Both flags stand at 1 when these commands run, so the checks below tell a kept value from
    // one that was cleared on refusal.
    auto refused = Type({"set autoclose=maybe;", "set nowarnings=on;"});
    EXPECT_TRUE(HasLine(refused.out, "   No valid match for argument \"maybe\"")) << refused.out;
    EXPECT_TRUE(HasLine(refused.out, "   Invalid argument for autoclose")) << refused.out;
    EXPECT_TRUE(HasLine(refused.out, "   Invalid argument for nowarnings")) << refused.out;
    EXPECT_TRUE(HasLine(refused.out, "   Error when setting parameter \"Nowarnings\" (2)")) << refused.out;
    EXPECT_EQ(autocloseFlag, 1);
    EXPECT_EQ(nowarningsFlag, 1);

    // The reversed order, the blanks around "=" and the short "n" must give the same result as the
    // compact form above.
    ASSERT_EQ(Type({"set nowarnings = n autoclose = no;"}).result, 0);
    EXPECT_EQ(autocloseFlag, 0);
    EXPECT_EQ(nowarningsFlag, 0);
}

TEST_F(SetReportTest, FlagsOutliveANewDataBlock) {
    ASSERT_EQ(Type({"set autoclose=yes nowarnings=yes;"}).result, 0);
    setstest::DeleteQuietly();
    EXPECT_EQ(autocloseFlag, 1);
    EXPECT_EQ(nowarningsFlag, 1);
}

TEST_F(SetReportTest, PartitionNeedsAMatrixAtItsEquals) {
    // Parameters take effect from left to right: autoclose is stored before partition reaches its
    // "=" and fails for want of a matrix. The command returns 1, yet the earlier setting is not
    // rolled back.
    auto run = Type({"set autoclose=yes partition=1;"});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(autocloseFlag, 1);
    EXPECT_TRUE(HasLine(run.out, "   A character matrix must be defined first")) << run.out;
}

TEST_F(SetReportTest, ReportKeepsAFieldWhoseValueIsBad) {
    // A bad report value is reported without failing the command. The result stays 0, revmat keeps
    // its default "Ratio", and ratemult, which follows the bad value, is still read and stored.
    auto run = Type({"report tratio=dir revmat=xyz ratemult=r;"});
    ASSERT_EQ(run.result, 0) << run.out;
    EXPECT_EQ(run.out, "   Setting tratio report format to \"Dir\"\n"
                       "   No valid match for argument \"xyz\"\n"
                       "   Incorrect revmat format argument\n"
                       "   Setting ratemult report format to \"Ratio\"\n");
    EXPECT_STREQ(reportSettings.tratio, "Dir");
    EXPECT_STREQ(reportSettings.revmat, "Ratio");
    EXPECT_STREQ(reportSettings.ratemult, "Ratio");

    // Values match in any case and by prefix, and what is stored is the full canonical word: "DIR"
    // becomes "Dir" and "s" becomes "Scaled".
    auto more = Type({"report revmat = DIR ratemult = s;"});
    ASSERT_EQ(more.result, 0) << more.out;
    EXPECT_STREQ(reportSettings.revmat, "Dir");
    EXPECT_STREQ(reportSettings.ratemult, "Scaled");
    // A new data block puts the defaults back.
    setstest::DeleteQuietly();
    // tratio and revmat both held "Dir" before the deletion, so "Ratio" here comes from the reset.
    EXPECT_STREQ(reportSettings.tratio, "Ratio");
    EXPECT_STREQ(reportSettings.revmat, "Ratio");
    EXPECT_STREQ(reportSettings.ratemult, "Scaled");
}

} // namespace
