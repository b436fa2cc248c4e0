// Runs Sumt and the tree-file reader in a fresh folder of their own, with a
// character matrix read from a fixture.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/run_conditions.h"
#include "mcmc/chain_settings.h"
#include "summary/partition_tables.h"
#include "summary/sample_tree.h"
#include "summary/summary_support.h"
#include "summary/tree_file.h"
#include "summary/trees_block.h"

namespace sumttest {

// One split of the sample: the names on the side without the first taxon
// found, with its count and branch-length statistics.
struct Split {
    int count = 0;
    int lengths = 0;
    double mean = 0.0;
    double sd = 0.0;
};

class SumtTest : public summarytest::SummaryTest {
  protected:
    void SetUp() override {
        summarytest::SummaryTest::SetUp();
        matrixDefined = 0;
        nowarningsFlag = 0;
        ResetSumtSettings();
    }
    void TearDown() override {
        LeaveTreeFile();
        FreeSummaryTables();
        session::DeleteQuietly();
        nowarningsFlag = 0;
        summarytest::SummaryTest::TearDown();
    }

    // Reads the matrix of a fixture; the output files are named after it.
    void UseMatrix(const std::string &name) {
        UseFixture(name);
        session::Outcome run = session::ExecutePath(name);
        ASSERT_EQ(run.result, 0) << run.out;
        ASSERT_EQ(matrixDefined, 1);
    }

    // Runs the reader alone and keeps its tables for the test to read.
    int ReadOnly(const std::string &file, int burnin, std::string *out = nullptr) {
        static const TreeFileCommand command = {"Sumt", "sumt", "", 1};
        sumtSettings.burnin = burnin;
        testing::internal::CaptureStdout();
        int result = ReadTreeFile(command, file.c_str(), burnin);
        std::string printed = testing::internal::GetCapturedStdout();
        if (out != nullptr)
            *out = printed;
        return result;
    }

    // The splits of the tables ReadOnly left, keyed by taxon names.
    std::map<std::string, Split> SplitsOfTables() {
        std::map<std::string, Split> splits;
        int first = -1;
        for (int t = 0; t < ntax && first < 0; t++)
            if (taxaFound[t] == 1)
                first = t;
        for (int id = 0; id < numTreePartsFound; id++) {
            const int *bits = treePartsFound + static_cast<size_t>(id) * taxonBitsWords;
            int flip = TestTaxonBit(first, bits);
            std::string names;
            for (int t = 0; t < ntax; t++) {
                if (taxaFound[t] != 1 || TestTaxonBit(t, bits) == flip)
                    continue;
                names += (names.empty() ? "" : ",") + std::string(MatrixTaxonName(t));
            }
            Split &split = splits[names];
            split.count = numFoundOfThisPart[id];
            split.lengths = numBrlensOfThisPart[id];
            split.mean = aBrlens[id];
            split.sd = split.lengths > 1 ? std::sqrt(sBrlens[id] / (split.lengths - 1)) : 0.0;
        }
        return splits;
    }
};

inline void ExpectNoTablesLeft() {
    const int flags[] = {ALLOC_SUMT_NODES,     ALLOC_TREE_LINE_BUFFER, ALLOC_TREE_BITS,   ALLOC_TREE_PARTS_FOUND,
                         ALLOC_NUM_FOUND_OF_THIS_PART, ALLOC_A_BRLENS, ALLOC_A_OLD_BRLENS, ALLOC_S_BRLENS,
                         ALLOC_TAXA_FOUND,     ALLOC_FULL_TREE_PART_IDS, ALLOC_PART_ORIG_ORDER, ALLOC_PRUNED_TAXA};
    for (int flag : flags)
        EXPECT_EQ(allocFlags[flag], 0) << "flag " << flag;
    EXPECT_EQ(treesBlockOpen, 0);
}

} // namespace sumttest
