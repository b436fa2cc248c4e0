// The consensus trees of Sumt against Debian's sumtrees on the same files
// (tests/summary/data/consensus_reference.txt), and its tree probabilities
// and credible sets against a count made by the script that wrote the
// fixtures (tests/summary/data/tree_probs_reference.txt); both written by
// tools/make_consensus_reference.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "summary/consensus_support.h"
#include "summary/sumt_support.h"

namespace {

// The keys of splits name a branch's taxa in the order of the matrix, not of the alphabet, joined
// by ",". NewickSplits builds its keys the same way, so the two can be compared as plain strings:
// "Gamma,Delta" matches, "Delta,Gamma" would not.
struct ConsensusBlock {
    std::string fixture;
    std::string contype;
    std::map<std::string, contest::Branch> splits;
};

std::vector<ConsensusBlock> LoadConsensusReference() {
    std::ifstream in(testsupport::TestDataPath("summary/data/consensus_reference.txt"));
    std::vector<ConsensusBlock> blocks;
    std::string line;
    // A "fixture" line opens a block and every other line adds one split to the block opened last.
    // The data must therefore begin with a "fixture" line, because blocks.back() needs a block to
    // exist.
    while (std::getline(in, line)) {
        if (line.rfind("fixture ", 0) == 0) {
            // The widths in the format, 199 and 49, are one less than the arrays and leave room
            // for the closing zero.
            char name[200], contype[50];
            EXPECT_EQ(std::sscanf(line.c_str(), "fixture %199s contype %49s", name, contype), 2);
            blocks.push_back({name, contype, {}});
            continue;
        }
        std::istringstream fields(line);
        std::string names;
        contest::Branch branch;
        // The names end at the tab; support and length follow, separated by white space.
        std::getline(fields, names, '\t');
        fields >> branch.support >> branch.length;
        blocks.back().splits[names] = branch;
    }
    return blocks;
}

class ConsensusReference : public sumttest::SumtTest {
  protected:
    void SetUp() override {
        SumtTest::SetUp();
        nowarningsFlag = 1;
    }
    // Sumt on a fixture, with the matrix its taxa come from; the outputs
    // are named after the matrix.
    std::string RunSumt(const std::string &fixture, const std::string &options) {
        UseMatrix(contest::MatrixOf(fixture));
        UseFixture(fixture);
        session::Outcome run = session::Type("sumt filename=" + fixture + " " + options + ";");
        // A fatal ASSERT cannot be used here, since gtest allows it only in functions that return
        // void. After a failed run the test goes on with whatever was printed.
        EXPECT_EQ(run.result, 0) << run.out;
        return run.out;
    }
};

// Each block is one run of Sumt with its own contype. The consensus file is read back into splits
// and compared split by split, so neither the order of clades nor the place of the root in the
// Newick text matters.
TEST_F(ConsensusReference, TreesEqualThoseOfSumtrees) {
    std::vector<ConsensusBlock> blocks = LoadConsensusReference();
    ASSERT_EQ(blocks.size(), 6u);
    for (const ConsensusBlock &block : blocks) {
        SCOPED_TRACE(block.fixture + " " + block.contype);
        RunSumt(block.fixture, "contype=" + block.contype);
        const std::vector<std::string> taxa = contest::TaxaOf(block.fixture);
        std::string con = testsupport::ReadWholeFile(contest::MatrixOf(block.fixture) + ".con");
        // Any contype other than "Halfcompat" is looked up under the name of the fully resolved
        // tree.
        const char *name = block.contype == "Halfcompat" ? "tree con_50_majrule = " : "tree con_all_compat = ";
        std::vector<std::string> trees = contest::TreeTexts(con, name);
        // The file holds the tree twice under one name, first with support values and then
        // without. Blocks with the same matrix write to the same ".con" file, so the count of two
        // also shows that a run replaces the file instead of adding to it.
        ASSERT_EQ(trees.size(), 2u) << con;
        contest::NewickSplits withSupport(trees[0], taxa[0], taxa);
        contest::NewickSplits plain(trees[1], taxa[0], taxa);
        // Equal sizes, together with finding each expected name below, mean that the two sets of
        // splits are the same and the tree has no extra one.
        ASSERT_EQ(withSupport.splits.size(), block.splits.size()) << trees[0];
        for (const auto &[names, expected] : block.splits) {
            SCOPED_TRACE(names);
            ASSERT_EQ(withSupport.splits.count(names), 1u) << trees[0];
            const contest::Branch &got = withSupport.splits[names];
            char written[16];
            std::snprintf(written, sizeof(written), "%1.2lf", expected.support);
            // The support is compared to half a unit of the second decimal: 2/3 written as 0.67 is
            // off by 0.0033 and passes. The 1e-9 absorbs the rounding of the subtraction itself.
            EXPECT_NEAR(got.support, expected.support, 0.005 + 1e-9);
            EXPECT_NEAR(got.length, expected.length, 1e-6);
            ASSERT_EQ(plain.splits.count(names), 1u);
            // No number follows a clade in the second tree, so NewickSplits leaves the default
            // support of exactly 1.
            EXPECT_EQ(plain.splits[names].support, 1.0);
            EXPECT_NEAR(plain.splits[names].length, expected.length, 1e-6);
        }
        session::DeleteQuietly();
    }
}

// The member trees is the size of the sample, by which counts are divided to give probabilities;
// distinct is the number of different topologies in it.
struct ProbBlock {
    std::string fixture;
    int trees = 0;
    int distinct = 0;
    std::map<std::string, int> sets; // "0.5" -> trees in the set
    std::map<std::string, int> counts; // topology -> trees
};

std::vector<ProbBlock> LoadProbReference() {
    std::ifstream in(testsupport::TestDataPath("summary/data/tree_probs_reference.txt"));
    std::vector<ProbBlock> blocks;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("fixture ", 0) == 0) {
            std::istringstream fields(line);
            ProbBlock block;
            std::string word;
            // The header alternates labels and values. The labels are read into word and dropped,
            // the last one standing before the list of credible sets.
            fields >> word >> block.fixture >> word >> block.trees >> word >> block.distinct >> word;
            while (fields >> word) {
                // An entry such as "0.95:7" becomes sets["0.95"] = 7. The level stays text, so no
                // rounding can spoil the lookup.
                size_t colon = word.find(':');
                block.sets[word.substr(0, colon)] = std::stoi(word.substr(colon + 1));
            }
            blocks.push_back(block);
            continue;
        }
        // Only the tab separates the count from the topology, which itself holds blanks between
        // its splits.
        size_t tab = line.find('\t');
        blocks.back().counts[line.substr(tab + 1)] = std::stoi(line.substr(0, tab));
    }
    return blocks;
}

// The topology of a tree as the reference writes it: its splits of more
// than one taxon on each side, sorted, joined by blanks.
std::string TopologyKey(const contest::NewickSplits &tree, size_t taxa) {
    std::vector<std::string> keys;
    for (const auto &[names, branch] : tree.splits) {
        // One comma less than names: "Cat,Dog" has one comma and two members.
        size_t members = static_cast<size_t>(std::count(names.begin(), names.end(), ',')) + 1;
        // The names never include the first taxon, so a split of taxa - 1 members only cuts that
        // taxon off and says nothing about the topology. With ten taxa, sizes 2 to 8 are kept.
        if (members > 1 && members < taxa - 1)
            keys.push_back(names);
    }
    std::sort(keys.begin(), keys.end());
    std::string key;
    for (const std::string &k : keys)
        key += (key.empty() ? "" : " ") + k;
    return key;
}

// Each tree of the ".trprobs" file is reduced to its topology key and looked up in the reference
// count, from which its whole line head is then rebuilt. The file name is fixed below, so the
// reference may only hold fixtures of the matrix sumt_con.nex.
TEST_F(ConsensusReference, TreeProbabilitiesAndCredibleSetsEqualACount) {
    std::vector<ProbBlock> blocks = LoadProbReference();
    ASSERT_EQ(blocks.size(), 3u);
    for (const ProbBlock &block : blocks) {
        SCOPED_TRACE(block.fixture);
        std::string out = RunSumt(block.fixture, "");
        const std::vector<std::string> taxa = contest::TaxaOf(block.fixture);
        std::string file = testsupport::ReadWholeFile("sumt_con.nex.trprobs");
        std::map<std::string, std::string> numbers;
        // The translate table numbers the taxa from 1 and closes with ";" after the last, for
        // example "    1 Ant," and "   10 Jay;". The same numbers go into the map that turns the
        // tips of the trees back into names.
        for (size_t k = 0; k < taxa.size(); k++) {
            char entry[120];
            std::snprintf(entry, sizeof(entry), "   %2d %s%s\n", static_cast<int>(k + 1), taxa[k].c_str(),
                          k + 1 == taxa.size() ? ";" : ",");
            EXPECT_NE(file.find(entry), std::string::npos) << entry;
            numbers[std::to_string(k + 1)] = taxa[k];
        }
        std::vector<std::string> trees = contest::TreeTexts(file, "   tree tree_");
        ASSERT_EQ(static_cast<int>(trees.size()), block.distinct);
        std::set<std::string> seen;
        // Starts at the sample size, which no count can exceed, so the first tree passes the order
        // check.
        int previous = block.trees;
        int cumulative = 0;
        int j = 0;
        // TreeTexts took its texts from these same lines in the same order, so j pairs each line
        // with its tree.
        for (const std::string &line : summarytest::Lines(file)) {
            if (line.find("   tree tree_") != 0)
                continue;
            contest::NewickSplits tree(trees[j], taxa[0], taxa, numbers);
            std::string key = TopologyKey(tree, taxa.size());
            ASSERT_EQ(block.counts.count(key), 1u) << trees[j];
            // insert reports false for a topology met before. With the number of trees checked
            // above, the file must list block.distinct different topologies.
            EXPECT_EQ(seen.insert(key).second, true);
            int count = block.counts.at(key);
            // Trees come in falling order of count; equal counts may follow each other.
            EXPECT_LE(count, previous);
            previous = count;
            cumulative += count;
            char head[200];
            // The cumulative value already includes this tree. With counts of 10 and then 5 in a
            // sample of 20, the second line starts "   tree tree_2 [p = 0.250, P = 0.750] = [&W
            // 0.250000] (".
            double p = static_cast<double>(count) / block.trees;
            std::snprintf(head, sizeof(head), "   tree tree_%d [p = %1.3lf, P = %1.3lf] = [&W %1.6lf] (", j + 1, p,
                          static_cast<double>(cumulative) / block.trees, p);
            // rfind with position 0 can match only at the start of the line, which makes it a test
            // for a prefix.
            EXPECT_EQ(line.rfind(head, 0), 0u) << line << "\n" << head;
            j++;
        }
        EXPECT_EQ(file.substr(file.size() - 5), "end;\n");
        EXPECT_EQ(session::HasLine(out, "   Credible sets of trees (" + std::to_string(block.distinct) +
                                            " trees sampled):"),
                  1)
            << out;
        // A set of one tree is named only at 99 %, where the line is always printed.
        for (const auto &[level, size] : block.sets) {
            std::string percent = level == "0.5" ? "50" : level == "0.9" ? "90" : level == "0.95" ? "95" : "99";
            std::string text = "      " + percent + " % credible set contains ";
            if (size > 1 || percent == "99")
                EXPECT_EQ(session::HasLine(out, text + std::to_string(size) + " trees"), 1) << out;
            else
                EXPECT_EQ(out.find(text), std::string::npos) << out;
        }
        session::DeleteQuietly();
    }
}

} // namespace
