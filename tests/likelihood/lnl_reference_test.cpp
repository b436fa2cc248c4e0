// The chain log likelihood of fixed trees under fixed models against the
// values of independent programs (tools/make_likelihood_reference.py wrote
// data/lnl_reference.txt with iqtree2, phyml, baseml and codeml): DNA models
// with and without gamma and invariable sites on 17 and 54 taxa, every fixed
// amino-acid model and Equalin with user frequencies, codon models with one
// omega, and 2,000 taxa on long branches, where the value exists only
// through rescaling.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "likelihood/chain_trees.h"
#include "likelihood/like_run_setup.h"
#include "likelihood/lnl_reference_cases.h"
#include "likelihood/run_state.h"
#include "likelihood/state_copy.h"
#include "support/session.h"
#include "support/test_support.h"

namespace {

using likesetup::LikeRunTest;

using lnlcases::ReferenceCase;

std::vector<ReferenceCase> ReadReferences() { return lnlcases::ReadReferenceCases("lnl_reference.txt"); }

TEST_F(LikeRunTest, FixedModelsMatchTheReferencePrograms) {
    const std::vector<ReferenceCase> cases = ReadReferences();
    ASSERT_EQ(cases.size(), 50u) << "data/lnl_reference.txt unread";
    for (const ReferenceCase &c : cases) {
        SCOPED_TRACE(c.name + " (" + c.program + ") " + c.commands);
        const rundata::StepOutcome prepared = lnlcases::PrepareReferenceRun(c);
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        MarkScalerNodes();
        EXPECT_NEAR(likesetup::FullLnLike(0), c.lnL, 1e-6);
        likesetup::EndRun();
    }
}

// Without any scaler node every site likelihood of the 2,000 taxa lies
// below the smallest double: the evaluation fails, so the reference value
// above was reached only through rescaling.
TEST_F(LikeRunTest, LongBranchesOnTwoThousandTaxaNeedRescaling) {
    const std::vector<ReferenceCase> cases = ReadReferences();
    int seen = 0;
    for (const ReferenceCase &c : cases) {
        if (c.name.rfind("sim2000_", 0) != 0)
            continue;
        SCOPED_TRACE(c.name);
        seen++;
        const rundata::StepOutcome prepared = lnlcases::PrepareReferenceRun(c);
        ASSERT_EQ(prepared.result, 0) << prepared.out;
        ChainTree *tree = GetChainTreeByIndex(0, 0, curState[0]);
        for (int i = 0; i < tree->nodeCount; i++)
            tree->postorder[i]->rescaleHere = 0;
        testing::internal::CaptureStdout();
        const QrlFlt plain = likesetup::FullLnLike(0);
        const std::string warning = testing::internal::GetCapturedStdout();
        EXPECT_EQ(plain, -INFINITY);
        EXPECT_NE(warning.find("WARNING: In LIKE_EPSILON"), std::string::npos) << warning;
        MarkScalerNodes();
        EXPECT_NEAR(likesetup::FullLnLike(0), c.lnL, 1e-6);
        likesetup::EndRun();
    }
    EXPECT_EQ(seen, 2);
}

} // namespace
