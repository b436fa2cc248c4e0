#include "mcmc/clock_topology_moves.h"

#include <cmath>
#include <cstdio>

#include "interpreter/output.h"
#include "interpreter/user_tree.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/chain_trees.h"
#include "likelihood/param_records.h"
#include "likelihood/run_state.h"
#include "mcmc/bounded_steps.h"
#include "mcmc/priors.h"
#include "model/division_model.h"
#include "numerics/distributions.h"
#include "numerics/random_numbers.h"

namespace {

constexpr QrlFlt TIE_TOLERANCE = 1e-8;

int IsTipNode(const NodeRec *p) { return p->left == nullptr && p->right == nullptr ? 1 : 0; }

// The top split hangs from the extra root, which has no ancestor.
int IsTopSplit(const NodeRec *p) { return p->ancestor != nullptr && p->ancestor->ancestor == nullptr ? 1 : 0; }

NodeRec *SiblingOf(const NodeRec *p) { return p->ancestor->left == p ? p->ancestor->right : p->ancestor->left; }

// Puts to in from's place among the children of from's ancestor.
void ReplaceChild(NodeRec *parent, const NodeRec *from, NodeRec *to) {
    if (parent->left == from)
        parent->left = to;
    else
        parent->right = to;
    to->ancestor = parent;
}

// The branch of p from the depths; the top split's branch has none.
void SetBrlenFromDepths(NodeRec *p) { p->brlen = IsTopSplit(p) == 1 ? 0.0 : p->ancestor->depth - p->depth; }

// condLikeStale of p and of each ancestor up to the top split.
void MarkUpToTop(NodeRec *p) {
    for (; p != nullptr && p->ancestor != nullptr; p = p->ancestor)
        p->condLikeStale = 1;
}

int TipsBelow(const NodeRec *p) { return IsTipNode(p) == 1 ? 1 : TipsBelow(p->left) + TipsBelow(p->right); }

// The tree prior of the topology's first branch-length parameter; the
// parameter's own message names a failure.
int TreeLnPrior(const ParamRecord *param, int chain, QrlFlt *lnPrior) {
    return ParamLnPrior(param->subParamList[0], chain, lnPrior);
}

int FinishWithPriorRatio(const ParamRecord *param, int chain, QrlFlt before, double *lnPriorRatio) {
    QrlFlt after = 0.0;
    if (TreeLnPrior(param, chain, &after) == 1)
        return 1;
    *lnPriorRatio = after - before;
    return 0;
}

// ln of the Beta(a, b) density at y: one part of a two-part Dirichlet.
QrlFlt LnBetaDensity(QrlFlt y, QrlFlt a, QrlFlt b) {
    return LogGamma(a + b) - LogGamma(a) - LogGamma(b) + (a - 1.0) * std::log(y) + (b - 1.0) * std::log(1.0 - y);
}

// ln(1 - exp(-lambda x)): the log mass of an exponential up to x.
QrlFlt LnTruncationMass(QrlFlt lambda, QrlFlt x) { return std::log(-std::expm1(-lambda * x)); }

// Clock LOCAL ----------------------------------------------------------------

// The three subtrees around v and u, by their distances below the reference
// point (u's ancestor, or u itself at the top).
struct LocalTriple {
    NodeRec *node[3]; // a, c, b: the order the draws pick them in
    QrlFlt dist[3];
};

// The smallest and the middle distance, and the subtree of the smallest:
// nearly equal smallest distances share the choice evenly.
NodeRec *ShortestSubtree(const LocalTriple &t, QrlFlt *h, QrlFlt *mid, int *seed) {
    QrlFlt lo = t.dist[0], hi = t.dist[0];
    for (QrlFlt d : t.dist) {
        lo = MinOf(lo, d);
        hi = MaxOf(hi, d);
    }
    *h = lo;
    *mid = t.dist[0] + t.dist[1] + t.dist[2] - lo - hi;
    NodeRec *ties[3];
    int count = 0;
    for (int i = 0; i < 3; i++)
        if (IsNearlyEqual(t.dist[i], lo, TIE_TOLERANCE) == 1)
            ties[count++] = t.node[i];
    if (count == 1)
        return ties[0];
    return ties[static_cast<int>(DrawUniform(seed) * count)];
}

} // namespace

int ProposeClockLocal(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                      double *tuning) {
    *lnPriorRatio = *lnProposalRatio = 0.0;
    ChainTree *tree = GetChainTree(param, chain, curState[chain]);
    // Two taxa: the top split is the only interior node, and nothing moves.
    if (tree->interiorCount < 2)
        return 0;
    QrlFlt before = 0.0;
    if (TreeLnPrior(param, chain, &before) == 1)
        return 1;

    NodeRec *v;
    do
        v = tree->interiorPostorder[static_cast<int>(DrawUniform(seed) * tree->interiorCount)];
    while (IsTopSplit(v) == 1);
    NodeRec *u = v->ancestor, *a = v->left, *b = v->right, *c = SiblingOf(v);
    const int top = IsTopSplit(u);
    const QrlFlt reference = top == 1 ? u->depth : u->ancestor->depth;
    const LocalTriple triple = {{a, c, b}, {reference - a->depth, reference - c->depth, reference - b->depth}};
    QrlFlt h, mid;
    NodeRec *w = ShortestSubtree(triple, &h, &mid, seed);
    const int oldInside = reference - v->depth < h ? 1 : 0;

    // New points measured down from the new reference: u at x, v at y.
    QrlFlt newReference = reference, newH = h, x, y;
    double lnRatio = 0.0;
    if (top == 1) {
        const QrlFlt m = MultiplierOf(DrawUniform(seed), tuning[0]);
        newH = m * h;
        // From the highest subtree, which a near tie may have left out of w.
        newReference = reference - h + newH;
        const QrlFlt newMid = mid + newH - h;
        x = 0.0;
        y = DrawUniform(seed) * newMid;
        lnRatio = std::log(newH / h) + std::log(newMid / mid);
    } else {
        const QrlFlt e = DrawUniform(seed) * mid;
        const QrlFlt f = DrawUniform(seed) * h;
        x = MinOf(e, f);
        y = MaxOf(e, f);
    }
    const int newInside = y < newH ? 1 : 0;
    NodeRec *joiner = w;
    if (newInside == 1) {
        const QrlFlt r = DrawUniform(seed);
        joiner = r < 1.0 / 3.0 ? a : (r < 2.0 / 3.0 ? c : b);
    }
    // The sorted pair has twice the density inside the highest subtree, and
    // only there are the three arrangements open; the top case redraws v
    // alone, so there only the arrangements count.
    const QrlFlt gain = top == 1 ? 3.0 : 1.5;
    if (oldInside == 0 && newInside == 1)
        lnRatio += std::log(gain);
    else if (oldInside == 1 && newInside == 0)
        lnRatio -= std::log(gain);

    const QrlFlt uDepth = newReference - x, vDepth = newReference - y;
    NodeRec *vChild[2];
    int k = 0;
    for (NodeRec *s : {a, b, c})
        if (s != joiner)
            vChild[k++] = s;
    const int tooClose = (top == 0 && x < CLOCK_MIN_GAP) || uDepth - vDepth < CLOCK_MIN_GAP ||
                         uDepth - joiner->depth < CLOCK_MIN_GAP || vDepth - vChild[0]->depth < CLOCK_MIN_GAP ||
                         vDepth - vChild[1]->depth < CLOCK_MIN_GAP;
    if (tooClose == 1)
        return RefuseProposal(lnPriorRatio, lnProposalRatio);

    // The joining subtree takes c's place under u, c takes its place under v.
    if (joiner != c) {
        ReplaceChild(u, c, joiner);
        ReplaceChild(v, joiner, c);
    }
    u->depth = uDepth;
    v->depth = vDepth;
    for (NodeRec *p : {u, v, a, b, c})
        SetBrlenFromDepths(p);
    for (NodeRec *p : {v, a, b, c})
        p->transProbStale = 1;
    if (top == 0)
        u->transProbStale = 1;
    MarkUpToTop(v);
    if (joiner != c)
        FillPostorderArrays(tree);
    *lnProposalRatio = lnRatio;
    return FinishWithPriorRatio(param, chain, before, lnPriorRatio);
}

// Clock SPR ------------------------------------------------------------------

namespace {

// Side marks of the SPR: the moved subtree, the part below its ancestor's
// other child, and the rest.
enum SprSide : int { SIDE_B = 0, SIDE_A = 1, SIDE_MOVED = 2 };

// What the move has found so far, for the failure listing.
struct SprTrace {
    ChainTree *tree;
    NodeRec *g, *f, *v;
    int nA, nB;
    NodeRec *endA, *endB; // endB nullptr with rootIsEndB for the root
    NodeRec *n;           // the new attachment node, once found
    int rootIsEndB;
    QrlFlt base, pathLengthA, pathLengthB;
    int hasCeiling;
    QrlFlt oldCeiling, newCeiling;
    int direction; // 0 none yet, 1 toward end B, -1 toward end A
    QrlFlt oldDepth, dist, newDepth;
};

void PrintSprFailure(const SprTrace &t) {
    std::printf("Before:\n");
    PrintNodes(t.tree->rootNode, 2, 1);
    if (t.g == nullptr)
        return;
    std::printf("nodeToMove        = %d\n", t.g->number);
    std::printf("nodeToDetach      = %d\n", t.f->number);
    std::printf("oldAttachmentNode = %d\n", t.v->number);
    std::printf("nTipsOnSideA      = %d\n", t.nA);
    std::printf("nTipsOnSideB      = %d\n", t.nB);
    if (t.endA != nullptr) {
        std::printf("pathLength        = %lf\n", t.rootIsEndB == 1 ? 0.0 : 2.0 * t.base);
        std::printf("pathLengthA       = %lf\n", t.pathLengthA);
        std::printf("baseOfPath        = %lf\n", t.rootIsEndB == 1 ? 0.0 : t.base);
        if (t.rootIsEndB == 1)
            std::printf("pathLengthB       = infinity\n");
        else
            std::printf("pathLengthB       = %lf\n", t.pathLengthB);
        std::printf("pathEndA          = %d\n", t.endA->number);
        if (t.endB != nullptr)
            std::printf("pathEndB          = %d\n", t.endB->number);
    }
    for (int i = 0; i < t.tree->nodeCount; i++)
        std::printf("%4d -- %d\n", t.tree->postorder[i]->number, t.tree->postorder[i]->mark);
    if (t.hasCeiling == 1) {
        std::printf("oldCeiling        = %lf\n", t.oldCeiling);
        std::printf("newCeiling        = %lf\n", t.newCeiling);
    }
    if (t.direction != 0) {
        std::printf(t.direction == 1 ? "dist down         = %lf\n" : "dist up           = %lf\n", t.dist);
        std::printf("oldAttachmentDepth= %lf\n", t.oldDepth);
        std::printf("newAttachmentDepth= %lf\n", t.newDepth);
    }
    if (t.n != nullptr)
        std::printf("newAttachmentNode = %d\n", t.n->number);
}

// Marks every node by its side for g moved with its ancestor f; the counts
// of side-A tips and of side-B ends (the root one of them).
void MarkSides(ChainTree *tree, const NodeRec *g, const NodeRec *f, int *nA, int *nB) {
    *nA = 0;
    *nB = 1;
    for (int i = tree->nodeCount - 1; i >= 0; i--) {
        NodeRec *p = tree->postorder[i];
        if (p == g)
            p->mark = SIDE_MOVED;
        else if (p == f)
            p->mark = SIDE_A;
        else
            p->mark = p->ancestor != nullptr ? p->ancestor->mark : SIDE_B;
        if (IsTipNode(p) == 1 && p->ancestor != nullptr) {
            *nA += p->mark == SIDE_A ? 1 : 0;
            *nB += p->mark == SIDE_B ? 1 : 0;
        }
    }
}

// The k-th tip (from 0) of side in post-order.
NodeRec *NthTipOfSide(const ChainTree *tree, int side, int k) {
    for (int i = 0; i < tree->nodeCount; i++) {
        NodeRec *p = tree->postorder[i];
        if (IsTipNode(p) == 1 && p->ancestor != nullptr && p->mark == side && k-- == 0)
            return p;
    }
    return nullptr;
}

int StepsToRoot(const NodeRec *p) {
    int steps = 0;
    for (; p->ancestor != nullptr; p = p->ancestor)
        steps++;
    return steps;
}

// The lowest common ancestor of a and b: the lower one climbs to the
// other's level, then both climb together.
NodeRec *CommonAncestor(NodeRec *a, NodeRec *b) {
    int stepsA = StepsToRoot(a), stepsB = StepsToRoot(b);
    for (; stepsA > stepsB; stepsA--)
        a = a->ancestor;
    for (; stepsB > stepsA; stepsB--)
        b = b->ancestor;
    while (a != b) {
        a = a->ancestor;
        b = b->ancestor;
    }
    return a;
}

// With f taken out (v hanging from f's ancestor), the node on the way up
// from end whose branch holds depth; the top split when depth lies above it.
NodeRec *BranchAtDepth(NodeRec *end, const NodeRec *f, NodeRec *v, QrlFlt depth) {
    NodeRec *node = end;
    for (;;) {
        NodeRec *parent = node == v ? f->ancestor : node->ancestor;
        if (parent->ancestor == nullptr || depth <= parent->depth)
            return node;
        node = parent;
    }
}

} // namespace

int SPRClock(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
             double *tuning) {
    *lnPriorRatio = *lnProposalRatio = 0.0;
    ChainTree *tree = GetChainTree(param, chain, curState[chain]);
    const QrlFlt alpha = tuning[0], lambda = tuning[1];
    SprTrace t{};
    t.tree = tree;
    QrlFlt before = 0.0;
    if (TreeLnPrior(param, chain, &before) == 1) {
        PrintSprFailure(t);
        return 1;
    }

    NodeRec *g;
    do
        g = tree->postorder[static_cast<int>(DrawUniform(seed) * tree->nodeCount)];
    while (g->ancestor == nullptr || g->ancestor->ancestor == nullptr);
    NodeRec *f = g->ancestor, *v = SiblingOf(g);
    t.g = g;
    t.f = f;
    t.v = v;

    MarkSides(tree, g, f, &t.nA, &t.nB);
    t.endA = NthTipOfSide(tree, SIDE_A, static_cast<int>(DrawUniform(seed) * t.nA));
    const int kB = static_cast<int>(DrawUniform(seed) * t.nB);
    t.rootIsEndB = kB == 0 ? 1 : 0;
    t.endB = kB == 0 ? nullptr : NthTipOfSide(tree, SIDE_B, kB - 1);
    if (t.endA == nullptr || (kB > 0 && t.endB == nullptr)) {
        t.endA = nullptr;
        PrintMessage("%s   Problem getting path ends in SPRClock\n", messageIndent);
        PrintSprFailure(t);
        return 1;
    }
    NodeRec *endA = t.endA, *endB = t.endB;
    const QrlFlt fDepth = f->depth;
    t.oldDepth = t.pathLengthA = fDepth;
    if (endB != nullptr) {
        t.base = CommonAncestor(endA, endB)->depth;
        t.pathLengthB = 2.0 * t.base - fDepth;
    }

    // The new ceiling: g's depth drawn between its higher child and f.
    const QrlFlt oldCeiling = g->depth;
    QrlFlt newCeiling = oldCeiling, highestChild = 0.0, s = 0.0;
    double lnRatio = 0.0;
    t.hasCeiling = 1;
    t.oldCeiling = t.newCeiling = oldCeiling;
    if (IsTipNode(g) == 0) {
        highestChild = MaxOf(g->left->depth, g->right->depth);
        s = oldCeiling - highestChild;
        const QrlFlt length = fDepth - highestChild;
        const double shares[2] = {alpha * s / length, alpha * (1.0 - s / length)};
        double z[2];
        DrawDirichlet(shares, z, 2, seed);
        if (z[0] < SPR_CEILING_FLOOR || z[1] < SPR_CEILING_FLOOR)
            return RefuseProposal(lnPriorRatio, lnProposalRatio);
        newCeiling = highestChild + z[0] * length;
        t.newCeiling = newCeiling;
        lnRatio -= LnBetaDensity(z[0], shares[0], shares[1]) - std::log(length);
    }

    // The distance along the path, each way truncated where the path meets
    // the ceiling or the far end's own depth; the reverse move walks back
    // the same distance from the new point.
    QrlFlt newDepth, lnForward, lnReverse, length = 0.0;
    int onSideB = 0;
    const QrlFlt uDir = DrawUniform(seed), uDist = DrawUniform(seed);
    if (uDir >= 0.5) {
        t.direction = 1;
        if (endB == nullptr) {
            t.dist = -std::log1p(-uDist) / lambda;
            lnForward = 0.0;
            newDepth = fDepth + t.dist;
        } else {
            length = t.pathLengthB - MaxOf(newCeiling, endB->depth);
            lnForward = LnTruncationMass(lambda, length);
            t.dist = -std::log1p(-uDist * std::exp(lnForward)) / lambda;
            const QrlFlt coordinate = fDepth + t.dist;
            onSideB = coordinate > t.base ? 1 : 0;
            newDepth = onSideB == 1 ? 2.0 * t.base - coordinate : coordinate;
        }
        lnReverse = LnTruncationMass(lambda, fDepth + t.dist - MaxOf(oldCeiling, endA->depth));
    } else {
        t.direction = -1;
        length = fDepth - MaxOf(newCeiling, endA->depth);
        lnForward = LnTruncationMass(lambda, length);
        t.dist = -std::log1p(-uDist * std::exp(lnForward)) / lambda;
        newDepth = fDepth - t.dist;
        lnReverse = endB == nullptr
                        ? 0.0
                        : LnTruncationMass(lambda, t.pathLengthB + t.dist - MaxOf(oldCeiling, endB->depth));
    }
    t.newDepth = newDepth;
    if (std::isfinite(newDepth) == 0 || std::isfinite(lnForward) == 0 || std::isfinite(lnReverse) == 0) {
        if (t.direction == 1)
            PrintMessage("%s   Problem with new attachment point\n", messageIndent);
        else
            PrintMessage("%s   Problem with new attachment point (%lf %lf)\n", messageIndent, t.dist, length);
        PrintSprFailure(t);
        return 1;
    }
    // The exponential densities share ln(lambda) - lambda d.
    lnRatio += lnForward - lnReverse;

    // The reverse ceiling draw lies between the same child and the new
    // depth of f; out of reach when f now sits at or below the old ceiling.
    if (IsTipNode(g) == 0) {
        const QrlFlt newLength = newDepth - highestChild;
        const QrlFlt back = s / newLength;
        if (!(back >= SPR_CEILING_FLOOR && 1.0 - back >= SPR_CEILING_FLOOR))
            return RefuseProposal(lnPriorRatio, lnProposalRatio);
        const QrlFlt newShare = (newCeiling - highestChild) / newLength;
        lnRatio += LnBetaDensity(back, alpha * newShare, alpha * (1.0 - newShare)) - std::log(newLength);
    }

    NodeRec *n = onSideB == 1 ? BranchAtDepth(endB, f, v, newDepth) : BranchAtDepth(endA, f, v, newDepth);
    t.n = n;
    const NodeRec *above = n == v ? f->ancestor : n->ancestor;
    const int tooClose = newCeiling - highestChild < CLOCK_MIN_GAP && IsTipNode(g) == 0;
    if (tooClose == 1 || newDepth - newCeiling < CLOCK_MIN_GAP || newDepth - n->depth < CLOCK_MIN_GAP ||
        (above->ancestor != nullptr && above->depth - newDepth < CLOCK_MIN_GAP))
        return RefuseProposal(lnPriorRatio, lnProposalRatio);

    g->depth = newCeiling;
    if (IsTipNode(g) == 0) {
        SetBrlenFromDepths(g->left);
        SetBrlenFromDepths(g->right);
        g->left->transProbStale = g->right->transProbStale = 1;
    }
    const int moved = n != v ? 1 : 0;
    if (moved == 1) {
        // f leaves v's branch, v hangs where f was, and f goes onto n's
        // branch with n on the side where n was.
        NodeRec *oldParent = f->ancestor;
        ReplaceChild(oldParent, f, v);
        NodeRec *newParent = n->ancestor;
        const int nWasLeft = newParent->left == n ? 1 : 0;
        ReplaceChild(newParent, n, f);
        f->left = nWasLeft == 1 ? n : g;
        f->right = nWasLeft == 1 ? g : n;
        n->ancestor = f;
        g->ancestor = f;
    }
    f->depth = newDepth;
    for (NodeRec *p : {v, f, g, n})
        SetBrlenFromDepths(p);
    for (NodeRec *p : {v, f, g, n})
        p->transProbStale = 1;
    MarkUpToTop(v->ancestor);
    MarkUpToTop(IsTipNode(g) == 1 ? f : g);
    if (moved == 1) {
        FillPostorderArrays(tree);
        // The reverse picks its ends among the sides of the new tree.
        const int newA = TipsBelow(n);
        const int newB = numChainTaxa - newA - TipsBelow(g) + 1;
        lnRatio += std::log(static_cast<double>(t.nA) * t.nB) - std::log(static_cast<double>(newA) * newB);
    }
    *lnProposalRatio = lnRatio;
    if (FinishWithPriorRatio(param, chain, before, lnPriorRatio) == 1) {
        PrintSprFailure(t);
        return 1;
    }
    return 0;
}

void RegisterClockTopologyProposals(ProposeFn *byKind) {
    byKind[MOVE_CLOCK_LOCAL] = ProposeClockLocal;
    byKind[MOVE_CLOCK_SPR] = SPRClock;
}
