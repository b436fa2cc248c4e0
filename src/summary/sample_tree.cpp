/*
 * Turns the tokens of each sampled tree into linked records in sumtNodes, then normalises the
 * trees past the burn-in and adds them to the partition tables. PrepareSampleTreeReading must come
 * before the first tree and EndSampleTreeReading after the last. DoTreeParm takes one token at a
 * time; its helpers move curSumtNode through the growing tree and set expectedTokens for the next
 * token. DoTree follows the tokens of a whole tree, counts it and passes a kept one to KeepTree.
 * The first kept tree fixes the rootedness and the taxa that later ones must share.
 */
#include "summary/sample_tree.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/number_tokens.h"
#include "interpreter/output.h"
#include "interpreter/tokenizer.h"
#include "summary/partition_tables.h"
#include "summary/tree_normalise.h"
#include "summary/trees_block.h"

SumtNode *sumtNodes = nullptr;
SumtNode *curSumtNode = nullptr;
// The next free record of sumtNodes and, once the first "(" is read, also the number of records in
// use.
int nextSumtNode = 0;
SumtNode *sumtRoot = nullptr;
int sumtFirstParen = 1;
int lengthExpected = 0;
// Assumed 1 for each new tree; PlaceNewNode sets it to 0 when the bottom node gets a third child.
int isSumtTreeRooted = 1;
int numSumtTaxa = 0;
int sumtBrlensDef = 0;
char sumtTreeName[TREE_NAME_SIZE] = "";
// -1 until a tree is kept, then the 0 or 1 that later trees must match.
int firstTreeRooted = -1;
int firstTreeTaxa = 0;

namespace {

// One mark per matrix taxon: placed in the tree being read.
std::vector<char> taxonPlaced;
// Per "(" still open, the children written in it so far: a ")" that closes
// fewer than two, or one without its "(", is refused where it stands.
std::vector<int> openChildren;

// Also what may follow a ",", since another child starts there just as after "(".
constexpr int AFTER_OPEN = (1 << TOK_LPAREN) | (1 << TOK_NAME) | (1 << TOK_NUMBER);
constexpr int AFTER_TAXON = (1 << TOK_RPAREN) | (1 << TOK_COMMA) | (1 << TOK_COLON);
constexpr int AFTER_CLOSE = (1 << TOK_COMMA) | (1 << TOK_COLON) | (1 << TOK_RPAREN) | (1 << TOK_SEMICOLON);
constexpr int AFTER_LENGTH = (1 << TOK_COMMA) | (1 << TOK_RPAREN);

constexpr int Bit(int kind) { return 1 << kind; }

// The message itself is the format, so it must hold exactly one %s, for the indent.
int Refuse(const char *message) {
    PrintMessage(message, messageIndent);
    return 1;
}

// Every record is cleared, not only those last used, because PlaceNewNode finds a free place by
// testing the links for null.
void StartTree() {
    for (int k = 0; k < 2 * ntax; k++) {
        SumtNode &p = sumtNodes[k];
        p.left = p.right = p.anc = nullptr;
        p.index = k;
        p.number = 0;
        p.mark = 0;
        p.labelled = 0;
        p.length = 0.0;
        p.lengthGiven = 0;
    }
    curSumtNode = &sumtNodes[0];
    sumtRoot = nullptr;
    sumtFirstParen = 1;
    nextSumtNode = 0;
    numSumtTaxa = 0;
    sumtBrlensDef = 0;
    lengthExpected = 0;
    isSumtTreeRooted = 1;
    std::fill(taxonPlaced.begin(), taxonPlaced.end(), 0);
    openChildren.clear();
}

// Places the next free record as a child of the current node, or below it
// when the current node is the bottom and already has two children.
SumtNode *PlaceNewNode(int isOpening) {
    // The last record is held back for the extra bottom node that KeepTree puts under a rooted
    // tree. With 4 taxa there are 8 records: reading may fill 0 to 6, and 7 stays free.
    if (nextSumtNode + 1 >= 2 * ntax) {
        Refuse("%s   Too many nodes on sumt tree\n");
        return nullptr;
    }
    SumtNode *c = curSumtNode;
    SumtNode *n = &sumtNodes[nextSumtNode];
    if (c->left == nullptr) {
        c->left = n;
        n->anc = c;
    } else if (c->right == nullptr) {
        c->right = n;
        n->anc = c;
    } else if (c->anc != nullptr) {
        if (isOpening)
            PrintMessage("\n   ERROR: Tree is not bifurcating\n");
        else
            Refuse("%s   Tree is not bifurcating\n");
        return nullptr;
    } else {
        // A third child at the bottom shows that the tree is unrooted. The new node goes below the
        // old bottom, with mark 1 to say that its neighbour towards the first "(" is left, not
        // anc. In (a,b,(c,d)) the inner "(" becomes the bottom this way, c becomes its right
        // child, and d then goes below it, so the tree ends up hanging from the tip d.
        c->anc = n;
        n->left = c;
        n->mark = 1;
        sumtRoot = n;
        isSumtTreeRooted = 0;
    }
    nextSumtNode++;
    curSumtNode = n;
    openChildren.back()++;
    return n;
}

// The move down of ")" and ",".
int GoDown() {
    // Steps from a finished child to the node of its enclosing "(", which for a marked node lies
    // on the left.
    SumtNode *down = curSumtNode->mark == 1 ? curSumtNode->left : curSumtNode->anc;
    // The stack test is needed besides the null test: after the last ")" of an unrooted tree, the
    // first node still has an anc to move to.
    if (down == nullptr || openChildren.empty())
        return Refuse("%s   Cannot go down\n");
    curSumtNode = down;
    return 0;
}

int ReadOpening() {
    if (sumtFirstParen == 1) {
        // The first "(" takes record 0 directly, as there is no parent to attach it to.
        curSumtNode = sumtRoot = &sumtNodes[0];
        nextSumtNode = 1;
        sumtFirstParen = 0;
        openChildren.push_back(0);
    } else {
        if (PlaceNewNode(1) == nullptr)
            return 1;
        // Pushed after PlaceNewNode, so that the new node was counted as a child of the enclosing
        // "(" and not of itself.
        openChildren.push_back(0);
    }
    expectedTokens = AFTER_OPEN;
    return 0;
}

int ReadClosing() {
    if (GoDown() == 1)
        return 1;
    if (openChildren.back() < 2)
        return Refuse("%s   Tree has an interior node with only one descendant\n");
    openChildren.pop_back();
    expectedTokens = AFTER_CLOSE;
    return 0;
}

int ReadLength(const char *token) {
    double value = 0.0;
    if (ParseRealNumber(token, &value) != 0) {
        PrintMessage("%s   Invalid branch length \"%s\"\n", messageIndent, token);
        return 1;
    }
    // A length belongs to the branch between a node and its anc. For a marked node that branch is
    // held by its left neighbour: in (a:1,b:2,c:3) the 3 is stored on the first node, which now
    // hangs from c.
    SumtNode *target = curSumtNode->mark == 1 ? curSumtNode->left : curSumtNode;
    target->length = value;
    target->lengthGiven = 1;
    sumtBrlensDef = 1;
    lengthExpected = 0;
    expectedTokens = AFTER_LENGTH;
    return 0;
}

int ReadTaxon(const char *token, int isNumber) {
    const char *name = token;
    int translated = 0;
    // With a translate table every token must be found in it, and a number is then never read as a
    // matrix position.
    if (translateSeen == 1) {
        if (FindTranslation(token, &name) < 0) {
            PrintMessage("%s   Could not find taxon %s in list of translation taxa\n", messageIndent, token);
            return 1;
        }
        translated = 1;
    }
    // The name is tried first, so a taxon actually named "3" wins over the third taxon of the
    // matrix.
    int index = FindMatrixTaxon(name);
    int givenNumber = 0;
    if (index < 0) {
        if (translateSeen == 1 || isNumber == 0) {
            PrintMessage("%s   Could not find taxon %s in list of taxa\n", messageIndent, token);
            return 1;
        }
        if (ParseWholeNumber(token, &givenNumber) != 0 || givenNumber < 1 || givenNumber > ntax)
            return Refuse("%s   Taxon number is out of range\n");
        // Numbers in the file count from 1 and matrix taxa from 0: "3" is taxon 2.
        index = givenNumber - 1;
        name = MatrixTaxonName(index);
    }
    if (taxonPlaced[index] == 1) {
        if (givenNumber > 0)
            PrintMessage("%s   Taxon name %d has already been used in tree\n", messageIndent, givenNumber);
        else if (isNumber == 1 && translated == 0)
            PrintMessage("%s   Taxon %d has already been used in tree\n", messageIndent, index + 1);
        else
            PrintMessage("%s   Taxon name %s already used in tree\n", messageIndent, name);
        return 1;
    }
    SumtNode *tip = PlaceNewNode(0);
    if (tip == nullptr)
        return 1;
    std::strncpy(tip->label, name, SUMT_LABEL_SIZE - 1);
    // strncpy writes no terminator when the name fills the field.
    tip->label[SUMT_LABEL_SIZE - 1] = '\0';
    tip->labelled = 1;
    tip->number = index;
    taxonPlaced[index] = 1;
    numSumtTaxa++;
    expectedTokens = AFTER_TAXON;
    return 0;
}

void PrintProgress(int treeNumber) {
    if (numTreesInLastBlock >= 80) {
        // 0.0125 is 1/80, so a full block gives a row of 80 stars: with 400 trees one is due every
        // 5. At 80 trees or more the number due grows by at most one per tree, so one star a call
        // keeps up.
        if (numStarsPrinted < static_cast<int>(treeNumber / (numTreesInLastBlock * 0.0125))) {
            PrintMessage("*");
            numStarsPrinted++;
        }
        return;
    }
    // Short blocks print several stars per tree, rounded down: 30 trees give 2 each, 60 in all.
    int stars = numTreesInLastBlock > 0 ? 80 / numTreesInLastBlock : 0;
    for (int k = 0; k < stars; k++) {
        PrintMessage("*");
        numStarsPrinted++;
    }
}

// Every kept tree must have the first kept tree's taxa and rootedness, or
// its partitions would not be partitions of the same taxa.
int CheckLikeFirstTree(int rooted) {
    if (firstTreeRooted < 0) {
        firstTreeRooted = rooted;
        return 0;
    }
    if (rooted == firstTreeRooted)
        return 0;
    if (rooted == 1)
        PrintMessage("%s   Tree \"%s\" is rooted, but the first tree summarized is unrooted\n", messageIndent,
                     sumtTreeName);
    else
        PrintMessage("%s   Tree \"%s\" is unrooted, but the first tree summarized is rooted\n", messageIndent,
                     sumtTreeName);
    return 1;
}

// Runs after pruning, so deleted taxa are left out on both sides. Equal counts are not enough, as
// two trees of five taxa may differ in one, hence the comparison taxon by taxon.
int CheckTaxaLikeFirstTree() {
    int same = numSumtTaxa == firstTreeTaxa;
    for (int t = 0; t < ntax && same; t++) {
        int present = taxonPlaced[t] == 1 && excludedTaxa[t] == 0;
        if (present != (taxaFound[t] == 1))
            same = 0;
    }
    if (same)
        return 0;
    PrintMessage("%s   Tree \"%s\" does not hold the same taxa as the first tree summarized\n", messageIndent,
                 sumtTreeName);
    return 1;
}

// DoTree's work on a tree past the burn-in.
int KeepTree() {
    if (sumtRoot == nullptr)
        return Refuse("%s   Cannot go down\n");
    // After its last ")" a rooted tree must be back at the node of its first "("; an unrooted one
    // has its root elsewhere, on the last node put at the bottom.
    if (isSumtTreeRooted == 1 && curSumtNode != sumtRoot)
        return Refuse("%s   Tree is not rooted correctly\n");
    if (!openChildren.empty())
        return Refuse("%s   Tree has a \"(\" that is not closed\n");
    if (CheckLikeFirstTree(isSumtTreeRooted) == 1)
        return 1;
    // Gives a rooted tree a bottom node with a single child on the left, the shape an unrooted
    // tree already has when it hangs from a tip.
    if (isSumtTreeRooted == 1) {
        if (nextSumtNode >= 2 * ntax)
            return Refuse("%s   Too many nodes on sumt tree\n");
        SumtNode *bottom = &sumtNodes[nextSumtNode++];
        bottom->left = sumtRoot;
        sumtRoot->anc = bottom;
        curSumtNode = sumtRoot = bottom;
    }
    // DoTree has already counted this tree, so 1 means the first one kept.
    int first = numSumtSamples == 1;
    if (first && FindTaxaInFirstTree() == 1)
        return 1;
    if (PruneDeletedTaxa() == 1)
        return 1;
    if (first) {
        for (int t = 0; t < ntax; t++)
            if (excludedTaxa[t] == 1)
                taxaFound[t] = 0;
        firstTreeTaxa = numSumtTaxa;
    }
    if (CheckTaxaLikeFirstTree() == 1)
        return 1;
    // An unrooted tree hangs from whichever tip was read last, so it is rooted and unrooted again
    // on outgroupTaxon before its partitions are taken. A rooted tree keeps the root it was read
    // with.
    if (isSumtTreeRooted == 0 && (RootSampleTree(sumtRoot, numSumtTaxa, outgroupTaxon) == 1 ||
                                  UnrootSampleTree(sumtRoot, numSumtTaxa, outgroupTaxon) == 1))
        return 1;
    // Tips carry their matrix index, 0 to ntax - 1, so the other numbers start at ntax to stay
    // distinct.
    int next = ntax;
    RenumberSampleTreeNodes(sumtRoot, &next, isSumtTreeRooted);
    if (SetTreeBits() == 1 || RecordTreePartitions() == 1 || RecordWholeTree() == 1)
        return 1;
    if (comparingFiles == 1 && AddCompTreeParts(fileNum) == 1)
        return 1;
    return 0;
}

} // namespace

int PrepareSampleTreeReading() {
    try {
        // Sets the size that later steps rely on: StartTree only refills the marks, and ReadTaxon
        // indexes them by matrix taxon.
        taxonPlaced.assign(static_cast<size_t>(ntax), 0);
        openChildren.reserve(static_cast<size_t>(ntax));
    } catch (const std::bad_alloc &) {
        return Refuse("%s   Could not allocate the taxon marks of a tree\n");
    }
    // The second file of Comparetree is held to the first file's trees.
    if (comparingFiles == 0 || fileNum == 0) {
        firstTreeRooted = -1;
        firstTreeTaxa = 0;
    }
    return 0;
}

void EndSampleTreeReading() {
    // Swapping with an empty vector gives the memory back, which clear() would not. The node
    // records themselves are left in place.
    std::vector<char>().swap(taxonPlaced);
    std::vector<int>().swap(openChildren);
    curSumtNode = sumtRoot = nullptr;
}

// On entry expectedTokens must hold just the kind of the token received; each branch replaces it
// with the kinds allowed next.
int DoTreeParm(const char *, const char *token) {
    if (matrixDefined == 0)
        return Refuse("%s   A matrix must be specified before a sumt tree can be defined\n");
    if (treesBlockOpen == 0 || sumtNodes == nullptr)
        return Refuse("%s   You must be in a trees block to read a tree\n");
    if (expectedTokens == Bit(TOK_PARAMETER)) {
        std::strncpy(sumtTreeName, token, TREE_NAME_SIZE - 1);
        sumtTreeName[TREE_NAME_SIZE - 1] = '\0';
        expectedTokens = Bit(TOK_EQUALS);
        return 0;
    }
    if (expectedTokens == Bit(TOK_EQUALS)) {
        StartTree();
        expectedTokens = Bit(TOK_LPAREN);
        return 0;
    }
    if (expectedTokens == Bit(TOK_LPAREN))
        return ReadOpening();
    if (expectedTokens == Bit(TOK_RPAREN))
        return ReadClosing();
    if (expectedTokens == Bit(TOK_COMMA)) {
        if (GoDown() == 1)
            return 1;
        expectedTokens = AFTER_OPEN;
        return 0;
    }
    if (expectedTokens == Bit(TOK_COLON)) {
        // Tells a branch length from a taxon number, as both arrive as TOK_NUMBER; ReadLength
        // resets it.
        lengthExpected = 1;
        expectedTokens = Bit(TOK_NUMBER);
        return 0;
    }
    if (expectedTokens == Bit(TOK_NUMBER) && lengthExpected == 1)
        return ReadLength(token);
    if (expectedTokens == Bit(TOK_NAME) || expectedTokens == Bit(TOK_NUMBER))
        return ReadTaxon(token, expectedTokens == Bit(TOK_NUMBER));
    return 1;
}

int DoTree() {
    if (treesBlockOpen == 0)
        return Refuse("%s   You must be in a trees block to read a tree\n");
    numTreesRead++;
    int treeNumber = numTreesRead;
    // While comparing, each file counts its own trees, so the burn-in is applied to each file
    // separately.
    if (comparingFiles == 1)
        treeNumber = ++numTreesReadInFile[fileNum];
    PrintProgress(treeNumber);
    // A burn-in of 10 drops trees 1 to 10, and tree 11 becomes the first sample. Dropped trees
    // have still been parsed, so a syntax error in one is still refused.
    if (treeNumber <= TreesBlockBurnin())
        return 0;
    // Must precede KeepTree, which recognises the first kept tree by a count of 1.
    numSumtSamples++;
    if (comparingFiles == 1)
        numSamplesInFile[fileNum]++;
    return KeepTree();
}
