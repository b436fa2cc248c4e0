// The drawings of the consensus tree and of the distinct trees: long taxon
// names are cut to the drawings' label width without an endless page loop
// or a line past its width, and a tree deeper than a page is drawn as
// subclade pages whose collapsed numbers each name one page.
#include <gtest/gtest.h>

#include <cctype>

#include "summary/consensus_tree.h"
#include "summary/sumt_support.h"

namespace {

class ConsensusDrawing : public sumttest::SumtTest {
  protected:
    void SetUp() override {
        SumtTest::SetUp();
        nowarningsFlag = 1;
    }
    // A DNA matrix of these taxa, read from a file of the folder.
    void UseTaxa(const std::vector<std::string> &names) {
        std::string text = "#NEXUS\nbegin data;\n   dimensions ntax=" + std::to_string(names.size()) +
                           " nchar=2;\n   format datatype=dna;\n   matrix\n";
        for (const std::string &name : names)
            text += "   " + name + " AC\n";
        text += "   ;\nend;\n";
        WriteFile("taxa.nex", text);
        session::Outcome run = session::ExecutePath("taxa.nex");
        ASSERT_EQ(run.result, 0) << run.out;
    }
    // The lines of the drawings: from the consensus tree's heading to the
    // credible sets.
    static std::vector<std::string> DrawingLines(const std::string &out) {
        size_t from = out.find("Clade credibility values:");
        size_t to = out.find("Credible sets of trees");
        EXPECT_NE(from, std::string::npos);
        EXPECT_NE(to, std::string::npos);
        return summarytest::Lines(out.substr(from, to - from));
    }
};

TEST_F(ConsensusDrawing, LongNamesAreCutInTheDrawingsOnly) {
    std::vector<std::string> names;
    for (char c : std::string("ABCDEF")) {
        // The longest a matrix takes for most, one of exactly the limit and
        // one just past it.
        size_t length = c == 'B' ? 69 : c == 'C' ? 70 : 97;
        names.push_back(std::string(length - 1, c) + "x");
    }
    UseTaxa(names);
    WriteFile("long.t", "#NEXUS\nbegin trees;\n"
                        "   tree a = (1:0.1,(2:0.2,(3:0.3,(4:0.4,(5:0.5,6:0.6):0.1):0.1):0.1):0.1);\n"
                        "   tree b = (1:0.1,(2:0.2,(3:0.3,(5:0.4,(4:0.5,6:0.6):0.1):0.1):0.1):0.1);\n"
                        "   tree c = (1:0.1,(3:0.2,(2:0.3,(4:0.4,(5:0.5,6:0.6):0.1):0.1):0.1):0.1);\n"
                        "end;\n");
    session::Outcome run = session::Type("sumt filename=long.t showtreeprobs=yes;");
    ASSERT_EQ(run.result, 0) << run.out;
    std::vector<std::string> lines = DrawingLines(run.out);
    int labelled = 0;
    for (const std::string &line : lines) {
        EXPECT_LE(line.size(), 83u) << line;
        for (const std::string &name : names) {
            std::string shown = name.substr(0, DRAWN_LABEL_LIMIT);
            size_t at = line.find(shown);
            if (at == std::string::npos)
                continue;
            labelled++;
            // The 69-character label is whole; the longer ones end at the limit.
            EXPECT_EQ(line.find(name.substr(0, DRAWN_LABEL_LIMIT + 1)), name.size() == 69 ? at : std::string::npos);
        }
    }
    // Six tips in the cladogram, the phylogram and each distinct tree.
    EXPECT_EQ(labelled, 6 * 5);
    // The ".con" file keeps the whole names.
    std::string con = testsupport::ReadWholeFile("taxa.nex.con");
    for (const std::string &name : names)
        EXPECT_NE(con.find(name + ":"), std::string::npos) << name;
}

TEST_F(ConsensusDrawing, DeepTreesAreDrawnInSubcladePages) {
    std::vector<std::string> names;
    for (int k = 1; k <= 40; k++)
        names.push_back((k < 10 ? "T0" : "T") + std::to_string(k));
    UseTaxa(names);
    std::string tree = "T40";
    for (int k = 39; k >= 2; k--)
        tree = "(T" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "," + tree + ")";
    tree = "(T01," + tree + ")";
    WriteFile("deep.t", "#NEXUS\nbegin trees;\n   tree one = " + tree + ";\n   tree two = " + tree + ";\nend;\n");
    session::Outcome run = session::Type("sumt filename=deep.t;");
    ASSERT_EQ(run.result, 0) << run.out;
    std::vector<std::string> lines = DrawingLines(run.out);
    std::set<int> pages;
    std::vector<int> collapsed;
    std::map<std::string, int> tips;
    int rootPages = 0;
    const std::string heading = "   Subclade rooted at node ";
    for (std::string line : lines) {
        EXPECT_LE(line.size(), 83u) << line;
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        size_t word = line.find_last_of(' ');
        std::string last = word == std::string::npos ? line : line.substr(word + 1);
        if (line.rfind(heading, 0) == 0) {
            EXPECT_EQ(rootPages, 0) << "a subclade page after the root part";
            EXPECT_TRUE(pages.insert(std::stoi(line.substr(heading.size()))).second);
        } else if (line == "   Root part of tree:") {
            rootPages++;
        } else if (last.size() > 2 && last.front() == '(' && last.back() == ')') {
            collapsed.push_back(std::stoi(last.substr(1, last.size() - 2)));
        } else if (last.size() == 3 && last[0] == 'T' && std::isdigit(static_cast<unsigned char>(last[1]))) {
            tips[last]++;
        }
    }
    EXPECT_EQ(rootPages, 1);
    EXPECT_GE(pages.size(), 2u);
    // Each page but the last is drawn once more, collapsed, on another page.
    EXPECT_EQ(std::set<int>(collapsed.begin(), collapsed.end()), pages);
    EXPECT_EQ(collapsed.size(), pages.size());
    ASSERT_EQ(tips.size(), 40u);
    for (const auto &[name, count] : tips)
        EXPECT_EQ(count, 1) << name;
}

// Scratch space that cannot be had (asked here for a count no vector can
// hold) gives a message and no drawing, and the caller goes on.
TEST(ConsensusDrawingSpace, ADrawingWithoutScratchSpaceSaysSo) {
    ConNode nodes[3] = {};
    nodes[0].anc = nodes[1].anc = &nodes[2];
    nodes[2].left = &nodes[0];
    nodes[0].sib = &nodes[1];
    std::snprintf(nodes[0].label, CON_LABEL_SIZE, "A");
    std::snprintf(nodes[1].label, CON_LABEL_SIZE, "B");
    for (int phylogram = 0; phylogram < 2; phylogram++) {
        testing::internal::CaptureStdout();
        int result = phylogram ? DrawConsensusPhylogram(stdout, -1, &nodes[2], DRAWING_WIDTH)
                               : DrawConsensusCladogram(stdout, -1, &nodes[2], DRAWING_WIDTH, 1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(out, "   Could not allocate the scratch space of a tree drawing\n");
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(DrawConsensusPhylogram(stdout, 3, &nodes[2], DRAWING_WIDTH), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("A"), std::string::npos) << out;
}

} // namespace
