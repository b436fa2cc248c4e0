/*
 * Changes the shape of the current sample tree by relinking nodes of the sumtNodes pool: between
 * the unrooted and the rooted form, and by cutting out excluded taxa. In the unrooted form the
 * bottom node is itself a taxon with a single left child; in the rooted form it is an extra node
 * whose left child is the root. Both conversions mark the path to the outgroup tip, move the root
 * along it and number the inner nodes anew from ntax. The work goes through lists in which
 * children stand before their parent.
 */
#include "summary/tree_normalise.h"

#include <new>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "summary/partition_tables.h"

namespace {

// Accepts a tip or a two-child node that has an ancestor, and a bottom node with a left child
// alone. A node without links, or an inner node with one child, stays out of the list.
int IsListed(const SumtNode *p) {
    if (p->left == nullptr && p->right == nullptr)
        return p->anc != nullptr;
    if (p->left != nullptr && p->right != nullptr)
        return p->anc != nullptr;
    return p->anc == nullptr && p->left != nullptr && p->right == nullptr;
}

// The message is used as a format and must hold one %s, for the indent.
int Fail(const char *message) {
    PrintMessage(message, messageIndent);
    return 1;
}

void ClearLinks(SumtNode *p) { p->left = p->right = p->anc = nullptr; }

// Marks the tips of the outgroup (or, when no tip is the outgroup, of the
// lowest taxon present) and every node between it and the root; every
// other node's mark is cleared. *outgroupTip is the marked tip.
int MarkOutgroupPath(SumtNode *bottom, int outgroup, int tipsNeedAncestor, SumtNode **outgroupTip) {
    std::vector<SumtNode *> list;
    if (BuildDownPass(bottom, &list) == 1)
        return 1;
    std::vector<char> localTaxaFound;
    try {
        localTaxaFound.assign(static_cast<size_t>(ntax), 0);
    } catch (const std::bad_alloc &) {
        return Fail("%s   Could not allocate localTaxaFound\n");
    }
    *outgroupTip = nullptr;
    for (SumtNode *p : list) {
        p->mark = 0;
        if (p->left != nullptr || p->right != nullptr || (tipsNeedAncestor == 1 && p->anc == nullptr))
            continue;
        // A tip's number is its taxon, below ntax, and so can index this array.
        localTaxaFound[p->number] = 1;
        if (p->number == outgroup) {
            p->mark = 1;
            *outgroupTip = p;
        }
    }
    if (*outgroupTip == nullptr) {
        // The outgroup may be pruned or absent: with tips 3, 5 and 8 left, taxon 3 takes its
        // place.
        int lowest = -1;
        for (int t = 0; t < ntax && lowest < 0; t++)
            if (localTaxaFound[t] == 1)
                lowest = t;
        if (lowest < 0)
            return Fail("%s   Could not find outgroup taxon\n");
        for (SumtNode *p : list) {
            if (p->left == nullptr && p->right == nullptr && p->number == lowest &&
                (tipsNeedAncestor == 0 || p->anc != nullptr)) {
                p->mark = 1;
                *outgroupTip = p;
            }
        }
    }
    // Children come before their parent in the list, so one sweep carries the mark from the tip up
    // to the root.
    for (SumtNode *p : list)
        if (p->left != nullptr && p->right != nullptr)
            p->mark = p->left->mark == 1 || p->right->mark == 1 ? 1 : 0;
    return 0;
}

// Rooting and unrooting share RotateToOutgroup; the numbers in the texts tell which of the two
// failed, and where.
struct LostMessages {
    const char *notOneMarked;
    const char *leftNotTwo;
    const char *rightNotTwo;
};

const LostMessages rootLost = {"%s   Rooting routine is lost (6)\n", "%s   Rooting routine is lost (4)\n",
                               "%s   Rooting routine is lost (5)\n"};
const LostMessages unrootLost = {"%s   Rooting routine is lost (3)\n", "%s   Rooting routine is lost (1)\n",
                                 "%s   Rooting routine is lost (2)\n"};

// Moves the root R one branch at a time along the marks until the outgroup
// tip is one of its children, then makes it R's right child.
int RotateToOutgroup(SumtNode *r, SumtNode *outgroupTip, const LostMessages &lost) {
    // Each turn brings the marked child M's own marked child K up to R, while M keeps its other
    // child U and takes over R's other child O. From ((A,B),(C,out)) one turn gives
    // (((A,B),C),out).
    while (r->left != outgroupTip && r->right != outgroupTip) {
        SumtNode *l = r->left;
        SumtNode *rt = r->right;
        int leftMarked = l != nullptr && l->mark == 1;
        int rightMarked = rt != nullptr && rt->mark == 1;
        if (leftMarked == rightMarked || l == nullptr || rt == nullptr)
            return Fail(lost.notOneMarked);
        SumtNode *m = leftMarked ? l : rt;
        // A marked tip other than outgroupTip has no branch to move on to.
        if (m->left == nullptr || m->right == nullptr)
            return Fail(leftMarked ? lost.leftNotTwo : lost.rightNotTwo);
        SumtNode *k = m->left->mark == 1 ? m->left : m->right;
        SumtNode *u = k == m->left ? m->right : m->left;
        SumtNode *o = leftMarked ? rt : l;
        if (leftMarked) {
            r->left = k;
            r->right = m;
            m->left = u;
            m->right = o;
        } else {
            r->left = m;
            r->right = k;
            m->left = o;
            m->right = u;
        }
        k->anc = r;
        m->anc = r;
        u->anc = m;
        o->anc = m;
        // M now lies behind the root; left marked, it would stand beside the marked K and stop the
        // next turn.
        m->mark = 0;
        // The two halves of the old root branch join; the root moves to the
        // middle of K's branch.
        o->length += m->length;
        o->lengthGiven = o->lengthGiven == 1 || m->lengthGiven == 1 ? 1 : 0;
        // With M 0.2, O 0.3 and K 0.4, O becomes 0.5 and K and M get 0.2 each, so the sum stays
        // 0.9. O has to take M's old length before it is replaced.
        k->length *= 0.5;
        m->length = k->length;
        m->lengthGiven = k->lengthGiven;
    }
    // UnrootSampleTree relies on finding the outgroup tip at the right.
    if (r->left == outgroupTip) {
        r->left = r->right;
        r->right = outgroupTip;
    }
    return 0;
}

} // namespace

// Appends to list from *count on; the caller provides the room. last is the node finished just
// before: when it is the top's right child, both subtrees are done and the top itself is due.
void SampleTreeDownPass(SumtNode *node, SumtNode **list, int *count) {
    // Iterative, so a caterpillar of any size cannot exhaust the stack.
    std::vector<SumtNode *> stack;
    SumtNode *cur = node;
    SumtNode *last = nullptr;
    while (cur != nullptr || !stack.empty()) {
        if (cur != nullptr) {
            stack.push_back(cur);
            cur = cur->left;
            continue;
        }
        SumtNode *top = stack.back();
        if (top->right != nullptr && last != top->right) {
            cur = top->right;
            continue;
        }
        if (IsListed(top))
            list[(*count)++] = top;
        last = top;
        stack.pop_back();
    }
}

// The list is stretched to 2 * ntax, the range of the node pool, then cut to the nodes found; a
// null root gives an empty one. The pass stands inside the try because its own stack can run out
// of memory too.
int BuildDownPass(SumtNode *root, std::vector<SumtNode *> *list) {
    try {
        list->resize(2 * static_cast<size_t>(ntax));
        int count = 0;
        if (root != nullptr)
            SampleTreeDownPass(root, list->data(), &count);
        list->resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc &) {
        return Fail("%s   Could not allocate downPass\n");
    }
    return 0;
}

// Tips keep their taxon numbers, and a child's new number is below its parent's. With ntax 5 and a
// rooted tree of 5 tips, the four inner nodes get 5 to 8 and the bottom 9. The bottom of an
// unrooted tree is a taxon, so numberBottom is 0 there.
void RenumberSampleTreeNodes(SumtNode *node, int *next, int numberBottom) {
    std::vector<SumtNode *> list;
    if (BuildDownPass(node, &list) == 1)
        return;
    for (SumtNode *p : list) {
        p->mark = 0;
        int isTip = p->left == nullptr && p->right == nullptr && p->anc != nullptr;
        int isBottom = p->anc == nullptr && p->left != nullptr && p->right == nullptr;
        if (isTip || (isBottom && numberBottom == 0))
            continue;
        p->number = (*next)++;
    }
}

// Sets entries of taxaFound and absentTaxa to 1 and clears none.
int FindTaxaInFirstTree() {
    std::vector<SumtNode *> list;
    if (BuildDownPass(sumtRoot, &list) == 1)
        return 1;
    // A tip's number is the matrix taxon its label was found as.
    for (SumtNode *p : list) {
        int isTip = p->left == nullptr && p->right == nullptr;
        if (isTip || (isSumtTreeRooted == 0 && p->anc == nullptr))
            taxaFound[p->number] = 1;
    }
    for (int t = 0; t < ntax; t++)
        if (taxaFound[t] == 0)
            absentTaxa[t] = 1;
    return 0;
}

// An unrooted tree is rooted for the work, because the taxon at its bottom has no parent to be cut
// from, and is unrooted again at the end.
int PruneDeletedTaxa() {
    int rootedHere = 0;
    if (isSumtTreeRooted == 0) {
        if (RootSampleTree(sumtRoot, numSumtTaxa, outgroupTaxon) == 1)
            return 1;
        rootedHere = 1;
    }
    std::vector<SumtNode *> list;
    for (;;) {
        // Each cut changes the links, so the list is built afresh for the next search.
        if (BuildDownPass(sumtRoot, &list) == 1)
            return 1;
        SumtNode *tip = nullptr;
        for (SumtNode *p : list) {
            if (p->left == nullptr && p->right == nullptr && excludedTaxa[p->number] == 1) {
                tip = p;
                break;
            }
        }
        if (tip == nullptr)
            break;
        prunedTaxa[tip->number] = 1;
        SumtNode *parent = tip->anc;
        SumtNode *sibling = parent->left == tip ? parent->right : parent->left;
        SumtNode *grand = parent->anc;
        // A tip that hangs on the bottom node has no sibling: it is the last one, and cutting it
        // would leave no tree.
        if (sibling == nullptr || grand == nullptr)
            return Fail("%s   Could not find root of tree\n");
        // The parent goes with the tip, so its branch is added to the sibling's: 0.1 and 0.2 give
        // 0.3, and distances between the remaining taxa hold.
        sibling->length += parent->length;
        sibling->lengthGiven = sibling->lengthGiven == 1 || parent->lengthGiven == 1 ? 1 : 0;
        if (grand->left == parent)
            grand->left = sibling;
        else
            grand->right = sibling;
        sibling->anc = grand;
        ClearLinks(tip);
        ClearLinks(parent);
        numSumtTaxa--;
    }
    if (rootedHere == 1)
        return UnrootSampleTree(sumtRoot, numSumtTaxa, outgroupTaxon);
    return 0;
}

int RootSampleTree(SumtNode *root, int, int outgroup) {
    if (isSumtTreeRooted == 1)
        return Fail("%s   Tree is already rooted\n");
    std::vector<SumtNode *> list;
    if (BuildDownPass(root, &list) == 1)
        return 1;
    std::vector<char> usedMemIndex;
    try {
        usedMemIndex.assign(2 * static_cast<size_t>(ntax), 0);
    } catch (const std::bad_alloc &) {
        return Fail("%s   Could not allocate usedMemIndex\n");
    }
    for (SumtNode *p : list)
        usedMemIndex[p->index] = 1;
    SumtNode *spare[2] = {nullptr, nullptr};
    // An unrooted tree of n taxa takes 2n - 2 nodes, 8 for 5 taxa, so a pool of 2 * ntax has two
    // to spare for the root and the new bottom.
    for (int k = 0, found = 0; k < 2 * ntax && found < 2; k++)
        if (usedMemIndex[k] == 0)
            spare[found++] = &sumtNodes[k];
    SumtNode *t = root;
    SumtNode *c = t->left;
    if (spare[1] == nullptr || c == nullptr)
        return Fail("%s   Could not find root of tree\n");
    SumtNode *x = spare[0];
    SumtNode *y = spare[1];
    for (SumtNode *p : {x, y}) {
        ClearLinks(p);
        p->mark = 0;
        p->labelled = 0;
        p->label[0] = '\0';
        p->length = 0.0;
        p->lengthGiven = 0;
    }
    // A negative length counts as 0. The branch is split between its two ends: 0.3 gives 0.15
    // each.
    double e = c->length > 0.0 ? c->length : 0.0;
    x->left = c;
    x->right = t;
    c->anc = x;
    t->anc = x;
    t->left = t->right = nullptr;
    // Y gives X an ancestor, without which IsListed would leave X out of the lists.
    y->left = x;
    x->anc = y;
    t->length = c->length = e / 2.0;
    t->lengthGiven = c->lengthGiven;
    sumtRoot = y;
    isSumtTreeRooted = 1;

    SumtNode *outgroupTip = nullptr;
    if (MarkOutgroupPath(y, outgroup, 0, &outgroupTip) == 1 || RotateToOutgroup(x, outgroupTip, rootLost) == 1)
        return 1;
    int next = ntax;
    RenumberSampleTreeNodes(sumtRoot, &next, 1);
    return 0;
}

// The outgroup tip becomes the new bottom, and the root and the old bottom drop out. Afterwards
// the tree hangs from sumtRoot; the node passed in as root has no links left.
int UnrootSampleTree(SumtNode *root, int, int outgroup) {
    if (isSumtTreeRooted == 0)
        return Fail("%s   Tree is already unrooted\n");
    SumtNode *r = root->left;
    if (r == nullptr)
        return Fail(unrootLost.notOneMarked);
    SumtNode *outgroupTip = nullptr;
    if (MarkOutgroupPath(root, outgroup, 1, &outgroupTip) == 1 || RotateToOutgroup(r, outgroupTip, unrootLost) == 1)
        return 1;
    SumtNode *o = r->right;
    SumtNode *c = r->left;
    if (c == nullptr)
        return Fail(unrootLost.notOneMarked);
    c->anc = o;
    o->left = c;
    o->anc = nullptr;
    o->right = nullptr;
    // The two halves of the root branch join again; a negative length is not added.
    if (o->length >= 0.0)
        c->length += o->length;
    c->lengthGiven = c->lengthGiven == 1 || o->lengthGiven == 1 ? 1 : 0;
    ClearLinks(r);
    ClearLinks(root);
    sumtRoot = o;
    isSumtTreeRooted = 0;
    int next = ntax;
    RenumberSampleTreeNodes(sumtRoot, &next, 0);
    return 0;
}
