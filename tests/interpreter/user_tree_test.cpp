/*
 * Types the interpreter's tree commands (usertree, outgroup, root, deroot, showtree) as lines and
 * checks both the printed text and the linked nodes left in global state. A test loads a matrix of
 * named taxa, types commands, then walks from userTreeRoot or looks tips up by name. An unrooted
 * tree hangs on the outgroup tip itself; a rooted one has an extra root node whose left child
 * joins the outgroup, on its right, to the rest. Tests that need several matrices call TearDown
 * before each new load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/command_table.h"
#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/tokenizer.h"
#include "interpreter/user_tree.h"
#include "support/session.h"
#include "support/test_support.h"

namespace {

// Matrix, tree and block flags live in globals, so the fixture sets a known state before each test
// and drops the matrix after it.
class UserTree : public testing::Test {
  protected:
    void SetUp() override {
        InitParmTable();
        SetMessageIndent(0);
        dataBlockOpen = ownBlockOpen = foreignBlockOpen = commentOpen = 0;
    }
    // Some tests also call this themselves, even before their first Load, so it has to work with
    // no matrix present. The capture keeps what DeleteMatrix prints out of the test log.
    void TearDown() override {
        testing::internal::CaptureStdout();
        DeleteMatrix();
        testing::internal::GetCapturedStdout();
    }

    // A matrix of the given taxa, taken as read.
    void Load(const std::vector<std::string> &names) {
        testing::internal::CaptureStdout();
        ASSERT_EQ(CreateMatrix(static_cast<int>(names.size()), 1), 0);
        // Names go in one by one in matrix order, so a name's position, counted from 0, is its
        // taxon number in the nodes.
        for (const std::string &name : names) {
            int count = 0;
            ASSERT_EQ(AddNameToList(name.c_str(), taxaNames, &count), 0);
        }
        testing::internal::GetCapturedStdout();
        // No matrix text is typed in, so the matrix is marked as defined by hand.
        matrixDefined = 1;
    }
    void LoadNumbered(int n, const char *prefix = "T") {
        std::vector<std::string> names;
        for (int i = 1; i <= n; i++)
            names.push_back(prefix + std::to_string(i));
        Load(names);
    }

    // Returns the command's result, 0 for success and 1 for a refusal in these tests.
    int Type(const std::string &line, std::string *output = nullptr) {
        session::Outcome run = session::Type(line);
        if (output != nullptr)
            *output = run.out;
        return run.result;
    }
};

// Matches the exact name and gives nullptr when no node has it. The pointer goes into userNodes
// itself, so tests can compare it with links in the tree.
const NodeRec *Tip(const char *name) {
    for (int i = 0; i < 2 * ntax; i++)
        if (std::string(userNodes[i].name) == name)
            return &userNodes[i];
    return nullptr;
}

// Returns a set, so the order of children does not affect a comparison. Only a node without
// children counts as a tip: the outgroup of an unrooted tree has a left child, so its own name is
// left out.
std::set<std::string> TipsBelow(const NodeRec *node) {
    if (node == nullptr)
        return {};
    if (node->left == nullptr && node->right == nullptr)
        return {node->name};
    std::set<std::string> tips = TipsBelow(node->left);
    std::set<std::string> right = TipsBelow(node->right);
    tips.insert(right.begin(), right.end());
    return tips;
}

// Sum of branch lengths between two nodes, through their last common node.
double PathLength(const NodeRec *a, const NodeRec *b) {
    // Distance from a to itself (0) and to each of its ancestors. The climb from b stops at the
    // first node found here. In (1:0.1,2:0.2,(3,4)), hung on tip A, the climb from B adds 0.2 and
    // the top's 0.1 before it meets A, giving 0.3.
    std::map<const NodeRec *, double> up;
    double sum = 0.0;
    for (const NodeRec *p = a; p != nullptr; p = p->ancestor) {
        up[p] = sum;
        sum += p->brlen;
    }
    sum = 0.0;
    for (const NodeRec *p = b; p != nullptr; p = p->ancestor) {
        auto found = up.find(p);
        if (found != up.end())
            return found->second + sum;
        sum += p->brlen;
    }
    return -1.0;
}

// Every node reachable from the root points back at its parent, and the
// tree holds the number of nodes its form must have.
void ExpectConsistentTree(int n) {
    std::vector<NodeRec *> nodes(2 * n);
    int count = 0;
    ListNodesPostorder(userTreeRoot, nodes.data(), &count);
    // Rooted: n tips, n - 1 interior nodes and the extra root. Unrooted: n tips, one of them the
    // root, and n - 2 interior nodes. Four taxa give 8 and 6.
    EXPECT_EQ(count, rootedUserTree == 1 ? 2 * n : 2 * n - 2);
    EXPECT_EQ(userTreeRoot->ancestor, nullptr);
    EXPECT_EQ(userTreeRoot->right, nullptr);
    for (int i = 0; i < count; i++) {
        const NodeRec *node = nodes[i];
        if (node->left != nullptr) {
            EXPECT_EQ(node->left->ancestor, node);
        }
        if (node->right != nullptr) {
            EXPECT_EQ(node->right->ancestor, node);
        }
    }
}

// With no outgroup chosen the first taxon serves, so tip A becomes the root and the rest of the
// tree hangs from its left link.
TEST_F(UserTree, UnrootedTreeHangsOnTheOutgroupTip) {
    Load({"A", "B", "C", "D"});
    std::string output;
    ASSERT_EQ(Type("usertree = (A,B,(C,D));", &output), 0) << output;
    EXPECT_EQ(output, "   Defining a unrooted user tree\n");
    EXPECT_EQ(hasUserTree, 1);
    EXPECT_EQ(rootedUserTree, 0);
    ASSERT_EQ(userTreeRoot, Tip("A"));
    EXPECT_EQ(userTreeRoot->number, 0);
    const NodeRec *top = userTreeRoot->left;
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->number, 5); // interior nodes 4 and 5, the top last
    std::set<std::set<std::string>> sides = {TipsBelow(top->left), TipsBelow(top->right)};
    EXPECT_EQ(sides, (std::set<std::set<std::string>>{{"B"}, {"C", "D"}}));
    ExpectConsistentTree(4);
}

// The typed root lies between (A,B) and (C,D), but the stored tree is rooted on the branch to A:
// the typed position of the root is not kept.
TEST_F(UserTree, RootedTreeIsRootedOnTheOutgroupBranch) {
    Load({"A", "B", "C", "D"});
    std::string output;
    ASSERT_EQ(Type("usertree = ((A:0.4,B:0.1):0.2,(C:0.3,D:0.5):0.6);", &output), 0) << output;
    EXPECT_EQ(output, "   Defining a rooted user tree\n");
    EXPECT_EQ(rootedUserTree, 1);
    EXPECT_EQ(userTreeHasBrlens, 1);
    EXPECT_EQ(userTreeRoot->number, 2 * 4 - 1);
    const NodeRec *r = userTreeRoot->left;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->right, Tip("A"));
    EXPECT_EQ(TipsBelow(r->left), (std::set<std::string>{"B", "C", "D"}));
    // The root halves A's branch of 0.4.
    EXPECT_DOUBLE_EQ(r->right->brlen, 0.2);
    EXPECT_DOUBLE_EQ(r->left->brlen, 0.2);
    ExpectConsistentTree(4);
}

// Six taxa give tips 0 to 5 and, unrooted, four interior nodes 6 to 9. Rooting brings two more, 10
// and 11, which come last in postorder.
TEST_F(UserTree, InteriorNodesAreNumberedFromNtaxInPostorder) {
    LoadNumbered(6);
    ASSERT_EQ(Type("usertree = ((T1,T2),(T3,T4),(T5,T6));"), 0);
    std::vector<NodeRec *> nodes(12);
    int count = 0;
    ListNodesPostorder(userTreeRoot, nodes.data(), &count);
    std::vector<int> interior;
    for (int i = 0; i < count; i++) {
        if (nodes[i]->left == nullptr && nodes[i]->right == nullptr) {
            // Skipping the T leaves the number in the name, so T3 has to be taxon 2.
            EXPECT_EQ(nodes[i]->number, std::stoi(nodes[i]->name + 1) - 1);
        } else if (nodes[i] != userTreeRoot) {
            // The root is T1, a tip with a child, so it must be kept out of the interior list.
            interior.push_back(nodes[i]->number);
        }
        EXPECT_EQ(nodes[i]->mark, 0);
    }
    EXPECT_EQ(interior, (std::vector<int>{6, 7, 8, 9}));
    EXPECT_EQ(userTreeRoot->number, 0); // the root tip keeps its taxon
    ASSERT_EQ(Type("root;"), 0);
    count = 0;
    ListNodesPostorder(userTreeRoot, nodes.data(), &count);
    interior.clear();
    // A left child is now enough to tell interior nodes apart, because T1 is an ordinary tip
    // again.
    for (int i = 0; i < count; i++)
        if (nodes[i]->left != nullptr)
            interior.push_back(nodes[i]->number);
    EXPECT_EQ(interior, (std::vector<int>{6, 7, 8, 9, 10, 11}));
}

// Digits in a tree can be a taxon's position, its name or, after a colon, a length. A matching
// name wins over the position: with the names in reverse order, 1 means the fourth taxon.
TEST_F(UserTree, TaxaByNumberAndNumbersThatAreNames) {
    Load({"A", "B", "C", "D"});
    // The length after taxon 1 must not turn taxon 2 into a length.
    ASSERT_EQ(Type("usertree = (1:0.1,2:0.2,(3,4));"), 0);
    EXPECT_DOUBLE_EQ(PathLength(Tip("A"), Tip("B")), 0.3);
    EXPECT_EQ(TipsBelow(userTreeRoot->left), (std::set<std::string>{"B", "C", "D"}));

    TearDown();
    // Names that read as numbers mean the taxon of that name.
    Load({"4", "3", "2", "1"});
    ASSERT_EQ(Type("usertree = (1,2,(3,4));"), 0);
    EXPECT_EQ(Tip("1")->number, 3);
    EXPECT_EQ(Tip("4")->number, 0);
    EXPECT_EQ(userTreeRoot, Tip("4")); // taxon 1 in matrix order is the outgroup
}

// Each bad tree is typed over a good one, so a row passes only if the old tree is dropped as well
// as the new one refused.
TEST_F(UserTree, RefusedTreesLeaveNoUserTree) {
    struct Row {
        const char *tree;
        const char *message;
    };
    // There are five taxa, so 6 and 0 are out of range. One kind of mistake can have two wordings:
    // (A,(B,C,D),E) gives the plain text, while (A,(B,C,(D,E))) gives the ERROR form, whose
    // leading newline is part of the expected output.
    const Row rows[] = {
        {"(A,A,B)", "   Taxon name A already used in tree\n"},
        {"(A,B,C,D)", "   Tree is not bifurcating\n"},
        {"(A,B,(C,D,E))", "   Tree is not bifurcating\n"},
        {"(A,(B,C,D),E)", "   Tree is not bifurcating\n"},
        {"(A,(B,C,(D,E)))", "\n   ERROR: Tree is not bifurcating\n"},
        {"(A,B,(C),(D,E))", "\n   ERROR: Tree is not bifurcating\n"},
        {"(A,B,(C,D))", "   Taxon E is missing from the user tree: the tree must hold every taxon\n"},
        {"((A),B,(C,(D,E)))", "   The user tree has a node with a single descendant\n"},
        {"(A,B,((C),(D,E)))", "   The user tree has a node with a single descendant\n"},
        {"(A,B,((C,D,E)))", "   Tree is not bifurcating\n"},
        {"((((A,B),C),(D,E)))", "   The user tree has a node with a single descendant\n"},
        {"(A,B,(C,(D,(E))))", "   The user tree has a node with a single descendant\n"},
        {"(A,B,(C,(D,X)))", "   Could not find taxon X in list of taxa\n"},
        {"(1,2,(3,(4,6)))", "   Taxon number is out of range\n"},
        {"(1,2,(3,(4,0)))", "   Taxon number is out of range\n"},
        {"(1,2,(3,(4,4)))", "   Taxon name 4 has already been used in tree\n"},
        {"(1,2,(3,(4,1.5)))", "   Invalid taxon number \"1.5\"\n"},
        {"(A:0.1,B:1.2.3,(C,(D,E)))", "   Invalid branch length \"1.2.3\"\n"},
        {"(A,B,(C,(D,E))))", "\n   ERROR: Something wrong with user tree\n"},
        {"(A,B,(C,(D,E))", "\n   ERROR: Something wrong with user tree\n"},
    };
    Load({"A", "B", "C", "D", "E"});
    for (const Row &row : rows) {
        ASSERT_EQ(Type("usertree = ((A,B),C,(D,E));"), 0);
        ASSERT_EQ(hasUserTree, 1);
        std::string output;
        EXPECT_EQ(Type(std::string("usertree = ") + row.tree + ";", &output), 1) << row.tree;
        // Position 0 means that the message comes first; more text may follow it.
        EXPECT_EQ(output.find(row.message), 0u) << row.tree << "\n" << output;
        EXPECT_EQ(output.find("Defining a"), std::string::npos) << row.tree;
        EXPECT_EQ(hasUserTree, 0) << row.tree;
        std::string shown;
        Type("showtree;", &shown);
        EXPECT_EQ(shown, "   A user tree has not been defined\n") << row.tree;
    }
}

// The first commands run before Load on purpose, as the fixture starts without a matrix. The
// refused outgroup command must also leave the choice at taxon 0.
TEST_F(UserTree, TooFewTaxaOrNoMatrix) {
    std::string output;
    EXPECT_EQ(Type("usertree = (A,B,C);", &output), 1);
    EXPECT_EQ(output.find("   A matrix must be specified before a user tree can be defined\n"), 0u) << output;
    EXPECT_EQ(Type("outgroup 2;", &output), 1);
    EXPECT_EQ(output.find("   A matrix must be specified before an outgroup can be defined\n"), 0u) << output;
    EXPECT_EQ(outgroupTaxon, 0);
    Load({"A", "B"});
    EXPECT_EQ(Type("usertree = (A,B);", &output), 1);
    EXPECT_EQ(output.find("   A user tree needs at least three taxa\n"), 0u) << output;
    EXPECT_EQ(hasUserTree, 0);
}

// The rows run in order on one matrix and outgroupTaxon carries over: once "outgroup 5" has set it
// to 4, the refused lines after it must leave that 4 in place.
TEST_F(UserTree, OutgroupChoices) {
    Load({"A", "B", "C", "D", "5"});
    struct Row {
        const char *line;
        int result;
        int outgroup;
        const char *message;
    };
    // Names match without regard to case and are shown as stored, so d prints D. The fifth taxon
    // is named 5, so name and position agree there. 99999999999 does not fit a 32-bit int and is
    // reported as invalid, not as out of range.
    const Row rows[] = {
        {"outgroup C;", 0, 2, "   Setting outgroup to taxon \"C\"\n"},
        {"outgroup d;", 0, 3, "   Setting outgroup to taxon \"D\"\n"},
        {"outgroup 2;", 0, 1, "   Setting outgroup to taxon \"B\"\n"},
        {"outgroup 5;", 0, 4, "   Setting outgroup to taxon \"5\"\n"},
        {"outgroup 6;", 1, 4, "   Taxon number 6 is out of range\n"},
        {"outgroup 0;", 1, 4, "   Taxon number 0 is out of range\n"},
        {"outgroup Z;", 1, 4, "   Could not find taxon Z in list of taxa\n"},
        {"outgroup 99999999999;", 1, 4, "   Invalid taxon number \"99999999999\"\n"},
    };
    for (const Row &row : rows) {
        std::string output;
        EXPECT_EQ(Type(row.line, &output), row.result) << row.line;
        EXPECT_EQ(output.find(row.message), 0u) << row.line << "\n" << output;
        EXPECT_EQ(outgroupTaxon, row.outgroup) << row.line;
    }
}

// C sits on a branch of length 4. Rooting there gives halves of 2 and 2, derooting must join them
// to 4, and rooting again must restore the halves and the same clades.
TEST_F(UserTree, OutgroupMovesTheRootAndDerootRootRestoresIt) {
    Load({"A", "B", "C", "D", "E"});
    ASSERT_EQ(Type("usertree = ((A:1,B:2):3,(C:4,(D:5,E:6):7):8);"), 0);
    ASSERT_EQ(Type("outgroup 3;"), 0);
    EXPECT_EQ(rootedUserTree, 1);
    const NodeRec *r = userTreeRoot->left;
    ASSERT_EQ(r->right, Tip("C"));
    EXPECT_DOUBLE_EQ(r->right->brlen, 2.0);
    EXPECT_DOUBLE_EQ(r->left->brlen, 2.0);
    // The clades are kept as names, because the commands below relink the nodes and pointers taken
    // now need not mean the same place later.
    std::set<std::string> other = TipsBelow(r->left);
    const std::set<std::string> sideA = TipsBelow(r->left->left), sideB = TipsBelow(r->left->right);

    std::string output;
    ASSERT_EQ(Type("deroot;", &output), 0);
    EXPECT_EQ(output, "   Derooting user tree\n");
    EXPECT_EQ(rootedUserTree, 0);
    EXPECT_EQ(userTreeRoot, Tip("C"));
    // The root tip has no ancestor, so the length of C's branch is held by the node below it.
    EXPECT_EQ(userTreeRoot->brlen, 0.0);
    EXPECT_DOUBLE_EQ(userTreeRoot->left->brlen, 4.0);
    // Asking again is no error: the result stays 0 and only the message differs.
    ASSERT_EQ(Type("deroot;", &output), 0);
    EXPECT_EQ(output, "   Tree is already unrooted\n");

    ASSERT_EQ(Type("root;", &output), 0);
    EXPECT_EQ(output, "   Rooting user tree\n");
    r = userTreeRoot->left;
    ASSERT_EQ(r->right, Tip("C"));
    EXPECT_DOUBLE_EQ(r->right->brlen, 2.0);
    EXPECT_EQ(TipsBelow(r->left), other);
    EXPECT_EQ((std::set<std::set<std::string>>{TipsBelow(r->left->left), TipsBelow(r->left->right)}),
              (std::set<std::set<std::string>>{sideA, sideB}));
    ASSERT_EQ(Type("root;", &output), 0);
    EXPECT_EQ(output, "   Tree is already rooted\n");
    ExpectConsistentTree(5);
}

TEST_F(UserTree, RootAndDerootNeedATree) {
    Load({"A", "B", "C"});
    std::string output;
    EXPECT_EQ(Type("root;", &output), 1);
    EXPECT_EQ(output.find("   No tree in memory\n"), 0u);
    EXPECT_EQ(Type("deroot;", &output), 1);
    EXPECT_EQ(output.find("   No tree in memory\n"), 0u);
}

// Path lengths between tips, from the script that made the table.
std::map<std::pair<std::string, std::string>, double> ReferenceDistances(std::string *newick) {
    // The first line holds two leading characters and then the tree; each later line holds two tip
    // names and their distance.
    std::ifstream in(testsupport::FixturePath("tree_ten_distances.txt"));
    std::map<std::pair<std::string, std::string>, double> table;
    std::string line;
    std::getline(in, line);
    *newick = line.substr(2);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string a, b;
        double d = 0.0;
        fields >> a >> b >> d;
        table[{a, b}] = d;
    }
    return table;
}

void ExpectDistances(const std::map<std::pair<std::string, std::string>, double> &table, const std::string &when) {
    for (const auto &[pair, distance] : table) {
        const NodeRec *a = Tip(pair.first.c_str());
        const NodeRec *b = Tip(pair.second.c_str());
        // On nullptr PathLength would return -1 and hide the cause, so a missing tip stops the
        // helper here.
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NEAR(PathLength(a, b), distance, 1e-12) << pair.first << "-" << pair.second << " " << when;
    }
}

// Rooting splits one branch and derooting joins it again, so distances between tips must not
// depend on where the root is. The lengths are split and joined many times here, and 1e-12 bounds
// the rounding that may gather.
TEST_F(UserTree, RerootingKeepsEveryPathLength) {
    std::string newick;
    const auto table = ReferenceDistances(&newick);
    // Ten tips make 10 * 9 / 2 = 45 pairs, so a truncated file cannot pass with fewer checks.
    ASSERT_EQ(table.size(), 45u);
    LoadNumbered(10);
    ASSERT_EQ(Type("usertree = " + newick), 0);
    ExpectDistances(table, "as read");
    for (int taxon = 1; taxon <= 10; taxon++) {
        const std::string name = "T" + std::to_string(taxon);
        ASSERT_EQ(Type("outgroup " + std::to_string(taxon) + ";"), 0);
        EXPECT_EQ(userTreeRoot, Tip(name.c_str()));
        ExpectConsistentTree(10);
        ExpectDistances(table, "unrooted at " + name);
        ASSERT_EQ(Type("root;"), 0);
        EXPECT_EQ(userTreeRoot->left->right, Tip(name.c_str()));
        ExpectConsistentTree(10);
        ExpectDistances(table, "rooted at " + name);
        // The next round expects the root to be a tip, so it has to start from the unrooted form.
        ASSERT_EQ(Type("deroot;"), 0);
    }
    // A rooted tree rerooted at every taxon in turn, never unrooted between.
    ASSERT_EQ(Type("root;"), 0);
    // Runs downwards from taxon 10, which is already the outgroup, so the first step repeats the
    // current choice and the others move a rooted tree directly.
    for (int taxon = 10; taxon >= 1; taxon--) {
        ASSERT_EQ(Type("outgroup " + std::to_string(taxon) + ";"), 0);
        ASSERT_EQ(rootedUserTree, 1);
        EXPECT_EQ(userTreeRoot->left->right, Tip(("T" + std::to_string(taxon)).c_str()));
        ExpectDistances(table, "rooted again at T" + std::to_string(taxon));
    }
}

// A comb whose top node lies depth levels above its deepest tip.
std::string Comb(int n) {
    // Built from the deepest tip outwards. For n = 5 the loop gives (T2,(T3,(T4,T5))), and
    // replacing its first parenthesis by "(T1," gives (T1,T2,(T3,(T4,T5))), whose three branches
    // at the top make it unrooted. n must be at least 3.
    std::string tree = "T" + std::to_string(n);
    for (int i = n - 1; i >= 2; i--)
        tree = "(T" + std::to_string(i) + "," + tree + ")";
    return "(T1," + tree.substr(1);
}

// The sizes fall on both sides of 60 levels, where the scale changes: unrooted, 62 taxa make 60
// levels and 63 make 61; rooted, the step lies between 61 and 62 taxa.
TEST_F(UserTree, DrawingsStayInsideTheirLinesAtAnyDepth) {
    // Unrooted combs of n taxa have a top n - 2 levels deep; rooted ones n - 1.
    for (int n : {5, 40, 61, 62, 63, 70}) {
        for (int rooted : {0, 1}) {
            TearDown();
            LoadNumbered(n);
            ASSERT_EQ(Type("usertree = " + Comb(n) + ";"), 0) << n;
            if (rooted) {
                ASSERT_EQ(Type("root;"), 0);
            }
            std::string output;
            ASSERT_EQ(Type("showtree;", &output), 0);
            std::istringstream lines(output);
            std::string line;
            // A multiset also catches a tip that is drawn twice.
            std::multiset<std::string> labels;
            std::getline(lines, line);
            std::getline(lines, line);
            EXPECT_EQ(line, rooted ? "   Tree is rooted:" : "   Tree is unrooted:");
            std::getline(lines, line);
            while (std::getline(lines, line) && !line.empty()) {
                if (line == "   |")
                    continue;
                // A row has three blanks, the drawing in columns 3 to 61, a blank in column 62 and
                // the name, if there is one, from 63 on.
                ASSERT_GE(line.size(), 63u) << n << " [" << line << "]";
                EXPECT_EQ(line.compare(0, 3, "   "), 0);
                EXPECT_EQ(line[62], ' ') << n << " [" << line << "]";
                for (size_t c = 3; c < 62; c++)
                    EXPECT_NE(std::string(" -/\\|+").find(line[c]), std::string::npos) << n << " [" << line << "]";
                if (line.size() > 63)
                    labels.insert(line.substr(63));
            }
            std::multiset<std::string> expected;
            for (int i = 1; i <= n; i++)
                expected.insert("T" + std::to_string(i));
            EXPECT_EQ(labels, expected) << n << (rooted ? " rooted" : " unrooted");
        }
    }
}

// Levels above the tips: 0 at a tip, one more than the higher child.
int Height(const NodeRec *node) {
    // A node must have both children or none, so this is called on the node below the root, not on
    // the root, which has only a left child.
    if (node->left == nullptr && node->right == nullptr)
        return 0;
    return 1 + std::max(Height(node->left), Height(node->right));
}

// A comb whose teeth are cherries, (T1,T2),((T3,T4),(...)), about n / 2 + 1 levels deep.
std::string CherryComb(int n) {
    // Starts with the last cherry and puts one more in front each time: n = 6 gives
    // ((T1,T2),((T3,T4),(T5,T6))). n must be even, or T1 would be left out.
    std::string tree = "(T" + std::to_string(n - 1) + ",T" + std::to_string(n) + ")";
    for (int i = n - 3; i >= 1; i -= 2)
        tree = "((T" + std::to_string(i) + ",T" + std::to_string(i + 1) + ")," + tree + ")";
    return tree;
}

// Works out each node's column from its height and checks the characters printed there, with
// node->x as the index of its row.
TEST_F(UserTree, DeepTreesKeepEveryCladeInsideItsAncestor) {
    // Up to 60 levels each level is 60 / D whole columns wide; deeper, the
    // node of level l (from the top) stands at column l x 59 / D, rounded down.
    struct Case {
        std::string tree;
        int n;
        int rooted;
        int depth;
    };
    // Comb(71) rooted has 71 - 1 levels, Comb(72) unrooted 72 - 2. In CherryComb(150) rooted on
    // T1, the 74 cherries without T1 and T2 are 74 levels high, T2 adds one and the top another,
    // making 76; unrooted, that last level is gone.
    const Case cases[] = {
        {Comb(71), 71, 1, 70},     {Comb(72), 72, 0, 70},           {Comb(62), 62, 1, 61},
        {Comb(130), 130, 1, 129}, {CherryComb(150), 150, 1, 76}, {CherryComb(150), 150, 0, 75},
    };
    for (const Case &c : cases) {
        TearDown();
        LoadNumbered(c.n);
        ASSERT_EQ(Type("usertree = " + c.tree + ";"), 0) << c.n;
        if (c.rooted != rootedUserTree) {
            ASSERT_EQ(Type(c.rooted == 1 ? "root;" : "deroot;"), 0);
        }
        ASSERT_EQ(rootedUserTree, c.rooted);
        std::string output;
        ASSERT_EQ(Type("showtree;", &output), 0);
        std::istringstream in(output);
        std::vector<std::string> lines;
        std::string line;
        for (int skip = 0; skip < 3; skip++)
            std::getline(in, line);
        // The bare bar comes before the outgroup in an unrooted drawing. Stopping there leaves the
        // outgroup's label out, just as the node loop below skips the root.
        while (std::getline(in, line) && !line.empty() && line != "   |")
            lines.push_back(line);

        std::vector<NodeRec *> nodes(2 * c.n);
        int count = 0;
        ListNodesPostorder(userTreeRoot, nodes.data(), &count);
        const NodeRec *top = userTreeRoot->left;
        const int depth = Height(top);
        ASSERT_EQ(depth, c.depth) << c.n;
        // Levels follow from height, so every tip is at level D, however near the top it branches
        // off. With D = 70 a tip stands at column 59 and a node of level 35 at 35 * 59 / 70 = 29.
        auto column = [depth](const NodeRec *node) {
            const int level = depth - Height(node);
            return depth <= 60 ? level * (60 / depth) : level * 59 / depth;
        };
        std::vector<std::string> tipsInOrder;
        std::vector<std::string> labels;
        std::set<int> columns;
        int interior = 0;
        int pluses = 0;
        for (const std::string &drawn : lines) {
            pluses += static_cast<int>(std::count(drawn.begin(), drawn.end(), '+'));
            if (drawn.size() > 63)
                labels.push_back(drawn.substr(63));
        }
        for (int i = 0; i < count; i++) {
            const NodeRec *node = nodes[i];
            if (node->ancestor == nullptr || node == top)
                continue;
            const int from = column(node->ancestor);
            const int to = column(node);
            ASSERT_LT(node->x, static_cast<int>(lines.size()));
            const std::string &drawn = lines[node->x];
            // Equal columns are allowed: with D = 129, levels 0, 1 and 2 all round down to column
            // 0.
            EXPECT_LE(from, to) << c.n << " node " << node->number;
            if (node->left == nullptr) {
                tipsInOrder.push_back(node->name);
                EXPECT_EQ(drawn.substr(63), node->name);
                // The tip's branch runs unbroken from its ancestor to the label.
                for (int col = from + 1; col < 59; col++)
                    EXPECT_EQ(drawn[3 + col], '-') << c.n << " [" << drawn << "]";
            } else {
                interior++;
                columns.insert(to);
                EXPECT_EQ(drawn[3 + to], '+') << c.n << " [" << drawn << "]";
                EXPECT_LT(to, 59);
            }
        }
        // Postorder meets the tips in the order of their rows, so the lists must agree element by
        // element.
        EXPECT_EQ(labels, tipsInOrder) << c.n;
        // Every interior node but the top puts one '+'; the top adds its own
        // where it joins the root (rooted) or the outgroup line (unrooted),
        // which in an unrooted tree can fall on its child's.
        if (c.rooted == 1) {
            EXPECT_EQ(pluses, interior + 1) << c.n;
        } else {
            EXPECT_GE(pluses, interior) << c.n;
        }
        // The interior nodes must spread over the width: at these depths more than 59 * 3 / 4 = 44
        // different columns are needed.
        EXPECT_GT(columns.size(), static_cast<size_t>(std::min(depth, 59) * 3 / 4)) << c.n;
    }
}

// Links are printed as node numbers, with -1 for none. A is the root, so its length 0.5 is listed
// at node 3 below it.
TEST_F(UserTree, NodeListingShowsLinksAndLengths) {
    Load({"A", "B", "C"});
    ASSERT_EQ(Type("usertree = (A:0.5,B:0.25,C:0.125);"), 0);
    testing::internal::CaptureStdout();
    PrintNodes(userTreeRoot, 2, 0);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "     N 0 (l=3 r=-1 a=-1) (A) \n"
                      "       N 3 (l=1 r=2 a=0) 0.500000000000000 \n"
                      "         N 1 (l=-1 r=-1 a=3) 0.250000000000000 (B) \n"
                      "         N 2 (l=-1 r=-1 a=3) 0.125000000000000 (C) \n");
}

TEST(NodeListing, ClockDepthsAndANodeWithoutAncestor) {
    // A clock tree: extra root 4 over node 3, which joins tips A and B.
    NodeRec nodes[4];
    // The tips' depths are not set below, so the zeros expected for them come from this reset.
    for (int i = 0; i < 4; i++)
        ClearNodeRec(&nodes[i], i);
    NodeRec &a = nodes[0], &b = nodes[1], &r = nodes[2], &root = nodes[3];
    std::strcpy(a.name, "A");
    std::strcpy(b.name, "B");
    a.number = 0;
    b.number = 1;
    r.number = 3;
    root.number = 4;
    a.brlen = 0.5;
    b.brlen = 0.5;
    r.depth = root.depth = 0.5;
    a.ancestor = b.ancestor = &r;
    r.left = &a;
    r.right = &b;
    r.ancestor = &root;
    root.left = &r;
    testing::internal::CaptureStdout();
    PrintNodes(&root, 0, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "    N 4 (l=3 r=-1 a=-1) X.XXXXXX depth=0.500000000000000\n"
              "     N 3 (l=0 r=1 a=4) X.XXXXXX depth=0.500000000000000\n"
              "       N 0 (l=-1 r=-1 a=3) 0.500000000000000 (A) depth=0.000000000000000\n"
              "       N 1 (l=-1 r=-1 a=3) 0.500000000000000 (B) depth=0.000000000000000\n");
    // A two-child node at the bottom of a subtree has no ancestor to look at.
    r.ancestor = nullptr;
    // Without an ancestor r shows a link of -1 and a length of 0, where the same node under the
    // extra root gave X.XXXXXX.
    testing::internal::CaptureStdout();
    PrintNodes(&r, 0, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "    N 3 (l=0 r=1 a=-1) 0.000000000000000 depth=0.500000000000000\n"
              "     N 0 (l=-1 r=-1 a=3) 0.500000000000000 (A) depth=0.000000000000000\n"
              "     N 1 (l=-1 r=-1 a=3) 0.500000000000000 (B) depth=0.000000000000000\n");
}

} // namespace
