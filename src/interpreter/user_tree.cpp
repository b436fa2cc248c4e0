/*
 * Reads a Newick tree token by token into the shared userNodes records, checks it, turns it
 * towards the outgroup and draws it as text. DoUsertreeParm adds one token at a time, keeping its
 * place in reading and naming what may follow in expectedTokens; DoUsertree then checks, numbers
 * and reroots the result. A rooted tree hangs from an extra node whose only child is the root, an
 * unrooted one from a tip whose left link leads to the rest. The conversions relink records in
 * place, so userTreeRoot and rootedUserTree must change together. hasUserTree is set last and
 * gates the other tree commands.
 */
#include "interpreter/user_tree.h"

#include <cstdlib>
#include <cstring>

#include "interpreter/matrix_needed.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/parser_state.h"
#include "interpreter/tokenizer.h"
#include "interpreter/number_tokens.h"

// Becomes 1 with the first branch length read, so it does not promise one for every branch; a
// branch without a length keeps the 0.0 of its cleared record.
int userTreeHasBrlens = 0;

namespace {

// The Usertree command being read.
struct UserTreeReading {
    NodeRec *curUserNode = nullptr; // the node the next child is attached to
    // Doubles as the index of the newest record, so the next free one is at userNodeCount + 1.
    int userNodeCount = 0;          // records taken after the first one
    int firstParen = 0;             // 1: the next "(" is the outermost one
    int brlenPending = 0;           // 1: a ":" was read
};
HalfRead<UserTreeReading> reading;

constexpr int DRAW_WIDTH = 59; // columns of a drawn line before the label
constexpr int MAX_WHOLE_SCALE_DEPTH = 60; // deepest tree drawn with whole columns per level

// Returns 0 for the bottom tip of an unrooted tree, because its left link leads to the rest of the
// tree. Code that must recognise that tip as a taxon looks at its name instead.
int IsTip(const NodeRec *node) { return node->left == nullptr && node->right == nullptr; }

// The message is used as a format with the indent as its one argument, so it may hold a single %s
// and no other conversion.
int Fail(const char *message) {
    PrintMessage(message, messageIndent);
    return 1;
}

// Whole numbers only: "1.5" names no taxon by number.
NodeRec **AllocNodeList(const char *message) {
    // Room for the largest form: a rooted tree of 4 taxa has 4 tips, 3 interior nodes and the
    // extra root, which is 8 records. The caller owns the list.
    auto *nodes = static_cast<NodeRec **>(std::malloc(sizeof(NodeRec *) * 2 * static_cast<size_t>(ntax)));
    if (nodes == nullptr)
        PrintMessage(message, messageIndent);
    return nodes;
}

// The Newick reader ---------------------------------------------------------

// Takes the next record and hangs it on the current node as a child or, at the
// bottom of the tree, as the new bottom node stored reversed.
int AttachNewNode(NodeRec **added, const char *notBifurcating) {
    // Checked before the record is touched, so a text with too many groups stops here instead of
    // writing past the 2 * ntax records that StartUserTree cleared.
    if (reading.userNodeCount + 1 >= 2 * ntax)
        return Fail("%s   Too many nodes on user tree\n");
    NodeRec *cur = reading.curUserNode;
    NodeRec *node = &userNodes[reading.userNodeCount + 1];
    // The free link decides the place: left first, then right, then ancestor. A node that already
    // has an ancestor and two children cannot take another neighbour.
    if (cur->left == nullptr) {
        cur->left = node;
        node->ancestor = cur;
    } else if (cur->right == nullptr) {
        cur->right = node;
        node->ancestor = cur;
    } else if (cur->ancestor == nullptr) {
        // In (A,B,C) the first record takes A as left and B as right; C then becomes its ancestor,
        // with the first record as C's left link. That third neighbour is what makes the tree
        // unrooted.
        cur->ancestor = node;
        node->left = cur;
        // While reading, a mark of 1 means that the way back towards the first record is the left
        // link and not the ancestor. MoveDown and ReadBranchLength depend on it.
        node->mark = 1;
        userTreeRoot = node;
    } else {
        return Fail(notBifurcating);
    }
    reading.userNodeCount++;
    *added = node;
    return 0;
}

// Expects a taxon index from 0, while CopyNthName counts from 1. The name is fetched before a
// record is taken, so a failed lookup leaves the tree as it was. Setting tempSet is what later
// exposes duplicates and missing taxa.
int AttachTip(int taxon) {
    char name[NAME_COPY_SIZE];
    if (CopyNthName(taxaNames, name, taxon + 1) == 1)
        return Fail("%s   Error getting partition names \n");
    NodeRec *tip = nullptr;
    if (AttachNewNode(&tip, "%s   Tree is not bifurcating\n") == 1)
        return 1;
    std::strcpy(tip->name, name);
    tip->number = taxon;
    tempSet[taxon] = 1;
    reading.curUserNode = tip;
    expectedTokens = TokenBit(TOK_COMMA) | TokenBit(TOK_COLON) | TokenBit(TOK_RPAREN);
    return 0;
}

int ReadTaxonName(const char *token) {
    int index = 0;
    if (FindNameInList(token, taxaNames, &index) == 1) {
        PrintMessage("%s   Could not find taxon %s in list of taxa\n", messageIndent, token);
        return 1;
    }
    if (tempSet[index - 1] != 0) {
        PrintMessage("%s   Taxon name %s already used in tree\n", messageIndent, token);
        return 1;
    }
    return AttachTip(index - 1);
}

// The list of names is searched first, so a taxon that is itself named "3" wins over the third
// taxon. Only an unmatched token is read as a position from 1 to ntax.
int ReadTaxonNumber(const char *token) {
    int index = 0;
    if (FindNameInList(token, taxaNames, &index) == 0) {
        if (tempSet[index - 1] != 0) {
            PrintMessage("%s   Taxon %d has already been used in tree\n", messageIndent, index);
            return 1;
        }
        return AttachTip(index - 1);
    }
    int number = 0;
    if (ParseWholeNumber(token, &number) != 0) {
        PrintMessage("%s   Invalid taxon number \"%s\"\n", messageIndent, token);
        return 1;
    }
    if (number < 1 || number > ntax)
        return Fail("%s   Taxon number is out of range\n");
    if (tempSet[number - 1] != 0) {
        PrintMessage("%s   Taxon name %d has already been used in tree\n", messageIndent, number);
        return 1;
    }
    return AttachTip(number - 1);
}

int ReadBranchLength(const char *token) {
    double length = 0.0;
    if (ParseRealNumber(token, &length) != 0) {
        PrintMessage("%s   Invalid branch length \"%s\"\n", messageIndent, token);
        return 1;
    }
    NodeRec *node = reading.curUserNode;
    // A node stored reversed has its own branch on the child below it.
    if (node->mark == 1) {
        // In (A,B,C:0.3) the current node is C, but the branch joins it to the first record, which
        // is C's left link and has C as its ancestor. The 0.3 therefore goes into the first
        // record.
        if (node->left == nullptr)
            return Fail("%s   Cannot assign branch length to left node\n");
        node = node->left;
    }
    node->brlen = length;
    userTreeHasBrlens = 1;
    // Cleared at once, so the next number names a taxon again.
    reading.brlenPending = 0;
    expectedTokens = TokenBit(TOK_COMMA) | TokenBit(TOK_RPAREN);
    return 0;
}

// Both "," and ")" step back to the enclosing group; they differ only in what may follow. After a
// comma a new tip or group must start, while after a parenthesis the group just closed may get a
// length, a sibling or the end of the tree.
int MoveDown(int afterParen) {
    NodeRec *node = reading.curUserNode->mark == 1 ? reading.curUserNode->left : reading.curUserNode->ancestor;
    if (node == nullptr)
        return Fail("%s   Cannot go down\n");
    reading.curUserNode = node;
    if (afterParen)
        expectedTokens = TokenBit(TOK_COMMA) | TokenBit(TOK_COLON) | TokenBit(TOK_RPAREN) | TokenBit(TOK_SEMICOLON);
    else
        expectedTokens = TokenBit(TOK_NAME) | TokenBit(TOK_NUMBER) | TokenBit(TOK_LPAREN);
    return 0;
}

void StartUserTree() {
    for (int i = 0; i < 2 * ntax; i++)
        ClearNodeRec(&userNodes[i], i);
    // The old tree is gone from here on, even if the new one turns out to be faulty, because both
    // use the same records.
    hasUserTree = 0;
    // Stays null until the first "(" is read, which lets DoUsertree reject a command that never
    // opened a tree.
    userTreeRoot = nullptr;
    reading.curUserNode = &userNodes[0];
    reading.userNodeCount = 0;
    reading.firstParen = 1;
    userTreeHasBrlens = 0;
    reading.brlenPending = 0;
    for (int i = 0; i < ntax; i++)
        tempSet[i] = 0;
    expectedTokens = TokenBit(TOK_LPAREN);
}

// The rooting routines and the drawing rely on what this checks: every taxon
// once, and below the bottom node only tips and nodes with two children.
int CheckUserTreeShape(const NodeRec *bottom, int rooted) {
    for (int i = 0; i < ntax; i++) {
        if (tempSet[i] == 0) {
            char name[NAME_COPY_SIZE];
            if (CopyNthName(taxaNames, name, i + 1) == 1)
                return 1;
            PrintMessage("%s   Taxon %s is missing from the user tree: the tree must hold every taxon\n",
                         messageIndent, name);
            return 1;
        }
    }
    const int bottomIsTip = bottom->name[0] != '\0';
    // A rooted tree needs both children at its first record. An unrooted one must end in a named
    // tip without a right link; (A,B,(C)) fails here, since its bottom node is an unnamed group.
    if (rooted ? (bottom->left == nullptr || bottom->right == nullptr) : (!bottomIsTip || bottom->right != nullptr))
        return Fail("%s   The user tree has a node with a single descendant\n");
    // Covers each record taken, and tells tips by their name because links alone cannot show
    // whether a childless record is a taxon or an empty group.
    for (int i = 0; i <= reading.userNodeCount; i++) {
        const NodeRec *node = &userNodes[i];
        if (node == bottom)
            continue;
        const int isTip = node->name[0] != '\0';
        if (isTip ? !IsTip(node) : (node->left == nullptr || node->right == nullptr))
            return Fail("%s   The user tree has a node with a single descendant\n");
    }
    return 0;
}

// Rooting -------------------------------------------------------------------

// Marks the path from the outgroup tip up to the top of a rooted tree.
int MarkPathToOutgroup(NodeRec *root, NodeRec **downPass, NodeRec **outgroup) {
    int count = 0;
    ListNodesPostorder(root, downPass, &count);
    *outgroup = nullptr;
    for (int i = 0; i < count; i++) {
        NodeRec *node = downPass[i];
        // Clears marks left by reading or by an earlier rerooting; a stale one would make the path
        // fork.
        node->mark = 0;
        if (IsTip(node) && node->ancestor != nullptr && node->number == outgroupTaxon) {
            node->mark = 1;
            *outgroup = node;
        }
    }
    if (*outgroup == nullptr) {
        PrintMessage("%s   Could not find outgroup taxon\n", messageIndent);
        return 1;
    }
    // Postorder puts children before their parent, so one pass carries the mark from the outgroup
    // up to the root. The extra root has a single child and stays unmarked.
    for (int i = 0; i < count; i++) {
        NodeRec *node = downPass[i];
        if (node->left != nullptr && node->right != nullptr && (node->left->mark == 1 || node->right->mark == 1))
            node->mark = 1;
    }
    return 0;
}

void SetChildren(NodeRec *parent, NodeRec *left, NodeRec *right) {
    parent->left = left;
    parent->right = right;
    left->ancestor = parent;
    right->ancestor = parent;
}

// Walks the root of a rooted tree down the marked path until it sits on the
// outgroup's branch; every tip-to-tip path keeps its length.
int MoveRootToOutgroup(NodeRec *extraRoot, const NodeRec *outgroup) {
    NodeRec *r = extraRoot->left;
    while (r->left != outgroup && r->right != outgroup) {
        NodeRec *l = r->left;
        NodeRec *rr = r->right;
        // Exactly one child of r may lie on the path; with equal marks there is no direction to
        // go.
        if (l->mark == rr->mark)
            return Fail("%s   Rooting routine is lost\n");
        // p, the marked child of r, hands its marked child m up to r and takes
        // r's other child q; the left-right order mirrors with p's side.
        NodeRec *p = l->mark == 1 ? l : rr;
        NodeRec *q = p == l ? rr : l;
        if (p->left == nullptr || p->right == nullptr)
            return Fail("%s   Rooting routine is lost\n");
        NodeRec *m = p->left->mark == 1 ? p->left : p->right;
        NodeRec *u = m == p->left ? p->right : p->left;
        if (p == l) {
            SetChildren(r, m, p);
            SetChildren(p, u, q);
        } else {
            SetChildren(r, p, m);
            SetChildren(p, q, u);
        }
        // p now hangs beside m and is off the path. Left marked, it would make both children of r
        // look alike in the next round.
        p->mark = 0;
        // Example: with p at 0.2, q at 0.1 and m at 0.4, q becomes 0.3 and m and p become 0.2
        // each. From q to u the 0.2 of p is now inside q, and from m to u the two halves add up to
        // 0.4 again.
        q->brlen += p->brlen;
        m->brlen /= 2.0;
        p->brlen = m->brlen;
    }
    // The outgroup ends as the right child, which is where UnrootAtOutgroup picks it up.
    if (r->left == outgroup) {
        r->left = r->right;
        r->right = const_cast<NodeRec *>(outgroup);
    }
    return 0;
}

// The scratch list for a switch into the other form; none, after the
// message, when the tree has that form already or the list cannot be had.
NodeRec **StartFormSwitch(int toRooted) {
    // Being in the wanted form already counts as a failure here, so callers that want to treat it
    // as success must test rootedUserTree first, as SwitchUserTreeForm does.
    if (rootedUserTree == toRooted) {
        PrintMessage(toRooted == 1 ? "%s   Tree is already rooted\n" : "%s   Tree is already unrooted\n",
                     messageIndent);
        return nullptr;
    }
    return AllocNodeList("%s   Could not allocate downPass\n");
}

// Marks the path and moves the root of a rooted tree onto the outgroup's
// branch; downPass is freed on every path.
int RootOnOutgroupBranch(NodeRec *extraRoot, NodeRec **downPass) {
    NodeRec *outgroup = nullptr;
    int result = MarkPathToOutgroup(extraRoot, downPass, &outgroup);
    if (result == 0)
        result = MoveRootToOutgroup(extraRoot, outgroup);
    std::free(downPass);
    return result;
}

// Both forms end on the outgroup, whatever form the tree is in.
int RerootUserTree() {
    // Each conversion moves the root to the current outgroup on its way, so going to the other
    // form and back is enough. The second call must read userTreeRoot afresh, because the first
    // one replaces it.
    if (rootedUserTree == 1) {
        if (UnrootAtOutgroup(userTreeRoot) == 1)
            return 1;
        return RootAtOutgroup(userTreeRoot);
    }
    if (RootAtOutgroup(userTreeRoot) == 1)
        return 1;
    return UnrootAtOutgroup(userTreeRoot);
}

// Root and Deroot: brings the user tree into the form wanted (1 rooted).
int SwitchUserTreeForm(int rooted, int (*change)(NodeRec *), const char *already, const char *done) {
    if (hasUserTree == 0) {
        PrintMessage("   No tree in memory\n");
        return 1;
    }
    // Nothing to change is a success for the command, unlike in the conversion routines.
    if (rootedUserTree == rooted) {
        PrintMessage(already, messageIndent);
        return 0;
    }
    if (change(userTreeRoot) == 1)
        return 1;
    PrintMessage(done, messageIndent);
    return 0;
}

// Drawing -------------------------------------------------------------------

void PutColumn(char *line, int column, char c) {
    // Trees deeper than the line is wide would reach past it.
    if (column >= 0 && column < DRAW_WIDTH)
        line[column] = c;
}

} // namespace

// The tests compare the whole mask with one bit, so expectedTokens must hold just the kind of the
// current token on entry. Each successful step replaces it with the set allowed next; a mask of
// several bits matches no branch and returns 1.
int DoUsertreeParm(const char *, const char *token) {
    if (RefuseWithoutMatrix("%s   A matrix must be specified before a user tree can be defined\n") == 1)
        return 1;
    if (expectedTokens == TokenBit(TOK_EQUALS)) {
        if (ntax < 3)
            return Fail("%s   A user tree needs at least three taxa\n");
        StartUserTree();
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_LPAREN)) {
        if (reading.firstParen == 1) {
            reading.firstParen = 0;
            userTreeRoot = reading.curUserNode = &userNodes[0];
        } else {
            NodeRec *node = nullptr;
            if (AttachNewNode(&node, "\n   ERROR: Tree is not bifurcating\n") == 1)
                return 1;
            reading.curUserNode = node;
        }
        expectedTokens = TokenBit(TOK_NAME) | TokenBit(TOK_NUMBER) | TokenBit(TOK_LPAREN);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_NAME))
        return ReadTaxonName(token);
    // A number is a length right after ":" and a taxon anywhere else.
    if (expectedTokens == TokenBit(TOK_NUMBER))
        return reading.brlenPending == 1 ? ReadBranchLength(token) : ReadTaxonNumber(token);
    if (expectedTokens == TokenBit(TOK_COLON)) {
        reading.brlenPending = 1;
        expectedTokens = TokenBit(TOK_NUMBER);
        return 0;
    }
    if (expectedTokens == TokenBit(TOK_RPAREN))
        return MoveDown(1);
    if (expectedTokens == TokenBit(TOK_COMMA))
        return MoveDown(0);
    return 1;
}

int DoUsertree() {
    // Balanced parentheses bring the current node back to the first record. A text such as (A,B
    // without its ")" leaves it on B and is refused.
    if (reading.curUserNode != &userNodes[0] || userTreeRoot == nullptr)
        return Fail("\n   ERROR: Something wrong with user tree\n");
    NodeRec *top = &userNodes[0];
    // Only a third neighbour gives the first record an ancestor: (A,(B,C)) is rooted, (A,B,C) is
    // not.
    const int rooted = top->ancestor == nullptr ? 1 : 0;
    if (CheckUserTreeShape(rooted ? top : userTreeRoot, rooted) == 1)
        return 1;
    if (rooted == 1) {
        PrintMessage("%s   Defining a rooted user tree\n", messageIndent);
        // The shape check has just proved ntax tips and ntax - 1 interior nodes, so this index is
        // 2 * ntax - 1, the last record. Without that check it could lie on the wrong record.
        NodeRec *extraRoot = &userNodes[reading.userNodeCount + 1];
        extraRoot->left = top;
        top->ancestor = extraRoot;
        userTreeRoot = extraRoot;
    } else {
        PrintMessage("%s   Defining a unrooted user tree\n", messageIndent);
    }
    rootedUserTree = rooted;
    int next = ntax;
    NumberInteriorNodes(userTreeRoot, &next, rooted);
    if (RerootUserTree() == 1)
        return 1;
    // Set only after rerooting succeeded, so a tree that failed halfway is never shown or
    // converted.
    hasUserTree = 1;
    return 0;
}

int DoOutgroupParm(const char *, const char *token) {
    if (RefuseWithoutMatrix("%s   A matrix must be specified before an outgroup can be defined\n") == 1)
        return 1;
    int index = 0;
    // A matching name wins even for a number token. The list counts from 1 and outgroupTaxon from
    // 0, hence the subtraction.
    if (FindNameInList(token, taxaNames, &index) == 0) {
        outgroupTaxon = index - 1;
    } else if (expectedTokens != TokenBit(TOK_NUMBER)) {
        PrintMessage("%s   Could not find taxon %s in list of taxa\n", messageIndent, token);
        return 1;
    } else {
        int number = 0;
        if (ParseWholeNumber(token, &number) != 0) {
            PrintMessage("%s   Invalid taxon number \"%s\"\n", messageIndent, token);
            return 1;
        }
        if (number < 1 || number > ntax) {
            PrintMessage("%s   Taxon number %d is out of range\n", messageIndent, number);
            return 1;
        }
        outgroupTaxon = number - 1;
    }
    expectedTokens = TokenBit(TOK_SEMICOLON);
    return 0;
}

int DoOutgroup() {
    char name[NAME_COPY_SIZE];
    if (CopyNthName(taxaNames, name, outgroupTaxon + 1) == 1)
        return Fail("%s   Error getting taxon names \n");
    PrintMessage("%s   Setting outgroup to taxon \"%s\"\n", messageIndent, name);
    // An existing tree has to follow the new outgroup at once, since both of its forms are defined
    // by it.
    if (hasUserTree == 1)
        return RerootUserTree();
    return 0;
}

int DoRoot() {
    return SwitchUserTreeForm(1, RootAtOutgroup, "%s   Tree is already rooted\n", "%s   Rooting user tree\n");
}

int DoDeroot() {
    return SwitchUserTreeForm(0, UnrootAtOutgroup, "%s   Tree is already unrooted\n",
                              "%s   Derooting user tree\n");
}

int DoShowtree() {
    if (hasUserTree == 0) {
        PrintMessage("%s   A user tree has not been defined\n", messageIndent);
        return 0;
    }
    PrintMessage(rootedUserTree == 1 ? "\n   Tree is rooted:\n\n" : "\n   Tree is unrooted:\n\n");
    if (DrawTree(userTreeRoot, rootedUserTree, ntax) == 1)
        return 1;
    PrintMessage("\n");
    return 0;
}

// Turns the rooted tree into one hanging from the outgroup tip. The argument is the extra root,
// and the call fails if the tree is unrooted already.
int UnrootAtOutgroup(NodeRec *root) {
    NodeRec **downPass = StartFormSwitch(0);
    if (downPass == nullptr)
        return 1;
    if (RootOnOutgroupBranch(root, downPass) == 1)
        return 1;

    NodeRec *r = root->left;
    NodeRec *o = r->right;
    NodeRec *c = r->left;
    // The outgroup o becomes the bottom and takes the rest of the tree, c, as its left link. The
    // root between them disappears.
    c->ancestor = o;
    o->left = c;
    o->right = nullptr;
    o->ancestor = nullptr;
    // The two branches beside the root become one: 0.2 and 0.2 give 0.4, kept on c because o has
    // no ancestor any more.
    c->brlen += o->brlen;
    o->brlen = 0.0;
    // Both dropped records lose their links; RootAtOutgroup finds them again as the two that the
    // tree does not use.
    root->left = root->right = root->ancestor = nullptr;
    r->left = r->right = r->ancestor = nullptr;
    userTreeRoot = o;
    rootedUserTree = 0;
    int next = ntax;
    NumberInteriorNodes(o, &next, 0);
    return 0;
}

// Inserts a root next to the current bottom tip, then lets RootOnOutgroupBranch move it to the
// outgroup. The argument must be that bottom tip, with the rest of the tree on its left.
int RootAtOutgroup(NodeRec *root) {
    NodeRec **downPass = StartFormSwitch(1);
    if (downPass == nullptr)
        return 1;
    auto *usedMemIndex = static_cast<int *>(std::calloc(2 * static_cast<size_t>(ntax), sizeof(int)));
    if (usedMemIndex == nullptr) {
        PrintMessage("%s   Could not allocate usedMemIndex\n", messageIndent);
        std::free(downPass);
        return 1;
    }
    int count = 0;
    ListNodesPostorder(root, downPass, &count);
    for (int i = 0; i < count; i++)
        usedMemIndex[downPass[i]->memoryPos] = 1;
    NodeRec *freeNodes[2] = {nullptr, nullptr};
    int freeCount = 0;
    // An unrooted tree of ntax tips uses 2 * ntax - 2 records, so two are left over: one for the
    // root and one for the extra root. The tree must live in userNodes, as memoryPos is taken as
    // an index into it.
    for (int i = 0; i < 2 * ntax; i++) {
        if (usedMemIndex[i] == 1)
            continue;
        if (freeCount < 2)
            freeNodes[freeCount] = &userNodes[i];
        else
            PrintMessage("%s   Too many available nodes\n", messageIndent);
        freeCount++;
    }
    std::free(usedMemIndex);
    if (freeCount < 2) {
        PrintMessage("%s   Too few available nodes\n", messageIndent);
        std::free(downPass);
        return 1;
    }

    NodeRec *a = freeNodes[0];
    NodeRec *b = freeNodes[1];
    NodeRec *o = root;
    NodeRec *c = o->left;
    // A negative length counts as zero, so neither half can become negative.
    const double d = c->brlen < 0.0 ? 0.0 : c->brlen;
    a->left = c;
    a->right = o;
    a->ancestor = b;
    b->left = a;
    b->right = b->ancestor = nullptr;
    c->ancestor = a;
    o->left = o->right = nullptr;
    // Gives the old bottom tip an ancestor, without which MarkPathToOutgroup would pass over it
    // when it is itself the outgroup.
    o->ancestor = a;
    c->brlen = o->brlen = d / 2.0;
    a->brlen = b->brlen = 0.0;
    rootedUserTree = 1;
    userTreeRoot = b;

    if (RootOnOutgroupBranch(b, downPass) == 1)
        return 1;
    int next = ntax;
    NumberInteriorNodes(b, &next, 1);
    return 0;
}

// Numbers interior nodes children first, counting up from *next, and clears each mark on the way.
// With 4 taxa and *next at 4, a rooted tree gets 4, 5 and 6, and its extra root 7; an unrooted one
// gets 4 and 5.
void NumberInteriorNodes(NodeRec *node, int *next, int rooted) {
    if (node == nullptr)
        return;
    NumberInteriorNodes(node->left, next, rooted);
    NumberInteriorNodes(node->right, next, rooted);
    node->mark = 0;
    if (IsTip(node) && node->ancestor != nullptr)
        return;
    // This shape is either the extra root or the bottom tip of an unrooted tree, and only rooted
    // tells them apart. The tip must keep its taxon index.
    if (node->left != nullptr && node->right == nullptr && node->ancestor == nullptr) {
        if (rooted == 1)
            node->number = (*next)++;
        return;
    }
    node->number = (*next)++;
}

// Appends to the list, so *count must start at 0 and the list must hold every node below the
// start.
void ListNodesPostorder(NodeRec *node, NodeRec **nodes, int *count) {
    if (node == nullptr)
        return;
    ListNodesPostorder(node->left, nodes, count);
    ListNodesPostorder(node->right, nodes, count);
    nodes[(*count)++] = node;
}

int GetNodeNumber(const NodeRec *node) { return node == nullptr ? -1 : node->number; }

// Works out a line (x) and a level (y) for each node in postorder, then builds the picture one
// text line at a time. It overwrites x and y in the tree.
int DrawTree(NodeRec *root, int rooted, int n) {
    auto *downPass = static_cast<NodeRec **>(std::malloc(sizeof(NodeRec *) * 2 * static_cast<size_t>(n)));
    if (downPass == nullptr) {
        PrintMessage("   ERROR: Could not allocate downPass\n");
        return 1;
    }
    int count = 0;
    ListNodesPostorder(root, downPass, &count);
    int k = 0;
    int drawnTips = 0;
    for (int i = 0; i < count; i++) {
        NodeRec *node = downPass[i];
        if (IsTip(node)) {
            node->x = k;
            node->y = 0;
            k += 2;
            drawnTips++;
        } else if (node->left != nullptr && node->right != nullptr && node->ancestor != nullptr) {
            node->x = node->left->x + (node->right->x - node->left->x) / 2;
            node->y = 1 + (node->left->y > node->right->y ? node->left->y : node->right->y);
        } else {
            node->x = k;
            node->y = 0;
            k += 2;
        }
    }
    const int depth = root->left != nullptr ? root->left->y : 0;
    // A top node that is a tip has no levels to spread over the width.
    const int scale = depth > 0 ? 60 / depth : 0;
    // Beyond 60 levels a whole number of columns per level no longer fits,
    // and a scale of 0 would hang every node from the top; spreading the
    // levels over the line keeps each node at or right of its ancestor.
    auto column = [depth, scale](int y) {
        // With depth 4 the scale is 15, so levels 4, 3, 2, 1 and 0 start at columns 0, 15, 30, 45
        // and 60. With depth 118 the other formula puts two levels in each column.
        if (depth <= MAX_WHOLE_SCALE_DEPTH)
            return (depth - y) * scale;
        return static_cast<int>(static_cast<long long>(depth - y) * DRAW_WIDTH / depth);
    };
    const int lastLine = 2 * drawnTips - 2;

    char line[DRAW_WIDTH + 1];
    for (int i = 0; i <= lastLine; i++) {
        std::memset(line, ' ', DRAW_WIDTH);
        line[DRAW_WIDTH] = '\0';
        const char *label = "";
        for (int j = 0; j < count; j++) {
            const NodeRec *node = downPass[j];
            if (i % 2 == 0 && IsTip(node) && node->x == i)
                label = node->name;
            if (node->ancestor == nullptr)
                continue;
            // The node just under the top has no branch of its own to draw, only a vertical line
            // in column 0.
            if (node->ancestor->ancestor == nullptr) {
                const int x = node->x;
                const int fromLeft = node->left != nullptr && node->left->x < i && i < x;
                const int toRight = node->right != nullptr && x < i && i < node->right->x;
                if (i == x || fromLeft || toRight)
                    PutColumn(line, 0, '|');
                if (rooted == 0) {
                    // Continues the line down to the last row, where it meets the branch of the
                    // bottom tip.
                    if (i > x)
                        PutColumn(line, 0, '|');
                    // Postorder draws the right child earlier, so this "+" replaces its "\" and
                    // shows that the vertical line goes on.
                    if (node->right != nullptr && i == node->right->x)
                        PutColumn(line, 0, '+');
                } else if (i == x) {
                    PutColumn(line, 0, '+');
                }
                continue;
            }
            const int interior = !IsTip(node);
            if (i == node->x) {
                const int start = column(node->ancestor->y);
                int end = column(node->y);
                // Tips run to the right edge whatever their level, so that the labels line up.
                if (!interior || end > DRAW_WIDTH)
                    end = DRAW_WIDTH;
                for (int col = start; col < end; col++)
                    PutColumn(line, col, '-');
                PutColumn(line, start, node->ancestor->left == node ? '/' : '\\');
                if (interior)
                    PutColumn(line, end, '+');
            } else if (interior) {
                const int betweenLeft = node->left->x < i && i < node->x;
                const int betweenRight = node->x < i && i < node->right->x;
                if (betweenLeft || betweenRight)
                    PutColumn(line, column(node->y), '|');
            }
        }
        // Where levels share a column, an ancestor's vertical line runs
        // through the cells of nodes below it; their joints stay visible.
        for (int j = 0; j < count; j++) {
            const NodeRec *node = downPass[j];
            if (node->x == i && !IsTip(node) && node->ancestor != nullptr && node->ancestor->ancestor != nullptr)
                PutColumn(line, column(node->y), '+');
        }
        if (i % 2 == 0)
            PrintMessage("   %s %s\n", line, label);
        else
            PrintMessage("   %s \n", line);
    }
    // The bottom tip of an unrooted tree gets its own full-width branch, closing the vertical line
    // in column 0.
    if (rooted == 0) {
        std::memset(line, '-', DRAW_WIDTH);
        line[0] = '\\';
        line[DRAW_WIDTH] = '\0';
        PrintMessage("   |\n");
        PrintMessage("   %s %s\n", line, root->name);
    }
    std::free(downPass);
    return 0;
}

// Prints each node before its children, indented two columns more per level; l, r and a are the
// neighbours' numbers, with -1 for none.
void PrintNodes(NodeRec *node, int indent, int showDepth) {
    if (node == nullptr)
        return;
    const int l = GetNodeNumber(node->left);
    const int r = GetNodeNumber(node->right);
    const int a = GetNodeNumber(node->ancestor);
    if (node->left == nullptr && node->ancestor == nullptr) {
        PrintMessage("   \n");
    } else {
        PrintMessage("   ");
        if (IsTip(node) && node->ancestor != nullptr) {
            PrintMessage("%*cN %d (l=%d r=%d a=%d) %1.15lf (%s) ", indent, ' ', node->number, l, r, a, node->brlen,
                         node->name);
        } else if (node->left != nullptr && node->right == nullptr && node->ancestor == nullptr) {
            // The top node has no branch above it, so a placeholder or its name stands where
            // others show a length.
            if (showDepth != 0)
                PrintMessage("%*cN %d (l=%d r=%d a=%d) X.XXXXXX ", indent, ' ', node->number, l, r, a);
            else if (node->name[0] == '\0' || node->name[0] == '\n' || node->name[0] == ' ')
                PrintMessage("%*cN %d (l=%d r=%d a=%d) (---) ", indent, ' ', node->number, l, r, a);
            else
                PrintMessage("%*cN %d (l=%d r=%d a=%d) (%s) ", indent, ' ', node->number, l, r, a, node->name);
        } else if (showDepth == 1 && node->ancestor != nullptr && node->ancestor->ancestor == nullptr) {
            PrintMessage("%*cN %d (l=%d r=%d a=%d) X.XXXXXX ", indent, ' ', node->number, l, r, a);
        } else {
            PrintMessage("%*cN %d (l=%d r=%d a=%d) %1.15lf ", indent, ' ', node->number, l, r, a, node->brlen);
        }
        if (showDepth == 1)
            PrintMessage("depth=%1.15lf\n", node->depth);
        else
            PrintMessage("\n");
    }
    PrintNodes(node->left, indent + 2, showDepth);
    PrintNodes(node->right, indent + 2, showDepth);
}
