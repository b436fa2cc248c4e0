// The Tree and Translate commands of a trees block, the reader of a tree
// file and the normal form of the sample trees.
#include <gtest/gtest.h>

#include <cmath>

#include "interpreter/interpreter.h"
#include "summary/sumt_support.h"
#include "summary/tree_normalise.h"

namespace {

using sumttest::Split;

// The hand-made matrix: Alpha, Beta, Gamma, Delta, Epsilon, Zeta.
class TreeReading : public sumttest::SumtTest {
  protected:
    // Trees in these tests may write a taxon as a number counted from 1, while node numbers and
    // taxon arrays count from 0: "1" in a tree is Alpha, whose index is 0.
    void SetUp() override {
        SumtTest::SetUp();
        UseMatrix("sumt_hand.nex");
    }

    // The reader's state at the first line of a block, without a file.
    void OpenBlock() {
        testing::internal::CaptureStdout();
        ASSERT_EQ(AllocBits(ntax), 0);
        ASSERT_EQ(IndexMatrixTaxa(), 0);
        ASSERT_EQ(PrepareSampleTreeReading(), 0);
        testing::internal::GetCapturedStdout();
        StartTreesBlock();
        // No "begin trees;" line is fed, so the counts, the open flag and the token mask are set
        // by hand. The mask has to admit a command, since the first line fed starts with one.
        numTreesInLastBlock = 1;
        numTreesRead = numSumtSamples = 0;
        treesBlockOpen = 1;
        expectedTokens = TokenBit(TOK_COMMAND);
    }

    // Lines of a block, each as the reader gives it (the mask runs on).
    session::Outcome Feed(std::initializer_list<std::string> lines) {
        // Feeding stops at the first line that fails, and the result returned is that line's, with
        // the text printed by all lines up to it.
        testing::internal::CaptureStdout();
        int result = 0;
        for (const std::string &line : lines)
            if ((result = InterpretLine(line.c_str())) != 0)
                break;
        return {result, testing::internal::GetCapturedStdout()};
    }

    // A tree file of the given tree lines, with or without a translate table.
    std::string TreeFile(const std::vector<std::string> &trees, int translate = 0) {
        std::string text = "#NEXUS\nbegin trees;\n";
        if (translate)
            text += "   translate 1 Alpha, 2 Beta, 3 Gamma, 4 Delta, 5 Epsilon, 6 Zeta;\n";
        for (const std::string &tree : trees)
            text += "   tree t = " + tree + ";\n";
        return text + "end;\n";
    }

    std::map<std::string, Split> Splits(const std::vector<std::string> &trees, int translate = 0) {
        // The same file name is written over at each call. A test that calls this twice first
        // releases the tables of the earlier read with LeaveTreeFile and FreeSummaryTables.
        WriteFile("f.t", TreeFile(trees, translate));
        std::string out;
        EXPECT_EQ(ReadOnly("f.t", 0, &out), 0) << out;
        return SplitsOfTables();
    }

    // Runs the full command on a bad file and returns its output, so that the caller can look for
    // the message of its own case. A failed run must release its tables just as a good one does,
    // which is checked here for each caller.
    std::string SumtFails(const std::string &text) {
        WriteFile("bad.t", text);
        session::Outcome run = session::Type("sumt filename=bad.t;");
        EXPECT_EQ(run.result, 1) << run.out;
        EXPECT_EQ(session::HasLine(run.out, "   Error in command \"Sumt\""), 1) << run.out;
        sumttest::ExpectNoTablesLeft();
        return run.out;
    }
};

const SumtNode *Child(const SumtNode *node, int right) { return right ? node->right : node->left; }

TEST_F(TreeReading, NewickShapesAsTheParserLeavesThem) {
    // The trees of this test have no closing ";", so the Tree command is never finished and the
    // nodes can be seen as they stand right after the last ")". A finished tree looks different:
    // it is turned until the outgroup is the bottom tip.
    OpenBlock();
    // (A,B,C): unrooted, C at the bottom above which A and B hang.
    ASSERT_EQ(Feed({"tree t = (Alpha,Beta,Gamma)"}).result, 0);
    // Three branches at the outermost level make a tree unrooted and two make it rooted. In the
    // unrooted case the third child becomes the bottom, and record 0, made for the first "(",
    // hangs above it with the other two.
    EXPECT_EQ(isSumtTreeRooted, 0);
    ASSERT_EQ(sumtRoot->labelled, 1);
    EXPECT_STREQ(sumtRoot->label, "Gamma");
    EXPECT_EQ(sumtRoot->left, &sumtNodes[0]);
    EXPECT_EQ(sumtNodes[0].left->number, 0);
    EXPECT_EQ(sumtNodes[0].right->number, 1);
    // The unfinished tree leaves a mask for what may follow a ")", so it is set back by hand
    // before the next line can begin with a command.
    expectedTokens = TokenBit(TOK_COMMAND);

    // (A,B,(C,D)): D at the bottom, above it the clade node with (A,B) and C.
    ASSERT_EQ(Feed({"tree t = (Alpha,Beta,(Gamma,Delta))"}).result, 0);
    EXPECT_EQ(isSumtTreeRooted, 0);
    // Delta is the fourth row of the matrix, hence index 3.
    EXPECT_EQ(sumtRoot->number, 3);
    const SumtNode *clade = sumtRoot->left;
    ASSERT_NE(clade, nullptr);
    EXPECT_EQ(Child(clade, 0), &sumtNodes[0]);
    EXPECT_EQ(Child(clade, 1)->number, 2);
    expectedTokens = TokenBit(TOK_COMMAND);

    // ((A,B),C): rooted, record 0 at the bottom with two children.
    ASSERT_EQ(Feed({"tree t = ((Alpha,Beta),Gamma)"}).result, 0);
    EXPECT_EQ(isSumtTreeRooted, 1);
    EXPECT_EQ(sumtRoot, &sumtNodes[0]);
    // The last ")" brings the parser back to the bottom node, which is where it has to be for the
    // tree to count as closed.
    EXPECT_EQ(curSumtNode, sumtRoot);
    EXPECT_EQ(sumtRoot->right->number, 2);
    EXPECT_EQ(sumtRoot->left->left->number, 0);
}

TEST_F(TreeReading, EveryMalformedTreeIsRefusedWithItsMessage) {
    struct Case {
        const char *tree;
        const char *message;
    };
    // Three children are allowed at the outermost level alone: a fourth there, or a third inside a
    // clade, is refused. Numbers are matrix rows when no table was given, so 9 is out of range for
    // six taxa. A ")" or a comma with nothing left below it gives "Cannot go down".
    const Case cases[] = {
        {"(Alpha,Beta,Gamma,Delta)", "   Tree is not bifurcating"},
        {"((Alpha,Beta,Gamma),Delta,Epsilon)", "   Tree is not bifurcating"},
        {"((Alpha,Beta,(Gamma,Delta)),Epsilon,Zeta)", "   ERROR: Tree is not bifurcating"},
        {"(Alpha,Beta,Alpha)", "   Taxon name Alpha already used in tree"},
        {"(Alpha,Beta,Omega)", "   Could not find taxon Omega in list of taxa"},
        {"(1,2,9)", "   Taxon number is out of range"},
        {"(1,2,1)", "   Taxon name 1 has already been used in tree"},
        {"((Alpha),Beta,Gamma)", "   Tree has an interior node with only one descendant"},
        {"(Alpha,Beta,(Gamma))", "   Tree has an interior node with only one descendant"},
        {"((Alpha,Beta),(Gamma,Delta)", "   Tree is not rooted correctly"},
        {"(Alpha,Beta,(Gamma,Delta)", "   Tree has a \"(\" that is not closed"},
        {"(Alpha,Beta))", "   Cannot go down"},
        {"(Alpha,Beta,Gamma),Delta", "   Cannot go down"},
        {"(Alpha:0.1,Beta:1.2.3,Gamma)", "   Invalid branch length \"1.2.3\""},
    };
    for (const Case &c : cases) {
        OpenBlock();
        // The ";" is needed here, unlike in the shape test, because an open "(" can be told from
        // an unfinished tree only when the command ends.
        session::Outcome run = Feed({std::string("tree t = ") + c.tree + ";"});
        EXPECT_EQ(run.result, 1) << c.tree;
        EXPECT_EQ(session::HasLine(run.out, c.message), 1) << c.tree << "\n" << run.out;
        // OpenBlock allocates afresh for each case, so the tables of the refused tree have to go
        // first.
        FreeSummaryTables();
    }
    // A length after the last ")" has no branch to go to.
    OpenBlock();
    session::Outcome run = Feed({"tree t = (Alpha,Beta):0.1;"});
    EXPECT_EQ(run.result, 1);
    EXPECT_NE(run.out.find("   Expecting"), std::string::npos) << run.out;
}

TEST_F(TreeReading, TreeAndTranslateOutsideATreesBlock) {
    // OpenBlock is not called, so both commands meet the reader with no block open.
    session::ExpectRefused("tree t = (Alpha,Beta,Gamma);", "   You must be in a trees block to read a tree");
    session::ExpectRefused("translate 1 Alpha;", "   You must be in a trees block to read a translate command");
}

TEST_F(TreeReading, TranslationTableRefusals) {
    struct Case {
        std::vector<std::string> lines;
        const char *message;
    };
    // The seventh pair exceeds the six taxa and is refused for that, although its Alpha is also a
    // repeat. Once a table exists, a number must be in it: 4 is refused even though the matrix has
    // a fourth row. A translation to an unknown name such as Omega passes in the table and fails
    // when a tree uses it.
    const Case cases[] = {
        {{"translate 1 Alpha, 1 Beta;"}, "   Already found name (1) in list"},
        {{"translate 1 Alpha, 2 Alpha;"}, "   Already found name (Alpha) in list"},
        {{"translate 1 Alpha, 2 Beta;", "translate 3 Gamma;"},
         "   A translation has already been defined for this tree block"},
        {{"translate 1 Alpha, 2 Beta, 3 Gamma, 4 Delta, 5 Epsilon, 6 Zeta, 7 Alpha;"},
         "   Too many entries in translation table"},
        {{"translate 1 Alpha, 2 Beta, 3 Gamma;", "tree t = (1,2,4);"},
         "   Could not find taxon 4 in list of translation taxa"},
        {{"translate 1 Alpha, 2 Beta, 3 Omega;", "tree t = (1,2,3);"}, "   Could not find taxon 3 in list of taxa"},
    };
    for (const Case &c : cases) {
        OpenBlock();
        session::Outcome run{0, ""};
        for (const std::string &line : c.lines) {
            // Lines are fed one at a time, so run.out holds the output of the last line alone and
            // the message must come from that line. The earlier lines of a case are meant to
            // succeed.
            run = Feed({line});
            if (run.result != 0)
                break;
        }
        EXPECT_EQ(run.result, 1) << c.lines.back();
        EXPECT_EQ(session::HasLine(run.out, c.message), 1) << c.lines.back() << "\n" << run.out;
        FreeSummaryTables();
    }
}

TEST_F(TreeReading, TranslatedNumbersAndNamesGiveTheSameSplits) {
    std::map<std::string, Split> byName =
        Splits({"((Beta:0.1,Gamma:0.2):0.3,(Delta:0.4,(Epsilon:0.5,Zeta:0.6):0.7):0.8,Alpha:0.9)"});
    LeaveTreeFile();
    FreeSummaryTables();
    // The table lists the taxa in matrix order, so these numbers mean the same taxa as the names
    // above, and the same as the bare row numbers further down.
    std::map<std::string, Split> byNumber = Splits({"((2:0.1,3:0.2):0.3,(4:0.4,(5:0.5,6:0.6):0.7):0.8,1:0.9)"}, 1);
    ASSERT_EQ(byName.size(), byNumber.size());
    for (const auto &[names, split] : byName) {
        ASSERT_EQ(byNumber.count(names), 1u) << names;
        EXPECT_DOUBLE_EQ(byNumber[names].mean, split.mean) << names;
    }
    // Without a table, a number names the taxon of that row.
    LeaveTreeFile();
    FreeSummaryTables();
    std::map<std::string, Split> byRow = Splits({"((2:0.1,3:0.2):0.3,(4:0.4,(5:0.5,6:0.6):0.7):0.8,1:0.9)"});
    EXPECT_EQ(byRow.size(), byName.size());
    EXPECT_EQ(byRow.count("Beta,Gamma"), 1u);
}

// One unrooted tree written with different child orders, bottom taxa and
// places of the outgroup is one distinct tree, and every branch keeps its
// length: the two halves of the old bottom branch come back together.
TEST_F(TreeReading, LayoutsOfOneUnrootedTreeAreOneTree) {
    std::map<std::string, Split> splits = Splits({
        "((Beta:0.1,Gamma:0.2):0.3,(Delta:0.4,(Epsilon:0.5,Zeta:0.6):0.7):0.8,Alpha:0.9)",
        "(Alpha:0.9,(Gamma:0.2,Beta:0.1):0.3,((Zeta:0.6,Epsilon:0.5):0.7,Delta:0.4):0.8)",
        "(Zeta:0.6,Epsilon:0.5,(Delta:0.4,((Beta:0.1,Gamma:0.2):0.3,Alpha:0.9):0.8):0.7)",
        "(Beta:0.1,Gamma:0.2,(Alpha:0.9,(Delta:0.4,(Epsilon:0.5,Zeta:0.6):0.7):0.8):0.3)",
    });
    // Four trees were read but one topology is stored, with all four counted under it.
    EXPECT_EQ(numFullTrees, 1);
    EXPECT_EQ(numOfThisFullTree[0], 4);
    // An unrooted tree of six taxa has 2 * 6 - 3 = 9 branches. Alpha is the first taxon and never
    // part of a name, so its own branch appears as the other five taxa, with length 0.9.
    const std::map<std::string, double> lengths = {
        {"Beta", 0.1},          {"Gamma", 0.2},      {"Delta", 0.4},
        {"Epsilon", 0.5},       {"Zeta", 0.6},       {"Beta,Gamma", 0.3},
        {"Epsilon,Zeta", 0.7},  {"Delta,Epsilon,Zeta", 0.8}, {"Beta,Gamma,Delta,Epsilon,Zeta", 0.9},
    };
    ASSERT_EQ(splits.size(), lengths.size());
    for (const auto &[names, length] : lengths) {
        ASSERT_EQ(splits.count(names), 1u) << names;
        EXPECT_EQ(splits[names].count, 4) << names;
        // In the third layout Alpha lies two clades deep, so turning the tree reverses the
        // branches on the way. A length left on the wrong node would move the mean of its split
        // away from the value common to the four trees.
        EXPECT_NEAR(splits[names].mean, length, 1e-12) << names;
        EXPECT_NEAR(splits[names].sd, 0.0, 1e-9) << names;
    }
    // The outgroup (taxon 0) ends as the bottom tip.
    EXPECT_EQ(isSumtTreeRooted, 0);
    // The globals still hold the last tree read, in which Alpha was written inside a clade, so
    // this shows that the tree was really turned.
    EXPECT_EQ(sumtRoot->number, 0);
    EXPECT_EQ(sumtRoot->anc, nullptr);
}

TEST_F(TreeReading, OutgroupMissingOrChosenElsewhere) {
    // Without Alpha in the trees the lowest taxon present, Beta, is the bottom.
    std::string out;
    WriteFile("f.t", TreeFile({"((Gamma:1,Delta:2):3,Epsilon:4,(Zeta:5,Beta:6):7)"}));
    ASSERT_EQ(ReadOnly("f.t", 0, &out), 0) << out;
    EXPECT_EQ(sumtRoot->number, 1);
    EXPECT_EQ(session::HasLine(out, "   The following species was absent from trees:"), 1) << out;
    EXPECT_EQ(session::HasLine(out, "      Alpha"), 1) << out;
    // Names leave out the side of the first taxon found, which is Beta here. The pair Zeta and
    // Beta, with length 7, is therefore stored under "Gamma,Delta,Epsilon".
    std::map<std::string, Split> splits = SplitsOfTables();
    EXPECT_NEAR(splits["Zeta"].mean, 5.0, 1e-12);
    EXPECT_NEAR(splits["Gamma,Delta"].mean, 3.0, 1e-12);
    EXPECT_NEAR(splits["Zeta"].count, 1, 0);
    LeaveTreeFile();
    FreeSummaryTables();

    // Delta is in the trees, so it becomes the bottom. The names depend on the first taxon found
    // and not on the outgroup, so the same keys and means must come back.
    outgroupTaxon = 3;
    ASSERT_EQ(ReadOnly("f.t", 0, &out), 0) << out;
    EXPECT_EQ(sumtRoot->number, 3);
    std::map<std::string, Split> again = SplitsOfTables();
    EXPECT_EQ(again.size(), splits.size());
    for (const auto &[names, split] : splits)
        EXPECT_NEAR(again[names].mean, split.mean, 1e-12) << names;
}

TEST_F(TreeReading, DeletedTaxaArePrunedWithTheirLengthsSummed) {
    // The flag has to be set before the read, because pruning is part of reading the trees.
    excludedTaxa[5] = 1; // Zeta
    std::string out;
    WriteFile("f.t", TreeFile({"(Alpha:1,Beta:2,((Gamma:3,Zeta:4):5,(Delta:6,Epsilon:7):8):9)"}));
    ASSERT_EQ(ReadOnly("f.t", 0, &out), 0) << out;
    EXPECT_EQ(session::HasLine(out, "   The following species was pruned from trees:"), 1) << out;
    EXPECT_EQ(session::HasLine(out, "      Zeta"), 1) << out;
    std::map<std::string, Split> splits = SplitsOfTables();
    EXPECT_EQ(taxaFound[5], 0);
    // Without Zeta its parent has one child left and is removed, so Gamma's branch becomes 3 + 5 =
    // 8. The branch of length 9 lies below that node and keeps its length.
    EXPECT_NEAR(splits["Gamma"].mean, 8.0, 1e-12);
    EXPECT_NEAR(splits["Gamma,Delta,Epsilon"].mean, 9.0, 1e-12);
    EXPECT_EQ(splits.count("Zeta"), 0u);
    LeaveTreeFile();
    FreeSummaryTables();

    // Three taxa less one leave one branch with the two that met at the
    // removed node.
    excludedTaxa[5] = 0;
    excludedTaxa[2] = 1; // Gamma
    WriteFile("f.t", TreeFile({"(Alpha:1,Beta:2,Gamma:3)"}));
    ASSERT_EQ(ReadOnly("f.t", 0, &out), 0) << out;
    splits = SplitsOfTables();
    // Alpha and Beta met at the node that goes with Gamma, so one branch of length 1 + 2 = 3 joins
    // them. It is named after Beta, since Alpha is the first taxon found.
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_NEAR(splits["Beta"].mean, 3.0, 1e-12);
    excludedTaxa[2] = 0;
}

// A length of 0 counts in the mean; a branch without ":" does not, and the
// variance divides by the lengths used less one.
TEST_F(TreeReading, EachPartitionCountsItsOwnLengths) {
    std::map<std::string, Split> splits = Splits({
        "((Beta:1,Gamma:1):0.6,(Delta:1,(Epsilon:1,Zeta:1):1):1,Alpha:1)",
        "((Beta:1,Gamma:1),(Delta:1,(Epsilon:1,Zeta:1):1):1,Alpha:1)",
        "((Beta:1,Gamma:1):0,(Delta:1,(Epsilon:1,Zeta:1):1):1,Alpha:1)",
    });
    const Split &bc = splits["Beta,Gamma"];
    // All three trees hold the pair, but the second gives its branch no length. The mean is (0.6 +
    // 0) / 2 = 0.3 and the variance (0.09 + 0.09) / (2 - 1) = 0.18. Dividing by the three trees
    // would give a mean of 0.2.
    EXPECT_EQ(bc.count, 3);
    EXPECT_EQ(bc.lengths, 2);
    EXPECT_NEAR(bc.mean, 0.3, 1e-12);
    EXPECT_NEAR(bc.sd * bc.sd, 0.18, 1e-12);
    LeaveTreeFile();
    FreeSummaryTables();

    // With no lengths at all the mean must stay 0 rather than come from a division by zero.
    splits = Splits({"((Beta,Gamma),(Delta,(Epsilon,Zeta)),Alpha)", "((Beta,Gamma),(Delta,(Epsilon,Zeta)),Alpha)"});
    for (const auto &[names, split] : splits) {
        EXPECT_EQ(split.lengths, 0) << names;
        EXPECT_EQ(split.mean, 0.0) << names;
    }
}

TEST_F(TreeReading, EveryKeptTreeHoldsTheFirstTreesTaxaAndRooting) {
    // The second tree is valid by itself and lacks just Zeta, so what is refused is the mixture.
    std::string out = SumtFails(TreeFile({"((Beta,Gamma),(Delta,(Epsilon,Zeta)),Alpha)",
                                          "((Beta,Gamma),(Delta,Epsilon),Alpha)"}));
    EXPECT_EQ(session::HasLine(out, "   Tree \"t\" does not hold the same taxa as the first tree summarized"), 1)
        << out;
    // The extra pair of parentheses leaves two branches at the outermost level, which makes the
    // second tree rooted with the same six taxa.
    out = SumtFails(TreeFile({"((Beta,Gamma),(Delta,(Epsilon,Zeta)),Alpha)",
                              "(((Beta,Gamma),(Delta,(Epsilon,Zeta))),Alpha)"}));
    EXPECT_EQ(session::HasLine(out, "   Tree \"t\" is rooted, but the first tree summarized is unrooted"), 1) << out;
}

TEST_F(TreeReading, OnlyTheBlocksOwnCommandsRun) {
    const char *only = "   Only Translate and Tree commands can be used in a trees block";
    // A "begin" inside the block already ends the block for the scan.
    const std::pair<const char *, const char *> commands[] = {
        {"quit;", only},
        {"execute sumt_hand.nex;", only},
        {"sumt;", only},
        {"log start;", only},
        {"begin data;", "   Unterminated tree block in file bad.t. You probably need to"}};
    for (const auto &[command, message] : commands) {
        // The tree before the command is good, so the failure can come from the command alone.
        std::string out = SumtFails("#NEXUS\nbegin trees;\n   tree t = ((Beta,Gamma),(Delta,(Epsilon,Zeta)),Alpha);\n   " +
                                    std::string(command) + "\nend;\n");
        EXPECT_EQ(session::HasLine(out, message), 1) << command << "\n" << out;
        // The matrix must still be loaded and no line buffer allocated, as expected when a refused
        // "execute" has not begun to read its file.
        EXPECT_EQ(matrixDefined, 1) << command;
        EXPECT_EQ(allocFlags[ALLOC_LINE_BUFFER], 0) << command;
    }
    // The whole table is back: a good file reads, and the next command runs.
    UseFixture("sumt_hand5.t");
    // "showtree" is a command that a trees block refuses, so finding it shows that the restriction
    // ended with the block, even after the failed runs above.
    session::Outcome run = session::Type({"sumt filename=sumt_hand5.t;", "showtree;"});
    EXPECT_NE(run.out.find("Read 5 trees from last tree block (sampling 5 of them)"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Could not find command"), std::string::npos) << run.out;
}

TEST_F(TreeReading, FileLevelRefusals) {
    struct Case {
        std::string text;
        const char *message;
    };
    const std::string tree = "   tree t = ((Beta,Gamma),(Delta,(Epsilon,Zeta)),Alpha);\n";
    const Case cases[] = {
        {"#NEXUS\nbegin trees;\n   tree t = ((Beta,Gamma),\nend;\n",
         "   The last command of the trees block in file bad.t is not finished"},
        {"#NEXUS\nbegin trees;\n" + tree + "   tree t = (" + std::string(20000, 'x') + ",Beta,Gamma);\nend;\n",
         "   Line 4 of file bad.t holds a word of more than 19998 characters"},
        {"#NEXUS\nbegin trees;\n" + tree + "   tree t = (Alph\xe9,Beta,Gamma);\nend;\n", "   Unknown character \"\xe9\""},
        {"#NEXUS\nend;\nbegin trees;\n" + tree + "end;\n", "   Found inappropriate \"End\" statement in file"},
        {"#NEXUS\n" + tree + "begin trees;\n" + tree + "end;\n",
         "   Found a \"Tree\" statement that is not in a tree block"},
        {"#NEXUS\nbegin trees;\n" + tree, "   Unterminated tree block in file bad.t. You probably need to"},
        {"#NEXUS\nbegin trees;\n" + tree + "end;\n[open\n", "   Unterminated comment in file bad.t"},
        {"#NEXUS\nbegin trees;\nend;\n", "   No trees were found in last tree block of file bad.t"},
        {"#NEXUS\nbegin trees;\n" + tree + "end;\n[trees on the lines of the block's ends are counted, not read]\n"
                                           "begin trees; tree t = ((Beta,Gamma),(Delta,(Epsilon,Zeta)),Alpha);\nend;\n",
         "   No trees read in"},
    };
    for (const Case &c : cases) {
        std::string out = SumtFails(c.text);
        EXPECT_EQ(session::HasLine(out, c.message), 1) << c.message << "\n" << out;
    }
    // Despite its name the file holds one tree, so a burn-in of 2 exceeds what is there and is
    // refused with advice on the limit.
    WriteFile("two.t", "#NEXUS\nbegin trees;\n" + tree + "end;\n");
    session::Outcome run = session::Type("sumt filename=two.t burnin=2;");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(session::HasLine(run.out, "   Try setting burnin to a number less than 1"), 1) << run.out;
    // A burn-in of every tree reads them all and keeps none.
    run = session::Type("sumt filename=two.t burnin=1;");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(session::HasLine(run.out, "   Read 1 trees from last tree block (sampling 0 of them)"), 1) << run.out;
    EXPECT_EQ(session::HasLine(run.out, "   No trees read in"), 1) << run.out;
    sumttest::ExpectNoTablesLeft();
}

TEST_F(TreeReading, OnlyTheLastOfTwoBlocksIsRead) {
    const std::string first = "   tree t = ((Beta,Gamma),(Delta,(Epsilon,Zeta)),Alpha);\n";
    const std::string second = "   tree t = ((Beta,Delta),(Gamma,(Epsilon,Zeta)),Alpha);\n";
    // The two blocks differ in one grouping, Beta with Gamma against Beta with Delta, so the
    // splits tell which block was read. The first block holds two trees and the last one, which
    // also shows whose count is printed.
    WriteFile("f.t", "#NEXUS\nbegin trees;\n" + first + first + "end;\nbegin trees;\n" + second + "end;\n");
    std::string out;
    ASSERT_EQ(ReadOnly("f.t", 0, &out), 0) << out;
    EXPECT_EQ(session::HasLine(out, "   Found 2 tree blocks in file \"f.t\" with 1 trees in last block"), 1) << out;
    EXPECT_EQ(session::HasLine(out, "   Only the 1 trees in last tree block will be summarized"), 1) << out;
    std::map<std::string, Split> splits = SplitsOfTables();
    EXPECT_EQ(splits.count("Beta,Delta"), 1u);
    EXPECT_EQ(splits.count("Beta,Gamma"), 0u);
}

TEST_F(TreeReading, TheStatusLineEndsWithEightyStars) {
    // The sizes lie below, at and above eighty. One tree has to bring all eighty stars by itself,
    // while with 1000 trees a star stands for 12.5 of them, so the stars cannot simply be one per
    // tree or per whole number of trees.
    for (int trees : {1, 40, 79, 80, 200, 1000}) {
        std::vector<std::string> lines(static_cast<size_t>(trees), "((Beta,Gamma),(Delta,(Epsilon,Zeta)),Alpha)");
        WriteFile("f.t", TreeFile(lines));
        std::string out;
        ASSERT_EQ(ReadOnly("f.t", 0, &out), 0) << out;
        // The line starts with one star of its own, so the full line holds 81.
        EXPECT_EQ(session::HasLine(out, "   *" + std::string(80, '*')), 1) << trees << "\n" << out;
        LeaveTreeFile();
        FreeSummaryTables();
    }
}

} // namespace
