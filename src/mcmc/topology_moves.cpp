#include "mcmc/topology_moves.h"

#include <cmath>
#include <limits>
#include <utility>

#include "interpreter/shared_limits.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_trees.h"
#include "likelihood/param_records.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "model/division_model.h"
#include "model/prior_description.h"
#include "numerics/random_numbers.h"

namespace {

constexpr QrlFlt MIN_BRLEN = 0.000001;
constexpr QrlFlt EXPONENTIAL_BRLEN_MAX = 100.0;
constexpr double REJECTED = -std::numeric_limits<double>::infinity();

// The bounds and the rate of one branch-length parameter's prior, read as
// the prior density reads them, from the first division it serves.
struct BrlenPrior {
    QrlFlt lower, upper;
    QrlFlt rate; // 0 under the uniform prior, which adds no ratio
    int parsimony;

    bool Holds(QrlFlt x) const { return x >= lower && x <= upper; }
    double LnRatio(QrlFlt oldSum, QrlFlt newSum) const { return rate * (oldSum - newSum); }
};

BrlenPrior BrlenPriorOf(const ParamRecord *brlens) {
    const DivisionModel &m = divisionModels[brlens->relevantDivs[0]];
    BrlenPrior prior{MIN_BRLEN, EXPONENTIAL_BRLEN_MAX, 0.0, 0};
    if (brlens->priorComboId == PRIOR_COMBO_UNCONSTRAINED_BRLENS)
        prior.upper = PriorNumbers(m, PRIOR_UNCONSTRAINED_BRLENS, "Uniform")[1];
    else if (brlens->priorComboId == PRIOR_COMBO_PARSIMONY_BRLENS)
        prior.parsimony = 1;
    else
        prior.rate = PriorNumbers(m, PRIOR_UNCONSTRAINED_BRLENS, "Exponential")[0];
    return prior;
}

BrlenPrior TopologyBrlenPrior(const ParamRecord *topology) { return BrlenPriorOf(topology->subParamList[0]); }

QrlFlt DrawMultiplier(double tuning, int *seed) { return std::exp((DrawUniform(seed) - 0.5) * tuning); }

ChainTree *CurrentTree(const ParamRecord *param, int chain) { return GetChainTree(param, chain, curState[chain]); }

int PickIndex(int count, int *seed) {
    const int k = static_cast<int>(DrawUniform(seed) * count);
    return k < count ? k : count - 1;
}

// An interior node whose ancestor is not the bottom tip: the lower end of a
// branch with interior nodes at both ends, drawn until one qualifies. nullptr
// when the tree has no such branch (three taxa).
NodeRec *DrawInteriorBranch(const ChainTree *tree, int *seed) {
    if (tree->interiorCount < 2)
        return nullptr;
    for (;;) {
        NodeRec *v = tree->interiorPostorder[PickIndex(tree->interiorCount, seed)];
        if (v->ancestor->ancestor != nullptr)
            return v;
    }
}

NodeRec *SiblingOf(const NodeRec *p) { return p->ancestor->left == p ? p->ancestor->right : p->ancestor->left; }

// newChild takes oldChild's slot under parent.
void ReplaceChild(NodeRec *parent, const NodeRec *oldChild, NodeRec *newChild) {
    if (parent->left == oldChild)
        parent->left = newChild;
    else
        parent->right = newChild;
    newChild->ancestor = parent;
}

// The conditional likelihoods of p and of every node above it but the
// bottom tip.
void MarkUpward(NodeRec *p) {
    for (; p != nullptr && p->ancestor != nullptr; p = p->ancestor)
        p->condLikeStale = 1;
}

// The interchange of one of v's children (the right one when takeRight)
// with v's sibling.
void Interchange(NodeRec *v, int takeRight) {
    NodeRec *w = v->ancestor;
    NodeRec *s = SiblingOf(v);
    NodeRec *c = takeRight != 0 ? v->right : v->left;
    ReplaceChild(w, s, c);
    ReplaceChild(v, c, s);
}

int Rejected(double *lnPriorRatio, double *lnProposalRatio) {
    *lnPriorRatio = REJECTED;
    *lnProposalRatio = 0.0;
    return 0;
}

// Both ends of a branch are interior, so a walk of the extending TBR that
// reaches it may stop there (probability 1 - p) or go on.
int IsInteriorBranch(const NodeRec *lower, const NodeRec *upper) {
    return lower->left != nullptr && upper->ancestor != nullptr ? 1 : 0;
}

} // namespace

int ProposeLocal(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                 double *tuning) {
    ChainTree *tree = CurrentTree(param, chain);
    const BrlenPrior prior = TopologyBrlenPrior(param);

    NodeRec *v = DrawInteriorBranch(tree, seed);
    if (v == nullptr)
        return 0;
    NodeRec *w = v->ancestor;
    NodeRec *r = DrawUniform(seed) >= 0.5 ? v->right : v->left;
    // up: the path leaves w through its own branch; otherwise through v's
    // sibling, whose branch is then the third.
    const int up = DrawUniform(seed) >= 0.5 ? 1 : 0;
    NodeRec *q = up == 1 ? w->ancestor : SiblingOf(v);
    NodeRec *third = up == 1 ? w : q;
    const QrlFlt x = r->brlen, y = v->brlen, z = third->brlen;

    const QrlFlt m = DrawMultiplier(tuning[0], seed);
    const QrlFlt k = m * (x + y + z);
    // Positions on the path measured from q: w at f, v at e.
    QrlFlt e = 0.0, f = 0.0;
    if (DrawUniform(seed) >= 0.5) {
        f = m * z;
        e = DrawUniform(seed) * k;
    } else {
        e = m * (y + z);
        f = DrawUniform(seed) * k;
    }
    const int swap = f > e ? 1 : 0;
    // The lengths of r, of the branch between v and w, and of the branch that
    // ends at q; in that order along the path from r.
    const QrlFlt lengths[3] = {k - (swap == 1 ? f : e), swap == 1 ? f - e : e - f, swap == 1 ? e : f};
    for (QrlFlt length : lengths)
        if (!prior.Holds(length))
            return Rejected(lnPriorRatio, lnProposalRatio);

    // Three lengths scaled and one point redrawn: the multiplier's density
    // gives m^2 and the map its Jacobian m.
    *lnProposalRatio = 3.0 * std::log(m);
    *lnPriorRatio = prior.LnRatio(x + y + z, k);

    NodeRec *middle = v; // the node whose branch joins v and w
    NodeRec *qEnd = third;
    if (swap == 1) {
        if (up == 0) {
            // q below v, v below w, r beside v under w.
            ReplaceChild(w, v, r);
            ReplaceChild(v, r, q);
            ReplaceChild(w, q, v);
            middle = v;
            qEnd = q;
        } else {
            // v takes w's place under q, w below v, r under w in v's place.
            ReplaceChild(q, w, v);
            ReplaceChild(w, v, r);
            ReplaceChild(v, r, w);
            middle = w;
            qEnd = v;
        }
    }
    r->brlen = lengths[0];
    middle->brlen = lengths[1];
    qEnd->brlen = lengths[2];
    r->transProbStale = middle->transProbStale = qEnd->transProbStale = 1;
    v->condLikeStale = w->condLikeStale = 1;
    MarkUpward(up == 0 ? w->ancestor : q);
    if (swap == 1)
        FillPostorderArrays(tree);
    return 0;
}

int ProposeExtendingTBR(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning) {
    ChainTree *tree = CurrentTree(param, chain);
    const BrlenPrior prior = TopologyBrlenPrior(param);
    const double p = tuning[0];

    // The central branch joins a (the root of the moved subtree) and b.
    NodeRec *a = DrawInteriorBranch(tree, seed);
    if (a == nullptr)
        return 0;
    NodeRec *b = a->ancestor;
    const int eIsLeft = DrawUniform(seed) >= 0.5 ? 1 : 0;
    NodeRec *e = eIsLeft == 1 ? a->left : a->right;
    NodeRec *f = eIsLeft == 1 ? a->right : a->left;

    // f's branch travels with a through the subtree; a's own branch stays.
    const QrlFlt mf = DrawMultiplier(tuning[1], seed);
    const QrlFlt ma = DrawMultiplier(tuning[1], seed);
    const QrlFlt z = mf * f->brlen;
    const QrlFlt aLength = ma * a->brlen;
    if (!prior.Holds(z) || !prior.Holds(aLength))
        return Rejected(lnPriorRatio, lnProposalRatio);
    *lnProposalRatio = std::log(mf) + std::log(ma);
    *lnPriorRatio = prior.LnRatio(f->brlen + a->brlen, z + aLength);

    // Free b: a's sibling s takes its place. Walking down from s, s's branch
    // is the one that b's carries to the far end, so the two change lengths.
    NodeRec *s = SiblingOf(a);
    NodeRec *bAnc = b->ancestor;
    const int aIsLeftOfB = b->left == a ? 1 : 0;
    int goingUp = DrawUniform(seed) >= 0.5 ? 1 : 0;
    const int startedUp = goingUp;
    ReplaceChild(bAnc, b, s);
    if (goingUp == 0) {
        std::swap(s->brlen, b->brlen);
        s->transProbStale = 1;
    }
    b->transProbStale = 1;
    // Free a: e and f joined, each the other's ancestor.
    e->ancestor = f;
    f->ancestor = e;

    // The walks stop at a branch with probability 1 - p where it has interior
    // nodes at both ends; count the reverse walk's stops at the old branches
    // against the forward walk's at the new ones.
    int stopBalance = IsInteriorBranch(s, bAnc) + (e->left != nullptr && f->left != nullptr ? 1 : 0);

    // The upper end: the open branch (lower, upper), walked through its far
    // node, upper when going up.
    NodeRec *lower = s, *upper = bAnc;
    int upperSteps = 0;
    while (DrawUniform(seed) < p) {
        if (goingUp == 0) {
            if (lower->left == nullptr)
                break;
            upper = lower;
            lower = DrawUniform(seed) < 0.5 ? lower->left : lower->right;
        } else {
            if (upper->ancestor == nullptr)
                break;
            if (DrawUniform(seed) >= 0.5) {
                // upper no longer holds the moved subtree below it.
                upper->condLikeStale = 1;
                lower = upper;
                upper = upper->ancestor;
            } else {
                lower = upper->left == lower ? upper->right : upper->left;
                goingUp = 0;
            }
        }
        upperSteps++;
    }
    stopBalance -= IsInteriorBranch(lower, upper);

    // The lower end: the branch (nearEnd, farEnd), walked through farEnd by
    // rerooting it: one of its children becomes its ancestor, and it takes
    // that child's branch length.
    NodeRec *nearEnd = e, *farEnd = f;
    int lowerSteps = 0;
    while (DrawUniform(seed) < p) {
        if (farEnd->left == nullptr)
            break;
        NodeRec *next = DrawUniform(seed) < 0.5 ? farEnd->left : farEnd->right;
        if (farEnd->left == next)
            farEnd->left = nearEnd;
        else
            farEnd->right = nearEnd;
        nearEnd->ancestor = farEnd;
        farEnd->ancestor = next;
        farEnd->brlen = next->brlen;
        farEnd->condLikeStale = farEnd->transProbStale = 1;
        nearEnd = farEnd;
        farEnd = next;
        lowerSteps++;
    }
    stopBalance -= nearEnd->left != nullptr && farEnd->left != nullptr ? 1 : 0;

    if (stopBalance != 0) {
        // p = 1 never stops at an interior branch: no reverse walk could
        // return to the old one.
        if (p >= 1.0)
            *lnProposalRatio = REJECTED;
        else
            *lnProposalRatio += stopBalance * std::log(1.0 - p);
    }

    // Reattach a, with the two ends in e's and f's slots. The travelling
    // length z lies on the far side where the end never moved and on the
    // near side after a walk, which is what the reverse walk undoes.
    a->left = eIsLeft == 1 ? nearEnd : farEnd;
    a->right = eIsLeft == 1 ? farEnd : nearEnd;
    nearEnd->ancestor = farEnd->ancestor = a;
    NodeRec *zEnd = lowerSteps == 0 ? farEnd : nearEnd;
    zEnd->brlen = z;
    zEnd->transProbStale = 1;
    a->brlen = aLength;
    a->transProbStale = 1;

    // Reinsert b on the upper branch, a in its old slot.
    ReplaceChild(upper, lower, b);
    b->left = aIsLeftOfB == 1 ? a : lower;
    b->right = aIsLeftOfB == 1 ? lower : a;
    lower->ancestor = b;
    if (upperSteps == 0 && startedUp == 0) {
        std::swap(s->brlen, b->brlen);
    } else if (upperSteps > 0 && goingUp == 1) {
        std::swap(b->brlen, lower->brlen);
        lower->transProbStale = 1;
    }
    MarkUpward(a);
    if (upperSteps > 0 || lowerSteps > 0)
        FillPostorderArrays(tree);
    return 0;
}

int ProposeNNIBrlens(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                     double *tuning) {
    NodeRec *first = DrawInteriorBranch(CurrentTree(param, chain), seed);
    if (first == nullptr)
        return 0;
    const int takeRight = DrawUniform(seed) >= 0.5 ? 1 : 0;
    const int position = first->memoryPos;

    // Every multiplier is drawn and checked before any tree changes, so a
    // rejection leaves all of them as they were.
    constexpr int NUM_NNI_BRANCHES = 5;
    // A topology has at most one branch-length parameter per division.
    const int count = param->subParamCount < MAX_DIVISIONS ? param->subParamCount : MAX_DIVISIONS;
    QrlFlt factors[MAX_DIVISIONS][NUM_NNI_BRANCHES];
    double lnPrior = 0.0, lnProposal = 0.0;
    for (int i = 0; i < count; i++) {
        const ParamRecord *brlens = param->subParamList[i];
        const BrlenPrior prior = BrlenPriorOf(brlens);
        if (prior.parsimony == 1)
            continue;
        NodeRec *v = &CurrentTree(brlens, chain)->nodeArray[position];
        NodeRec *branch[NUM_NNI_BRANCHES] = {v->left, v->right, v, v->ancestor, SiblingOf(v)};
        QrlFlt oldSum = 0.0, newSum = 0.0;
        for (int j = 0; j < NUM_NNI_BRANCHES; j++) {
            factors[i][j] = DrawMultiplier(tuning[0], seed);
            const QrlFlt length = factors[i][j] * branch[j]->brlen;
            if (!prior.Holds(length))
                return Rejected(lnPriorRatio, lnProposalRatio);
            oldSum += branch[j]->brlen;
            newSum += length;
            lnProposal += std::log(factors[i][j]);
        }
        lnPrior += prior.LnRatio(oldSum, newSum);
    }
    *lnPriorRatio = lnPrior;
    *lnProposalRatio = lnProposal;

    for (int i = 0; i < count; i++) {
        const ParamRecord *brlens = param->subParamList[i];
        ChainTree *tree = CurrentTree(brlens, chain);
        NodeRec *v = &tree->nodeArray[position];
        NodeRec *branch[NUM_NNI_BRANCHES] = {v->left, v->right, v, v->ancestor, SiblingOf(v)};
        const int multiplied = BrlenPriorOf(brlens).parsimony == 0 ? 1 : 0;
        for (int j = 0; j < NUM_NNI_BRANCHES; j++) {
            if (multiplied == 1)
                branch[j]->brlen *= factors[i][j];
            branch[j]->transProbStale = 1;
        }
        Interchange(v, takeRight);
        MarkUpward(v);
        FillPostorderArrays(tree);
    }
    return 0;
}

int ProposeParsimonyNNI(ParamRecord *param, int chain, int *seed, double *lnPriorRatio, double *lnProposalRatio,
                        double *tuning) {
    (void)lnPriorRatio;
    (void)lnProposalRatio;
    (void)tuning;
    NodeRec *first = DrawInteriorBranch(CurrentTree(param, chain), seed);
    if (first == nullptr)
        return 0;
    // The left child moves for a draw of at least one half.
    const int takeRight = DrawUniform(seed) >= 0.5 ? 0 : 1;
    // Every tree of the topology keeps the one topology.
    for (int i = 0; i < param->subParamCount; i++) {
        ChainTree *tree = CurrentTree(param->subParamList[i], chain);
        NodeRec *v = &tree->nodeArray[first->memoryPos];
        Interchange(v, takeRight);
        MarkUpward(v);
        FillPostorderArrays(tree);
    }
    return 0;
}

void RegisterTopologyProposals(ProposeFn *byKind) {
    byKind[MOVE_LOCAL] = ProposeLocal;
    byKind[MOVE_EXTENDING_TBR] = ProposeExtendingTBR;
    byKind[MOVE_PARSIMONY_NNI] = ProposeParsimonyNNI;
    byKind[MOVE_NNI_BRLENS] = ProposeNNIBrlens;
}
