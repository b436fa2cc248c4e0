/*
 * Builds the tree a chain starts from, in the chain tree's own node block, either by random
 * insertion of tips or from the user's tree. Both paths settle topology and node numbers first,
 * then fill the postorder arrays that the later steps walk to name tips and to set depths and
 * branch lengths. A user tree is reshaped in a scratch copy, where it is rerooted and pruned, and
 * may be perturbed once it is in the chain tree. For rooted trees the depths lead and branch
 * lengths are derived from them, so a step that changes depths must be followed by a new
 * derivation. Functions return 0 on success and 1 on failure, except the yes-or-no helpers.
 */
#include "likelihood/starting_trees.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "interpreter/user_tree.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/run_state.h"
#include "model/division_model.h"
#include "model/prior_description.h"
#include "numerics/random_numbers.h"

namespace {

constexpr QrlFlt DEFAULT_BRLEN = 1e-6;       // node default, and the shortest calibrated branch
constexpr QrlFlt UNROOTED_START_BRLEN = 0.1;
constexpr QrlFlt CLOCK_TOLERANCE = 1e-5;
constexpr QrlFlt CALIBRATION_GAP = 0.0001;   // least height of a node above its children
constexpr QrlFlt RANDOM_LEVEL_HEIGHT = 0.01; // depth of a random clock tree per level of its top split
constexpr int NUM_PERTURBED_BRANCHES = 5;

// The ancestor test matters twice: the root tip of an unrooted tree has a child and no ancestor,
// and an unlinked record has no links at all, so neither counts as a tip here.
int IsTip(const NodeRec *node) { return node->left == nullptr && node->right == nullptr && node->ancestor != nullptr; }

// Nodes whose ancestor has an ancestor: every node below the top split of a
// rooted tree, every node but the root tip's child in an unrooted one.
int IsBelowTop(const NodeRec *node) { return node->ancestor != nullptr && node->ancestor->ancestor != nullptr; }

// Number -1 together with the null links marks the record as free, so FindTwoEmptyNodes can hand
// it out again and IsTip no longer matches it.
void Unlink(NodeRec *node) {
    node->left = node->right = node->ancestor = nullptr;
    node->number = -1;
}

// Either child may be null. The former parent of a moved child still points to it, so the caller
// must overwrite that link itself.
void SetChildren(NodeRec *parent, NodeRec *left, NodeRec *right) {
    parent->left = left;
    parent->right = right;
    if (left != nullptr)
        left->ancestor = parent;
    if (right != nullptr)
        right->ancestor = parent;
}

void SetNodeDefaults(ChainTree *tree) {
    for (int i = 0; i < 2 * numChainTaxa; i++) {
        NodeRec *node = &tree->nodeArray[i];
        ClearNodeRec(node, i);
        node->condLikeStale = node->transProbStale = 1;
        std::strcpy(node->name, "no name");
        node->brlen = DEFAULT_BRLEN;
    }
}

// Tips, and the root tip of an unrooted tree, take the names of their taxa.
int NameTips(ChainTree *tree) {
    // Needs the final node numbers and a filled postorder. Node numbers count taxa from 0 while
    // the name list is asked from 1, hence the + 1.
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *node = tree->postorder[i];
        if (IsTip(node) || (tree->rooted == 0 && node == tree->rootNode)) {
            if (CopyNthName(localTaxonNames, node->name, node->number + 1) == 1) {
                PrintMessage("%s   Error getting taxon names \n", messageIndent);
                return 1;
            }
        }
    }
    return 0;
}

// Levels: 0 at a tip, one above the higher child elsewhere.
int NodeLevel(const NodeRec *node, const std::vector<int> &levels) {
    // The levels of both children must be stored already, which a postorder walk ensures. The root
    // of a rooted tree has one child only and so gets 0, not the level of the top split plus one.
    if (node->left == nullptr || node->right == nullptr)
        return 0;
    return 1 + std::max(levels[node->left->memoryPos], levels[node->right->memoryPos]);
}

// Depths of a tree whose branch lengths are clock-like already; the top
// split's branch, which no tip's height includes, gets none.
void SetDepthsFromBrlens(ChainTree *tree) {
    // Only the left child is followed, which is enough because in a clock-like tree both sides
    // give the same height: a left child at depth 0.2 with a branch of 0.1 puts the node at 0.3.
    // Postorder makes the child's depth ready first.
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *node = tree->postorder[i];
        node->depth = (node->left == nullptr || node->ancestor == nullptr) ? 0.0 : node->left->depth + node->left->brlen;
    }
    tree->rootNode->left->brlen = 0.0;
}

// Branch lengths from the depths; the top split has none.
void SetBrlensFromDepths(ChainTree *tree, QrlFlt shortest) {
    // The floor applies to the branch alone and the depths stay as they are. With a floor of 0.0
    // it catches only negative differences, while a larger one can make a branch longer than the
    // difference in depth. The root itself keeps its length.
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *node = tree->postorder[i];
        if (IsBelowTop(node))
            node->brlen = std::max(node->ancestor->depth - node->depth, shortest);
        else if (node->ancestor != nullptr)
            node->brlen = 0.0;
    }
}

// Random tree ----------------------------------------------------------------

int BuildRandomTree(ChainTree *tree, int *seed) {
    const int n = numChainTaxa;
    NodeRec *nodes = tree->nodeArray;
    // The smallest tree: a root, the top split and two tips at depth 0. For a rooted tree this
    // covers two taxa, for an unrooted one three, since there the root is a tip as well.
    NodeRec *bottom = &nodes[0];
    bottom->left = &nodes[1];
    nodes[1].ancestor = bottom;
    bottom->brlen = 0.0;
    bottom->depth = 1.0;
    QrlFlt u = DrawUniform(seed);
    nodes[1].brlen = u;
    nodes[1].depth = 1.0 - u;
    SetChildren(&nodes[1], &nodes[2], &nodes[3]);
    for (int i = 2; i < 4; i++) {
        nodes[i].brlen = 1.0 - u;
        nodes[i].depth = 0.0;
    }

    // Each pass adds one tip and one interior node on a random existing branch. Records below
    // placed are already in the tree, so the draw is made over these alone.
    for (int placed = 4; placed < tree->nodeCount; placed += 2) {
        NodeRec *p;
        // The root has no branch above it to split, so it is drawn again.
        do
            p = &nodes[static_cast<int>(DrawUniform(seed) * placed)];
        while (p == bottom);
        NodeRec *a = p->ancestor, *inserted = &nodes[placed + 1], *tip = &nodes[placed];
        if (a->left == p) {
            a->left = inserted;
            SetChildren(inserted, p, tip);
        } else {
            a->right = inserted;
            SetChildren(inserted, tip, p);
        }
        inserted->ancestor = a;
        // The branch above p is cut at a random point and p keeps its depth. With the ancestor at
        // 1.0, a branch of 0.6 and v = 0.5, the new node lies at 0.7, p keeps a branch of 0.3 and
        // stays at 0.4, and the new tip gets 0.7 to reach depth 0.
        QrlFlt v = DrawUniform(seed);
        inserted->brlen = v * p->brlen;
        inserted->depth = a->depth - inserted->brlen;
        p->brlen -= inserted->brlen;
        tip->brlen = inserted->depth;
        tip->depth = 0.0;
    }
    tree->rootNode = bottom;
    FillPostorderArrays(tree);

    // Tips draw their taxa without replacement; the root tip of an unrooted
    // tree is the outgroup.
    auto *pool = static_cast<int *>(std::malloc(sizeof(int) * static_cast<size_t>(n)));
    if (pool == nullptr) {
        PrintMessage("%s   Problem allocating tempNums (%d)\n", messageIndent, 4 * n - 4);
        return 1;
    }
    int remaining = 0;
    for (int t = 0; t < n; t++)
        if (tree->rooted == 1 || t != chainOutgroupIndex)
            pool[remaining++] = t;
    // Interior numbers follow the n tip numbers in postorder; in a rooted tree the root takes one
    // of them too. The tips must be numbered before NameTips, which looks names up by number.
    int nextInterior = n;
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *node = tree->postorder[i];
        if (IsTip(node)) {
            // The last unused taxon fills the gap left by the drawn one, so each taxon is given
            // out once without shifting the pool.
            int k = static_cast<int>(DrawUniform(seed) * remaining);
            node->number = pool[k];
            pool[k] = pool[--remaining];
        } else if (tree->rooted == 0 && node == bottom) {
            node->number = chainOutgroupIndex;
        } else {
            node->number = nextInterior++;
        }
    }
    std::free(pool);
    if (NameTips(tree) == 1)
        return 1;

    // The random lengths served only while the topology grew; an unrooted start gives the same
    // length to each branch and needs no depths.
    if (tree->rooted == 0) {
        for (int i = 0; i < tree->nodeCount; i++)
            if (tree->postorder[i]->ancestor != nullptr)
                tree->postorder[i]->brlen = UNROOTED_START_BRLEN;
        return 0;
    }

    // Clock tree: the top split at depth 1, then at 0.01 per level.
    NodeRec *top = bottom->left;
    // This equals the depth of the top split, so dividing by it brings the top to 1: with a top
    // branch of 0.2, a node at 0.4 moves to 0.4 / 0.8 = 0.5.
    const QrlFlt stretch = 1.0 - top->brlen;
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *node = tree->postorder[i];
        if (IsBelowTop(node)) {
            node->brlen /= stretch;
            node->depth /= stretch;
        }
    }
    top->brlen = 0.0;
    top->depth = 1.0;
    bottom->brlen = 0.0;
    bottom->depth = 0.0;
    std::vector<int> levels(2 * static_cast<size_t>(n), 0);
    for (int i = 0; i < tree->nodeCount; i++)
        levels[tree->postorder[i]->memoryPos] = NodeLevel(tree->postorder[i], levels);
    // A top split at level 3 gives a height of 0.03, and a node at 0.5 then moves to 0.015. The
    // top's own depth is the divisor in the loop, so it may change only afterwards.
    const QrlFlt height = RANDOM_LEVEL_HEIGHT * levels[top->memoryPos];
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *node = tree->postorder[i];
        if (IsBelowTop(node))
            node->depth *= height / top->depth;
    }
    top->depth = height;
    SetBrlensFromDepths(tree, 0.0);
    // Calibration replaces the random depths by ones derived from the ages; only the topology and
    // the tip numbers drawn above carry over.
    if (tree->calibrated == 1 && SetCalibratedTreeBrlens(tree) == 1) {
        PrintMessage("%s   Failed to build calibrated starting tree\n", messageIndent);
        return 1;
    }
    return 0;
}

// User tree ------------------------------------------------------------------

// The first two records of the scratch tree that no link reaches.
int FindTwoEmptyNodes(NodeRec *temp, int size, NodeRec **first, NodeRec **second) {
    *first = *second = nullptr;
    // A record is free only with no links and a negative number. An unrooted tree of all ntax taxa
    // uses 2 * ntax - 2 of the 2 * ntax records, which leaves exactly the two needed here.
    for (int i = 0; i < size && *second == nullptr; i++) {
        NodeRec *node = &temp[i];
        if (node->left != nullptr || node->right != nullptr || node->ancestor != nullptr || node->number >= 0)
            continue;
        if (*first == nullptr)
            *first = node;
        else
            *second = node;
    }
    if (*second == nullptr) {
        PrintMessage("%s   Could not find two empty nodes\n", messageIndent);
        return 1;
    }
    (*first)->number = static_cast<int>(*first - temp);
    (*second)->number = static_cast<int>(*second - temp);
    return 0;
}

// Moves the root tip of an unrooted scratch tree to the tip numbered row,
// keeping every distance between tips.
int RerootAtTip(NodeRec *temp, int size, NodeRec **list, NodeRec **bottom, int row) {
    int count = 0;
    ListNodesPostorder(*bottom, list, &count);
    // Marks the path from the wanted tip up to the node below the root. Postorder lets a mark rise
    // from child to parent, and the root stays unmarked.
    for (int i = 0; i < count; i++) {
        NodeRec *node = list[i];
        node->mark = (node->left == nullptr && node->right == nullptr && node->number == row) ? 1 : 0;
        if ((node->left != nullptr && node->left->mark == 1) || (node->right != nullptr && node->right->mark == 1))
            node->mark = node->ancestor != nullptr ? 1 : 0;
    }
    NodeRec *split, *root;
    if (FindTwoEmptyNodes(temp, size, &split, &root) == 1)
        return 1;
    // The old root tip becomes an ordinary tip beside its former child, under a temporary root and
    // split. The branch between them is halved, so the two still lie as far apart as before.
    NodeRec *tip = *bottom, *child = tip->left;
    tip->left = nullptr;
    SetChildren(split, child, tip);
    root->left = split;
    split->ancestor = root;
    split->mark = root->mark = 0;
    child->brlen /= 2.0;
    tip->brlen = child->brlen;
    // Each turn moves the split one branch along the marked path towards the wanted tip. Equal
    // marks on both sides mean that there is no path to follow, as when the tip is not in the
    // tree.
    for (;;) {
        NodeRec *l = split->left, *r = split->right;
        if (l->mark == r->mark) {
            PrintMessage("%s   Could not find an unmarked node\n", messageIndent);
            return 1;
        }
        NodeRec *marked = l->mark == 1 ? l : r, *other = l->mark == 1 ? r : l;
        // The path ends at the wanted tip, which becomes the root with everything else below it.
        // The two halves of the last branch are joined again and the temporary records are
        // released.
        if (marked->left == nullptr) {
            marked->left = other;
            marked->right = marked->ancestor = nullptr;
            other->ancestor = marked;
            other->brlen += marked->brlen;
            marked->brlen = 0.0;
            Unlink(split);
            Unlink(root);
            *bottom = marked;
            return 0;
        }
        NodeRec *up = marked->left->mark == 1 ? marked->left : marked->right;
        NodeRec *side = up == marked->left ? marked->right : marked->left;
        // The branch the split leaves gets its full length back and the next one is halved. After
        // a first branch of 0.4 was cut into 0.2 and 0.2, the step restores 0.4 on other and cuts
        // a next branch of 0.6 into 0.3 and 0.3.
        SetChildren(split, up, marked);
        SetChildren(marked, side, other);
        marked->mark = 0;
        other->brlen += marked->brlen;
        up->brlen /= 2.0;
        marked->brlen = up->brlen;
    }
}

// Takes a deleted tip and its parent out; the sibling takes the parent's
// place with both branches.
void PruneTip(NodeRec *tip) {
    // The tip must have a grandparent, which the caller checks. Adding the branches keeps
    // distances: a sibling branch of 0.1 below a parent branch of 0.3 becomes 0.4.
    NodeRec *parent = tip->ancestor;
    NodeRec *sibling = parent->left == tip ? parent->right : parent->left;
    NodeRec *grand = parent->ancestor;
    if (grand->left == parent)
        grand->left = sibling;
    else
        grand->right = sibling;
    sibling->ancestor = grand;
    sibling->brlen += parent->brlen;
    Unlink(tip);
    Unlink(parent);
}

// The scratch tree in the chain tree's node block: the node numbered k
// becomes node k. Fails when the pruned tree is not one of the run's size.
int MoveIntoChainTree(ChainTree *tree, NodeRec **list, NodeRec *bottom) {
    const int n = numChainTaxa;
    int count = 0;
    ListNodesPostorder(bottom, list, &count);
    // Maps a taxon to its position among the kept ones: with taxon 1 of four excluded, taxa 0, 2
    // and 3 become 0, 1 and 2.
    std::vector<int> keptIndex(static_cast<size_t>(ntax), -1);
    for (int t = 0, k = 0; t < ntax; t++)
        if (excludedTaxa[t] == 0)
            keptIndex[t] = k++;
    int tips = 0, next = n;
    for (int i = 0; i < count; i++) {
        NodeRec *node = list[i];
        if (IsTip(node) || (tree->rooted == 0 && node == bottom)) {
            if (node->number < 0 || node->number >= ntax || keptIndex[node->number] < 0)
                break;
            node->number = keptIndex[node->number];
            tips++;
        } else {
            node->number = next++;
        }
    }
    // Also catches the break above: it leaves at least one node uncounted, so tips and next cannot
    // both reach their targets.
    if (count != tree->nodeCount || tips != n || next != count) {
        PrintMessage("%s   The user tree does not fit the taxa of the run\n", messageIndent);
        return 1;
    }
    NodeRec *nodes = tree->nodeArray;
    auto chainNode = [nodes](const NodeRec *t) { return t == nullptr ? nullptr : &nodes[t->number]; };
    // Links are translated by number, so all nodes had to be renumbered first. Only numbers,
    // lengths and links are copied; the other fields keep what SetNodeDefaults gave them.
    for (int i = 0; i < count; i++) {
        const NodeRec *t = list[i];
        NodeRec *node = &nodes[t->number];
        node->number = t->number;
        node->brlen = t->brlen;
        node->left = chainNode(t->left);
        node->right = chainNode(t->right);
        node->ancestor = chainNode(t->ancestor);
    }
    tree->rootNode = &nodes[bottom->number];
    return 0;
}

// Copies the user tree into the scratch tree (indexed by node number) and
// brings it into the chain tree's rooting, at the chain outgroup, pruned.
int PrepareUserTree(ChainTree *tree, NodeRec *temp, NodeRec **list) {
    const int size = 2 * ntax;
    for (int i = 0; i < size; i++) {
        ClearNodeRec(&temp[i], i);
        temp[i].number = -1;
    }
    int count = 0;
    ListNodesPostorder(userTreeRoot, list, &count);
    for (int i = 0; i < count; i++) {
        // A number seen twice is refused, since two nodes would then share one scratch record.
        // Numbering all records before linking makes this test possible.
        if (list[i]->number < 0 || list[i]->number >= size || temp[list[i]->number].number >= 0) {
            PrintMessage("%s   The user tree does not fit the taxa of the run\n", messageIndent);
            return 1;
        }
        temp[list[i]->number].number = list[i]->number;
    }
    auto scratch = [temp](const NodeRec *u) { return u == nullptr ? nullptr : &temp[u->number]; };
    for (int i = 0; i < count; i++) {
        const NodeRec *u = list[i];
        NodeRec *t = &temp[u->number];
        t->left = scratch(u->left);
        t->right = scratch(u->right);
        t->ancestor = scratch(u->ancestor);
        t->brlen = userTreeHasBrlens == 1 ? u->brlen : 0.0;
    }
    NodeRec *bottom = &temp[userTreeRoot->number];

    // The two branches at the top split become one, for example 0.2 and 0.3 give 0.5, and the
    // outgroup tip becomes the root. This works only with the outgroup as the right child of the
    // top split.
    if (rootedUserTree == 1 && tree->rooted == 0) {
        NodeRec *top = bottom->left, *outgroup = top->right;
        if (outgroup == nullptr || outgroup->left != nullptr || outgroup->number != outgroupTaxon) {
            PrintMessage("%s   User defined tree is improperly rooted\n", messageIndent);
            return 1;
        }
        NodeRec *child = top->left;
        outgroup->left = child;
        outgroup->right = outgroup->ancestor = nullptr;
        child->ancestor = outgroup;
        child->brlen += outgroup->brlen;
        outgroup->brlen = 0.0;
        Unlink(bottom);
        Unlink(top);
        bottom = outgroup;
    } else if (rootedUserTree == 0 && tree->rooted == 1) {
        // The reverse case: the root tip becomes an ordinary tip and a new split halves its
        // branch, so 0.5 turns into 0.25 on each side.
        NodeRec *split, *root;
        if (FindTwoEmptyNodes(temp, size, &split, &root) == 1)
            return 1;
        NodeRec *tip = bottom, *child = tip->left;
        tip->left = nullptr;
        SetChildren(split, child, tip);
        root->left = split;
        split->ancestor = root;
        child->brlen /= 2.0;
        tip->brlen = child->brlen;
        split->brlen = root->brlen = 0.0;
        bottom = root;
    }

    // chainOutgroupIndex counts kept taxa, so it is turned back into a taxon number: with taxon 1
    // excluded, index 1 means taxon 2. Rerooting comes before pruning because the old root tip may
    // be excluded, and pruning does not remove a root.
    if (tree->rooted == 0) {
        int row = -1;
        for (int t = 0, k = 0; t < ntax && row < 0; t++)
            if (excludedTaxa[t] == 0 && k++ == chainOutgroupIndex)
                row = t;
        if (bottom->number != row && RerootAtTip(temp, size, list, &bottom, row) == 1)
            return 1;
    }

    count = 0;
    ListNodesPostorder(bottom, list, &count);
    // The list is not rebuilt while tips are pruned. Records already taken out fail IsTip, which
    // is tested first, so their number -1 is never used as an index.
    for (int i = 0; i < count; i++)
        if (IsTip(list[i]) && excludedTaxa[list[i]->number] == 1 && list[i]->ancestor->ancestor != nullptr)
            PruneTip(list[i]);
    return MoveIntoChainTree(tree, list, bottom);
}

// A draw of Dirichlet(alpha) over the positive components only: a branch of
// length 0 stays 0 and asks for no gamma deviate of shape 0.
void DrawDirichletOfPositive(const QrlFlt *alpha, QrlFlt *z, int *seed) {
    QrlFlt positive[NUM_PERTURBED_BRANCHES], drawn[NUM_PERTURBED_BRANCHES];
    int index[NUM_PERTURBED_BRANCHES], m = 0;
    // For alpha 0.5, 0, 0.3, 0.2, 0 the draw is over 0.5, 0.3 and 0.2, and the results return to
    // places 0, 2 and 3. At least one component must be positive; PerturbTree ensures this by
    // testing the total.
    for (int i = 0; i < NUM_PERTURBED_BRANCHES; i++) {
        z[i] = 0.0;
        if (alpha[i] > 0.0) {
            positive[m] = alpha[i];
            index[m++] = i;
        }
    }
    DrawDirichlet(positive, drawn, m, seed);
    for (int j = 0; j < m; j++)
        z[index[j]] = drawn[j];
}

// A node that can be rearranged: an interior node whose ancestor has one.
int HasRearrangeableNode(const ChainTree *tree) {
    for (int i = 0; i < tree->interiorCount; i++)
        if (IsBelowTop(tree->interiorPostorder[i]))
            return 1;
    return 0;
}

// One rearrangement around interior node p: a child of p and p's sibling
// change places, and the five branches share their old total anew.
void PerturbTree(ChainTree *tree, int *seed) {
    NodeRec *p, *q;
    // Loops until a node fits, so HasRearrangeableNode must have said yes. A rearrangement leaves
    // p below q, so that answer holds for later calls too.
    do {
        p = tree->interiorPostorder[static_cast<int>(DrawUniform(seed) * tree->interiorCount)];
        q = p->ancestor;
    } while (q->ancestor == nullptr);
    NodeRec *a = p->left, *b = p->right, *s = q->left == p ? q->right : q->left;
    NodeRec *touched[NUM_PERTURBED_BRANCHES] = {a, b, s, p, q};
    QrlFlt total = 0.0;
    for (NodeRec *node : touched)
        total += node->brlen;
    if (DrawUniform(seed) < 0.5) {
        SetChildren(p, a, s);
        SetChildren(q, p, b);
    } else {
        SetChildren(p, b, s);
        SetChildren(q, p, a);
    }
    if (total > 0.0) {
        QrlFlt alpha[NUM_PERTURBED_BRANCHES], z[NUM_PERTURBED_BRANCHES];
        // The old shares are the parameters, so they sum to 1 and the total is kept up to
        // rounding. With a total of 0.5, a branch of 0.1 enters as 0.2, and a drawn share of 0.3
        // makes it 0.15.
        for (int i = 0; i < NUM_PERTURBED_BRANCHES; i++)
            alpha[i] = touched[i]->brlen / total;
        DrawDirichletOfPositive(alpha, z, seed);
        for (int i = 0; i < NUM_PERTURBED_BRANCHES; i++)
            touched[i]->brlen = z[i] * total;
    } else {
        for (NodeRec *node : touched)
            node->brlen = DEFAULT_BRLEN;
    }
}

// The bounds of a uniform Calwaitpr of division d; 0 when it has none.
int UniformCalwait(int division, QrlFlt *lower, QrlFlt *upper) {
    const DivisionModel &m = divisionModels[division];
    // When 0 is returned the bounds are left unset, so the result must be tested before they are
    // read.
    const PriorWordDescription *w = PriorWordInForce(DescribePrior(PRIOR_CALWAIT), m);
    if (w == nullptr || std::strcmp(w->word, "Uniform") != 0)
        return 0;
    const QrlFlt *bounds = PriorNumbers(m, *w);
    *lower = bounds[0];
    *upper = bounds[1];
    return 1;
}

// A waiting time 1 / calRate outside a uniform Calwaitpr starts at the
// middle of its bounds; the depths follow, so that every age (depth /
// calRate) stays. Returns 1 when the depths changed.
int FitCalibrationWait(ChainTree *tree) {
    QrlFlt lower, upper;
    if (tree->relevantDivCount == 0 || UniformCalwait(tree->relevantDivs[0], &lower, &upper) == 0)
        return 0;
    const QrlFlt wait = 1.0 / tree->calRate;
    if (wait >= lower && wait <= upper)
        return 0;
    const QrlFlt newWait = (lower + upper) / 2.0;
    if (!(newWait > 0.0))
        return 0;
    // For a wait of 10 and bounds 20 and 40 the new wait is 30: a depth of 0.6 becomes 0.2 and the
    // age 0.6 * 10 = 0.2 * 30 = 6 stays. Branch lengths are not touched, so the caller derives
    // them again.
    for (int i = 0; i < tree->nodeCount; i++)
        tree->postorder[i]->depth *= wait / newWait;
    tree->calRate = 1.0 / newWait;
    return 1;
}

int BuildUserTree(ChainTree *tree, int *seed) {
    if (hasUserTree == 0) {
        PrintMessage("%s   A user tree has not been defined to start chain\n", messageIndent);
        return 1;
    }
    const size_t size = 2 * static_cast<size_t>(ntax);
    auto *temp = static_cast<NodeRec *>(std::malloc(sizeof(NodeRec) * size));
    if (temp == nullptr) {
        PrintMessage("%s   Problem allocating tempTree (%d)\n", messageIndent, 128 * ntax);
        return 1;
    }
    auto *list = static_cast<NodeRec **>(std::malloc(sizeof(NodeRec *) * size));
    if (list == nullptr) {
        std::free(temp);
        PrintMessage("%s   Problem allocating tempDP (%d)\n", messageIndent, 128 * ntax);
        return 1;
    }
    // The scratch memory can go right after this call, because the links of the chain tree point
    // into its own node block.
    int result = PrepareUserTree(tree, temp, list);
    std::free(list);
    std::free(temp);
    if (result == 1)
        return 1;
    FillPostorderArrays(tree);
    if (NameTips(tree) == 1)
        return 1;

    if (runStartPerturbations > 0) {
        if (HasRearrangeableNode(tree) == 0) {
            PrintMessage("%s   The starting tree has too few taxa to be perturbed\n", messageIndent);
        } else {
            for (int k = 0; k < runStartPerturbations; k++)
                PerturbTree(tree, seed);
            // One refill after the last rearrangement is enough: the set of interior nodes does
            // not change, only their order, and PerturbTree does not depend on the order.
            FillPostorderArrays(tree);
        }
    }

    if (tree->rooted == 1) {
        // This follows the perturbation, which changes branches and leaves depths alone. Lengths
        // that are not clock-like within the tolerance are dropped and replaced by ones taken from
        // the levels.
        if (userTreeHasBrlens == 1 && IsClockTree(tree, CLOCK_TOLERANCE) == 1) {
            SetDepthsFromBrlens(tree);
        } else if (SetClockTreeBrlens(tree) == 1) {
            PrintMessage("%s   There has been an error when initializing branch lengths\n", messageIndent);
            return 1;
        }
        // The user's tree carries no ages: the clock starts at rate 1, or
        // where a uniform Calwaitpr allows.
        if (tree->calibrated == 1) {
            tree->calRate = 1.0;
            if (FitCalibrationWait(tree) == 1)
                SetBrlensFromDepths(tree, 0.0);
        }
    } else if (userTreeHasBrlens == 0) {
        // Also replaces any lengths that the perturbation gave to a tree without its own.
        for (int i = 0; i < tree->nodeCount; i++)
            if (tree->postorder[i]->ancestor != nullptr)
                tree->postorder[i]->brlen = UNROOTED_START_BRLEN;
    }
    return 0;
}

} // namespace

// The defaults come first because both builders set only part of each node. The random numbers
// used advance the caller's seed, and any setting but START_RANDOM_TREE takes the user tree.
int MakeStartingTree(ChainTree *tree, int *seed) {
    SetNodeDefaults(tree);
    if (runStartingTree == START_RANDOM_TREE)
        return BuildRandomTree(tree, seed);
    return BuildUserTree(tree, seed);
}

// Uses the topology alone, and needs a filled postorder. For ((A,B),C) the inner split is at level
// 1 and the top at 2, so their depths are 0.5 and 1; A, B and the inner branch get 0.5 and C gets
// 1.
int SetClockTreeBrlens(ChainTree *tree) {
    if (tree->rooted == 0) {
        PrintMessage("%s   Tree is unrooted\n", messageIndent);
        return 1;
    }
    PrintMessage("%s   Initializing branch lengths of clock-constrained tree\n", messageIndent);
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *node = tree->postorder[i];
        if (node->ancestor != nullptr)
            node->x = (node->left == nullptr) ? 0 : 1 + std::max(node->left->x, node->right->x);
    }
    const int topLevel = tree->rootNode->left->x;
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *node = tree->postorder[i];
        node->depth = node->ancestor != nullptr ? static_cast<QrlFlt>(node->x) / topLevel : 0.0;
    }
    SetBrlensFromDepths(tree, 0.0);
    return 0;
}

int SetCalibratedTreeBrlens(ChainTree *tree) {
    if (tree->rooted == 0) {
        PrintMessage("%s   Tree is unrooted\n", messageIndent);
        return 1;
    }
    PrintMessage("%s   Initializing branch lengths of calibrated clock tree\n", messageIndent);
    // Depths are held in units of age during this pass. A node without an age takes that of its
    // older child, and a calibrated one must not be younger than either child.
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *node = tree->postorder[i];
        if (node->ancestor == nullptr)
            continue;
        if (node->left == nullptr) {
            QrlFlt age = localTaxonAges[node->number];
            node->depth = age >= 0.0 ? age : 0.0;
            node->calibrationAge = age >= 0.0 ? age : -1.0;
            continue;
        }
        node->depth = std::max(node->left->depth, node->right->depth);
        if (node->calibrationAge > 0.0) {
            if (node->calibrationAge < node->depth) {
                PrintMessage("%s   Calibration inconsistency\n", messageIndent);
                return 1;
            }
            node->depth = node->calibrationAge;
        }
    }
    NodeRec *top = tree->rootNode->left;
    const QrlFlt topAge = top->depth;
    // Every age is 0: there is no time scale to divide by.
    if (!(topAge > 0.0)) {
        PrintMessage("%s   A calibrated tree needs a tip or node age above 0\n", messageIndent);
        return 1;
    }
    // Depths become fractions of the top age, and depth / calRate gives the age back. With a top
    // age of 8, a tip aged 5 lies at 0.625 and calRate is 0.125.
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *node = tree->postorder[i];
        node->depth = node->ancestor != nullptr ? node->depth / topAge : 0.0;
    }
    tree->calRate = 1.0 / topAge;

    int failed = 0;
    // Nodes that took a child's age have no height above it yet and are raised here. Children come
    // first, so a raise carries on upwards. A calibrated node that would have to move fails, since
    // its depth would no longer match its age.
    for (int i = 0; i < tree->interiorCount; i++) {
        NodeRec *node = tree->interiorPostorder[i];
        for (NodeRec *child : {node->left, node->right}) {
            if (node->depth - child->depth < CALIBRATION_GAP) {
                node->depth = child->depth + CALIBRATION_GAP;
                if (node->calibrationAge > 0.0)
                    failed = 1;
            }
        }
    }
    if (failed == 1)
        return 1;

    // The result can be ignored because the branches are derived next in either case. Rescaling
    // may shrink the gaps just made, and the floor in the next call then still keeps branches
    // below the top at 1e-6 or more.
    FitCalibrationWait(tree);
    SetBrlensFromDepths(tree, DEFAULT_BRLEN);
    return 0;
}
