// Checks of chain trees written apart from the tree code: shape, numbering,
// names, post-order lists, splits and tip-to-tip distances.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "interpreter/name_lists.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/chain_trees.h"

namespace treechecks {

// The ancestor test keeps out a lone node with no links at all. The bottom node is not a tip here
// even where it carries a taxon, so callers treat that case themselves.
inline bool IsTip(const NodeRec *p) { return p->left == nullptr && p->right == nullptr && p->ancestor != nullptr; }

// Taxa are counted from 0 here but from 1 in the name list. A failed lookup gives "?", so it shows
// up in the messages.
inline std::string KeptName(int k) {
    char name[NAME_COPY_SIZE];
    return CopyNthName(localTaxonNames, name, k + 1) == 0 ? std::string(name) : std::string("?");
}

inline int SubtreeSize(const NodeRec *p) {
    return p == nullptr ? 0 : 1 + SubtreeSize(p->left) + SubtreeSize(p->right);
}

// The tree is one bifurcating tree of n tips over its own node block, with
// tips numbered 0..n-1, interior nodes n upward, names of the kept taxa, and
// post-order lists that hold every node once, left subtree before right
// subtree before the node.
inline ::testing::AssertionResult CheckShape(const ChainTree &t, int n) {
    const NodeRec *root = t.rootNode;
    // The bottom node has a left child and no right one, in rooted and unrooted trees alike.
    if (root == nullptr || root->ancestor != nullptr || root->left == nullptr || root->right != nullptr)
        return ::testing::AssertionFailure() << "the bottom node has not the shape of a bottom node";
    // A rooted tree has n tips, n - 1 interior nodes and the bottom node, 2n together. In an
    // unrooted tree a tip serves as the bottom node, which leaves 2n - 2. For four taxa that is 8
    // and 6. Counting along the links as well catches a list length that does not fit the tree.
    if (t.nodeCount != (t.rooted ? 2 * n : 2 * n - 2) || SubtreeSize(root) != t.nodeCount)
        return ::testing::AssertionFailure() << "node count " << SubtreeSize(root) << " of " << t.nodeCount;
    std::map<const NodeRec *, int> position;
    for (int i = 0; i < t.nodeCount; i++) {
        const NodeRec *p = t.postorder[i];
        // The range is tested first, so memoryPos is not read from a pointer outside the block.
        if (p < t.nodeArray || p >= t.nodeArray + 2 * n || p->memoryPos != p - t.nodeArray)
            return ::testing::AssertionFailure() << "node outside the tree's block at " << i;
        // The positions are kept for the order checks below. A failed insert means that the node
        // was already listed.
        if (!position.emplace(p, i).second)
            return ::testing::AssertionFailure() << "node listed twice at " << i;
    }
    if (t.postorder[t.nodeCount - 1] != root)
        return ::testing::AssertionFailure() << "the root is not last";
    std::set<int> tipNumbers, innerNumbers;
    int interior = 0;
    for (int i = 0; i < t.nodeCount; i++) {
        const NodeRec *p = t.postorder[i];
        for (const NodeRec *c : {p->left, p->right})
            if (c != nullptr && c->ancestor != p)
                return ::testing::AssertionFailure() << "child's ancestor link is wrong at node " << p->number;
        // The bottom node is the one node allowed a single child.
        if ((p->left == nullptr) != (p->right == nullptr) && p != root)
            return ::testing::AssertionFailure() << "node " << p->number << " has one child";
        if (p->left != nullptr && p->right != nullptr) {
            // In post-order the right child comes directly before its parent, and the left child
            // directly before the whole right subtree. For a node at 6 with a right subtree of 3
            // nodes, the children must be at 5 and 2.
            const int r = position[p->right], l = position[p->left];
            if (r != i - 1 || l != i - 1 - SubtreeSize(p->right))
                return ::testing::AssertionFailure() << "post-order breaks at node " << p->number;
            // The interior list must be the full list with the other nodes left out, so one
            // counter that moves on at interior nodes is enough to compare them.
            if (t.interiorPostorder[interior++] != p)
                return ::testing::AssertionFailure() << "interior post-order breaks at node " << p->number;
        } else if (p == root && p->left != nullptr && position[p->left] != i - 1) {
            return ::testing::AssertionFailure() << "the root's child is not next to last";
        }
        // In an unrooted tree the bottom node is itself one of the n taxa, so it needs a tip
        // number and a taxon name.
        const bool taxon = IsTip(p) || (t.rooted == 0 && p == root);
        if (taxon) {
            tipNumbers.insert(p->number);
            if (KeptName(p->number) != p->name)
                return ::testing::AssertionFailure() << "tip " << p->number << " is named " << p->name;
        } else {
            // The bottom node of a rooted tree is counted here, so for four taxa the interior
            // numbers run from 4 to 7, against 4 and 5 when unrooted.
            innerNumbers.insert(p->number);
        }
    }
    if (interior != t.interiorCount)
        return ::testing::AssertionFailure() << interior << " interior nodes of " << t.interiorCount;
    // Several distinct numbers of which there are n, with smallest 0 and largest n - 1, can just
    // be 0 to n - 1. The interior numbers are checked in the same way.
    if (static_cast<int>(tipNumbers.size()) != n || *tipNumbers.begin() != 0 || *tipNumbers.rbegin() != n - 1)
        return ::testing::AssertionFailure() << "tip numbers are not 0 to n-1";
    if (static_cast<int>(innerNumbers.size()) != t.nodeCount - n || *innerNumbers.begin() != n ||
        *innerNumbers.rbegin() != t.nodeCount - 1)
        return ::testing::AssertionFailure() << "interior numbers are not n upward";
    return ::testing::AssertionSuccess();
}

// Adds to the given set, which the caller must pass in empty to get the tips of one subtree.
inline void TipsBelow(const NodeRec *p, std::set<int> &tips) {
    if (p == nullptr)
        return;
    if (p->left == nullptr && p->right == nullptr)
        tips.insert(p->number);
    TipsBelow(p->left, tips);
    TipsBelow(p->right, tips);
}

// Non-trivial splits, each as the side without tip 0, names comma-joined
// in the order of the kept taxa.
inline std::set<std::string> Splits(const ChainTree &t, int n) {
    std::set<std::string> found;
    for (int i = 0; i < t.nodeCount; i++) {
        const NodeRec *p = t.postorder[i];
        // A split belongs to the branch above a node, and the bottom node has none.
        if (p->ancestor == nullptr)
            continue;
        std::set<int> side;
        TipsBelow(p, side);
        if (t.rooted == 0)
            side.erase(t.rootNode->number);
        // A branch has two sides, and naming the one without tip 0 makes the text independent of
        // where the tree is rooted. With five taxa the side {0, 3} is written as {1, 2, 4}.
        if (side.count(0) != 0) {
            std::set<int> other;
            for (int k = 0; k < n; k++)
                if (side.count(k) == 0)
                    other.insert(k);
            side = other;
        }
        // A side with fewer than two tips, or with fewer than two left over, occurs in any tree
        // and tells nothing. With five taxa sizes 2 and 3 remain.
        if (static_cast<int>(side.size()) < 2 || static_cast<int>(side.size()) > n - 2)
            continue;
        std::string text;
        for (int k : side)
            text += (text.empty() ? "" : ",") + KeptName(k);
        // In a rooted tree the two branches at the top describe the same split, and the set keeps
        // it once.
        found.insert(text);
    }
    return found;
}

// Path lengths between tips (by tip number), the root tip included.
inline double TipDistance(const ChainTree &t, int a, int b) {
    auto find = [&t](int number) {
        for (int i = 0; i < t.nodeCount; i++) {
            const NodeRec *p = t.postorder[i];
            if ((IsTip(p) || (t.rooted == 0 && p == t.rootNode)) && p->number == number)
                return p;
        }
        // The cast gives both returns of the lambda the same type.
        return static_cast<const NodeRec *>(nullptr);
    };
    std::map<const NodeRec *, double> up;
    double sum = 0.0;
    for (const NodeRec *p = find(a); p != nullptr; p = p->ancestor) {
        // Stores the distance from a to each of its ancestors, and 0 for a itself. The length of
        // the bottom node is not added, as no branch lies below it.
        up[p] = sum;
        if (p->ancestor != nullptr)
            sum += p->brlen;
    }
    sum = 0.0;
    for (const NodeRec *p = find(b); p != nullptr; p = p->ancestor) {
        auto it = up.find(p);
        // The first node also found on the path of a is the nearest common ancestor, so the two
        // partial sums make the path. With a and b at 0.1 and 0.2 below it the result is 0.3, and
        // with a equal to b it is 0.
        if (it != up.end())
            return sum + it->second;
        sum += p->brlen;
    }
    // Reached when one of the numbers belongs to no tip. A negative value cannot be mistaken for a
    // path of non-negative branches.
    return -1.0;
}

} // namespace treechecks
