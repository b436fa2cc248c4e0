/*
 * Checks the step that groups characters into codons or doublets and rejects data that cannot be
 * grouped, along with the helpers that turn a cell into the states it allows. A test loads a
 * fixture with its partition, pairs and lset commands, runs CheckCodonDoubletChars through
 * Capture, and compares the return value, the printed lines and the group numbers left in charId.
 * Stop codons are tested on chosen taxa and then on every codon under each code of a reference
 * file. The cell helpers need no matrix and are called directly.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/state_codes.h"
#include "likelihood/cell_flags.h"
#include "likelihood/codon_checks.h"
#include "likelihood/run_data_support.h"

namespace {

using CodonChecks = rundata::RunDataTest;

rundata::StepOutcome Check() { return rundata::Capture([] { return CheckCodonDoubletChars(); }); }

struct CheckCase {
    const char *what;
    const char *fixture;
    std::vector<std::string> commands;
    int result;
    // Each of these must appear as a line of the output, though other lines may appear too. An
    // empty list is stricter and demands no output at all.
    std::vector<std::string> lines;
};

const char kChecked[] = "   Codon/Doublet models successfully checked";

TEST_F(CodonChecks, GroupingFailuresAndPasses) {
    // Each failing row is meant to break one rule. The division with a gap holds 3+3+6 = 12
    // characters, so it passes the test for triplets and fails on contiguity alone. A break at 4
    // or 5 falls inside the codon 4-6, while breaks at 3 and 18 fall after third positions.
    // Excluding 4 and 5 leaves site 6 without its codon, while excluding 4-6 removes the codon
    // whole. Pairs 13:18 and 14:17 leave 15 and 16 of the second division unpaired.
    const CheckCase cases[] = {
        {"one division of 10 characters",
         "run_rna.nex",
         {"lset nucmodel=codon;"},
         1,
         {"   The number of characters is not divisible by three.",
          "   You specified a codon model which requires triplets", "   (codons) as the input. However, you only have 10 ",
          "   characters.  "}},
        {"a division of 10 characters among two",
         "run_codon.nex",
         {"partition p = 2: 1-10, 11-18;", "set partition=p;", "lset applyto=(1) nucmodel=codon;"},
         1,
         {"   The number of characters in partition 1 is not", "   divisible by three. You specified a codon model",
          "   which requires triplets (codons) as the input. ",
          "   However, you only have 10 characters in this  ", "   partition "}},
        {"a division with a gap",
         "run_codon.nex",
         {"partition p = 2: 1-3 7-9 13-18, 4-6 10-12;", "set partition=p;", "lset applyto=(1) nucmodel=codon;"},
         1,
         {"   Partition 1 is not contiguous. You specified that",
          "   a codon model be used for this partition. However, there",
          "   is another partition that is between some of the characters", "   in this partition. "}},
        {"a break after a first position",
         "run_codon.nex",
         {"databreaks 4;", "lset nucmodel=codon;"},
         1,
         {"   You specified a databreak inside of a coding triplet.",
          "   This is a problem, as you imply that part of the codon",
          "   lies in one gene and the remainder in another gene. "}},
        {"a break after a second position",
         "run_codon.nex",
         {"databreaks 5;", "lset nucmodel=codon;"},
         1,
         {"   You specified a databreak inside of a coding triplet."}},
        {"breaks after third positions", "run_codon.nex", {"databreaks 3 18;", "lset nucmodel=codon;"}, 0, {kChecked}},
        {"two sites of a codon excluded",
         "run_codon.nex",
         {"exclude 4 5;", "lset nucmodel=codon;"},
         1,
         {"   In excluding characters, you failed to remove all of the",
          "   sites of at least one codon. If you exclude sites, make ",
          "   certain to exclude all of the sites in the codon(s). "}},
        {"a whole codon excluded", "run_codon.nex", {"exclude 4-6;", "lset nucmodel=codon;"}, 0, {kChecked}},
        {"unpaired sites in the only division",
         "run_codon.nex",
         {"pairs 13:18;", "lset nucmodel=doublet;"},
         1,
         {"   Found unpaired nucleotide sites. The doublet model", "   requires that all sites are paired. "}},
        {"unpaired sites in one of two divisions",
         "run_codon.nex",
         {"pairs 13:18, 14:17;", "partition p = 2: 1-12, 13-18;", "set partition=p;",
          "lset applyto=(2) nucmodel=doublet;"},
         1,
         {"   Found unpaired nucleotide sites in partition 2.",
          "   The doublet model requires that all sites are paired. "}},
        {"a site whose partner is excluded",
         "run_codon.nex",
         {"pairs 13:18, 14:17, 15:16;", "exclude 13;", "partition p = 2: 1-12, 13-18;", "set partition=p;",
          "lset applyto=(2) nucmodel=doublet;"},
         1,
         {"   Found unpaired nucleotide sites in partition 2."}},
        {"three doublets",
         "run_codon.nex",
         {"pairs 13:18, 14:17, 15:16;", "partition p = 2: 1-12, 13-18;", "set partition=p;",
          "lset applyto=(2) nucmodel=doublet;"},
         0,
         {kChecked}},
        {"no codon or doublet division", "run_codon.nex", {}, 0, {}},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.what);
        rundata::LoadMatrix(c.fixture, c.commands);
        rundata::StepOutcome checked = Check();
        EXPECT_EQ(checked.result, c.result) << checked.out;
        for (const std::string &line : c.lines)
            EXPECT_EQ(session::HasLine(checked.out, line), 1) << line << "\n" << checked.out;
        if (c.lines.empty()) {
            EXPECT_EQ(checked.out, "");
        }
    }
}

TEST_F(CodonChecks, GroupsAreNumberedOverDivisions) {
    rundata::LoadMatrix("run_codon.nex", {"pairs 13:18, 14:17, 15:16;", "partition p = 3: 1-6, 7-12, 13-18;",
                                          "set partition=p;", "lset applyto=(1,2) nucmodel=codon;",
                                          "lset applyto=(3) nucmodel=doublet;"});
    ASSERT_EQ(Check().result, 0);
    // Numbering runs on from one division to the next: codons 1 and 2 in the first, 3 and 4 in the
    // second, then doublets from 5. Both members of a pair share a number, given in the order of
    // the first member, so the nested pairs 13:18, 14:17 and 15:16 read 5 6 7 7 6 5.
    EXPECT_EQ(rundata::Ints(charId, nchar), std::vector<int>({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 6, 7, 7, 6, 5}));
}

TEST_F(CodonChecks, DoubletPartnersStayInTheirDivision) {
    // Character 15 is paired with character 3 of the other division and
    // excluded; character 18 is excluded without a pair. Neither gets a group.
    rundata::LoadMatrix("run_codon.nex", {"pairs 13:14, 16:17, 15:3;", "exclude 15 18;",
                                          "partition p = 2: 1-12, 13-18;", "set partition=p;",
                                          "lset applyto=(2) nucmodel=doublet;"});
    rundata::StepOutcome checked = Check();
    ASSERT_EQ(checked.result, 0) << checked.out;
    // Characters 1-12 stay 0 because their division has neither model, and that includes character
    // 3 in spite of its pair. The skipped characters use up no number, so 16:17 is group 2, right
    // after 13:14.
    EXPECT_EQ(rundata::Ints(charId, nchar), std::vector<int>({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2, 0}));
}

std::vector<std::string> StopLines(const std::string &out) {
    std::vector<std::string> lines;
    std::istringstream text(out);
    std::string line;
    // The colon matters, because the closing message also contains the words "Stop codons" and
    // must not be collected. Lines keep their printed order, so a comparison of the vectors also
    // checks the order of the reports.
    while (std::getline(text, line))
        if (line.find("Stop codon:") != std::string::npos)
            lines.push_back(line);
    return lines;
}

TEST_F(CodonChecks, StopCodonsNameTaxonSitesAndCode) {
    struct Case {
        const char *code;
        std::vector<std::string> deleted;
        std::vector<std::string> stops;
    };
    // TAR is a stop because R stands for A or G, and TAA and TAG are both stops in these codes.
    // The first two rows differ only in taxon 7, whose TAG must drop out once it is deleted. Under
    // Vertmt TGA is no longer a stop and AGA becomes one, so the report moves from taxon tga to
    // taxon aga.
    const Case cases[] = {
        {"universal",
         {"delete 7;"},
         {"   Stop codon: taxon taa, sites 1 to 3 (TAA, Universal code)",
          "   Stop codon: taxon tar, sites 1 to 3 (TAR, Universal code)",
          "   Stop codon: taxon tga, sites 4 to 6 (TGA, Universal code)"}},
        {"universal",
         {},
         {"   Stop codon: taxon taa, sites 1 to 3 (TAA, Universal code)",
          "   Stop codon: taxon tar, sites 1 to 3 (TAR, Universal code)",
          "   Stop codon: taxon gone, sites 1 to 3 (TAG, Universal code)",
          "   Stop codon: taxon tga, sites 4 to 6 (TGA, Universal code)"}},
        {"vertmt",
         {"delete 7;"},
         {"   Stop codon: taxon taa, sites 1 to 3 (TAA, Vertmt code)",
          "   Stop codon: taxon tar, sites 1 to 3 (TAR, Vertmt code)",
          "   Stop codon: taxon aga, sites 4 to 6 (AGA, Vertmt code)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<std::string> commands = c.deleted;
        // The code is given in lower case here, but the report prints it with a capital, as in
        // "Vertmt code".
        commands.push_back(std::string("lset nucmodel=codon code=") + c.code + ";");
        rundata::LoadMatrix("run_stop_codons.nex", commands);
        rundata::StepOutcome checked = Check();
        EXPECT_EQ(checked.result, 1);
        EXPECT_EQ(StopLines(checked.out), c.stops);
        EXPECT_EQ(session::HasLine(checked.out, "   At least one stop codon was found. Stop codons are not"), 1);
        EXPECT_EQ(session::HasLine(checked.out, "   allowed under the codon models.  "), 1);
    }
}

// Every codon as a taxon of its own, under each genetic code, against the
// published tables.
TEST_F(CodonChecks, StopCodonsOfEveryCodeFollowThePublishedTables) {
    std::ifstream in(testsupport::TestDataPath("likelihood/data/stop_codons_reference.txt"));
    std::string line;
    int codes = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // A line of the reference file is the name of a code followed by its stop codons,
        // separated by blanks. The name is used both in the lset command and in the comparison
        // with the report, so it has to be spelled the way the program prints it.
        std::istringstream words(line);
        std::string code, codon;
        words >> code;
        std::set<std::string> published;
        while (words >> codon)
            published.insert(codon);
        SCOPED_TRACE(code);
        rundata::LoadMatrix("run_all_codons.nex", {"lset nucmodel=codon code=" + code + ";"});
        rundata::StepOutcome checked = Check();
        EXPECT_EQ(checked.result, 1);
        // Sets are used because the order of the file and the order of the taxa in the matrix need
        // not agree.
        std::set<std::string> reported;
        for (const std::string &stop : StopLines(checked.out)) {
            // "   Stop codon: taxon TAA, sites 1 to 3 (TAA, ... code)"
            std::string taxon = stop.substr(stop.find("taxon ") + 6, 3);
            // Each taxon in this fixture is named after its own codon, so the name and the codon
            // in brackets must be the same. A report that pairs a taxon with another taxon's cells
            // fails here.
            EXPECT_NE(stop.find("(" + taxon + ", " + code + " code)"), std::string::npos) << stop;
            reported.insert(taxon);
        }
        // Equality works both ways: a published stop that is not reported fails, and so does a
        // reported codon that the table does not list.
        EXPECT_EQ(reported, published);
        codes++;
    }
    // Without this count a reference file that is empty or cannot be opened would skip the loop
    // and let the test pass.
    EXPECT_EQ(codes, 6);
}

TEST(CellFlags, StatesACellAllows) {
    struct NucCase {
        int cell;
        std::vector<int> flags;
    };
    // A nucleotide cell is a bit set with the lowest bit for the first state: 5 is 1+4 and allows
    // the first and third, 14 is 2+4+8 and allows all but the first. A missing cell, a gap and a
    // cell of 0 rule nothing out, so each sets all four flags.
    const NucCase nucs[] = {{1, {1, 0, 0, 0}},         {5, {1, 0, 1, 0}},         {14, {0, 1, 1, 1}},
                            {8, {0, 0, 0, 1}},         {15, {1, 1, 1, 1}},        {MISSING_CODE, {1, 1, 1, 1}},
                            {GAP_CODE, {1, 1, 1, 1}}, {0, {1, 1, 1, 1}}};
    for (const NucCase &c : nucs) {
        // The array is not initialised, so NucCodeToFlags has to write every entry, including the
        // zeros.
        int flags[NUM_NUCLEOTIDES];
        NucCodeToFlags(c.cell, flags);
        EXPECT_EQ(std::vector<int>(flags, flags + NUM_NUCLEOTIDES), c.flags) << c.cell;
    }
    struct AaCase {
        int cell;
        std::vector<int> set; // states whose flag is 1
    };
    std::vector<int> all;
    for (int i = 0; i < NUM_AMINO_ACID_STATES; i++)
        all.push_back(i);
    // Amino acid cells use the same scheme with one bit per state: 8 has only bit 3 set and gives
    // state 3, and (1 << 20) - 1 has the twenty lowest bits set and gives every state.
    const AaCase aas[] = {{8, {3}},         {1 | (1 << 19), {0, 19}}, {(1 << 20) - 1, all},
                          {MISSING_CODE, all}, {GAP_CODE, all}};
    for (const AaCase &c : aas) {
        int flags[NUM_AMINO_ACID_STATES];
        AaCodeToFlags(c.cell, flags);
        // Only flags equal to 1 are collected, and the rest must be exactly 0, so a value such as
        // 2 or an entry left unwritten does not pass as a cleared flag.
        std::vector<int> set;
        for (int i = 0; i < NUM_AMINO_ACID_STATES; i++)
            if (flags[i] == 1)
                set.push_back(i);
            else
                EXPECT_EQ(flags[i], 0);
        EXPECT_EQ(set, c.set) << c.cell;
    }
}

} // namespace
