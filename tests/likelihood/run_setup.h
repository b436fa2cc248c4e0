// Set-up shared by the run-state tests: a matrix of named taxa, the user tree
// read through its own reader, chain taxa and tree storage of one tree.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/tokenizer.h"
#include "interpreter/user_tree.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/run_data_arrays.h"
#include "likelihood/run_state.h"
#include "model/division_model.h"

namespace runsetup {

// A matrix of the named taxa with nchar characters, read as far as the
// user tree and the chain taxa need it.
inline int StartMatrix(const std::vector<std::string> &names, int nchar = 1) {
    if (CreateMatrix(static_cast<int>(names.size()), nchar) == 1)
        return 1;
    for (const std::string &name : names) {
        int position = 0;
        if (AddNameToList(name.c_str(), taxaNames, &position) == 1)
            return 1;
    }
    matrixDefined = 1;
    return 0;
}

// Reads "Usertree = <newick>" token by token as the line interpreter hands
// the tokens to the command's handlers.
inline int ReadUserTree(const std::string &newick) {
    std::string text = "= " + newick;
    scanPos = text.c_str();
    expectedTokens = TokenBit(TOK_EQUALS);
    for (;;) {
        int kind = 0;
        ReadNextToken(&kind);
        if (kind == TOK_SEMICOLON)
            return DoUsertree();
        if ((expectedTokens & TokenBit(kind)) == 0)
            return 1;
        expectedTokens = TokenBit(kind);
        if (DoUsertreeParm("Usertree", curToken) == 1)
            return 1;
    }
}

// The kept taxa of the run from the matrix's deletions; 0 or 1.
inline int CountChainTaxa() {
    numChainTaxa = NumNonExcludedTaxa();
    return numChainTaxa > 0 ? 0 : 1;
}

inline void EndRun() {
    FreeRunState();
    FreeRunDataArrays();
    DeleteMatrix();
}

// The storage of one chain tree outside the run's arrays.
struct TreeStore {
    std::vector<NodeRec> nodes;
    std::vector<NodeRec *> order;
    int division = 0;
    ChainTree tree{};

    TreeStore(int n, int rooted, int calibrated = 0)
        : nodes(2 * static_cast<size_t>(n)), order(3 * static_cast<size_t>(n)) {
        tree.rooted = rooted;
        tree.calibrated = calibrated;
        tree.nodeCount = rooted == 1 ? 2 * n : 2 * n - 2;
        tree.interiorCount = rooted == 1 ? n - 1 : n - 2;
        tree.relevantDivCount = 1;
        tree.relevantDivs = &division;
        tree.nodeArray = nodes.data();
        tree.postorder = order.data();
        tree.interiorPostorder = order.data() + 2 * n;
    }
    TreeStore(const TreeStore &) = delete;
    TreeStore &operator=(const TreeStore &) = delete;
};

// Silences the program's messages for the length of a test.
struct QuietOutput {
    int saved = echoToScreen;
    QuietOutput() { echoToScreen = 0; }
    ~QuietOutput() { echoToScreen = saved; }
};

// Kept taxa named T1.. set straight into the chain-taxon globals, for the
// random starting trees, which read nothing of the matrix.
struct RandomTaxa {
    std::string names;
    std::vector<double> ages;
    runsetup::QuietOutput quiet;

    RandomTaxa(int n, int outgroup) : names(static_cast<size_t>(100 * n), ' '), ages(static_cast<size_t>(n), -1.0) {
        names.back() = '\0';
        for (int k = 0; k < n; k++) {
            int position = 0;
            AddNameToList(("T" + std::to_string(k + 1)).c_str(), names.data(), &position);
        }
        numChainTaxa = n;
        chainOutgroupIndex = outgroup;
        localTaxonNames = names.data();
        localTaxonAges = ages.data();
        runStartingTree = START_RANDOM_TREE;
        runStartPerturbations = 0;
        ResetDivisionModels();
    }
    ~RandomTaxa() {
        divisionModels[0].calwaitpr[0] = '\0'; // survives the reset of the models
        localTaxonNames = nullptr;
        localTaxonAges = nullptr;
        numChainTaxa = 0;
    }
};

} // namespace runsetup
