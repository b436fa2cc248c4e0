/*
 * Turns the partition table, sorted by count, into one consensus tree, draws it as text and writes
 * it in Newick form. Building starts from a star, a root with every tip directly below it, and
 * accepts compatible clades greedily in table order, moving children under new nodes. The order of
 * calls is allocate, reset, orient, insert, draw, free, and BuildConsensusTree runs through all of
 * it. The nodes, the root and the taxon sets are shared state, and the drawings reuse fields of
 * the same records, so inserting must be finished before drawing starts.
 */
#include "summary/consensus_tree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/name_lists.h"
#include "interpreter/output.h"
#include "summary/partition_tables.h"
#include "summary/sample_tree.h"
#include "summary/summary_outputs.h"
#include "summary/summary_settings.h"
#include "summary/trees_block.h"

ConNode *conNodes = nullptr;
ConNode *conRoot = nullptr;
int *outgroupPartition = nullptr;

namespace {

const HeapArray conNodesArray = HEAP_ARRAY(conNodes, ALLOC_CON_NODES);
const HeapArray outgroupArray = HEAP_ARRAY(outgroupPartition, ALLOC_OUTGROUP_PARTITION);

// Rank of the outgroup among the taxa found, not among all taxa: with outgroup taxon 3 and taxon 1
// left out it is 2. It stays 0, making the first taxon found the outgroup, when the chosen one is
// out of range or was left out.
int outgroupPosition = 0;

int *MaskSet() { return outgroupPartition + 2 * static_cast<size_t>(taxonBitsWords); }

// Counts the set bits of whole words, so a stray bit beyond the last taxon would make a clade look
// larger than it is.
int CountTaxa(const int *bits) {
    int k = 0;
    for (int i = 0; i < taxonBitsWords; i++)
        k += __builtin_popcount(static_cast<unsigned>(bits[i]));
    return k;
}

int DrawingFailure() {
    PrintMessage("%s   Could not allocate the scratch space of a tree drawing\n", messageIndent);
    return 1;
}

int IsFirstChild(const ConNode *p) { return p->anc != nullptr && p->anc->left == p; }
int IsLastChild(const ConNode *p) { return p->anc != nullptr && p->sib == nullptr; }

ConNode *LastChild(ConNode *p) {
    ConNode *c = p->left;
    while (c != nullptr && c->sib != nullptr)
        c = c->sib;
    return c;
}

// Children come before their parent and the root comes last. Both drawings depend on this: a
// forward walk finds a node's children already placed, and the phylogram's backward walk finds its
// parent already measured.
void CollectPostOrder(ConNode *node, std::vector<ConNode *> *list) {
    for (ConNode *c = node->left; c != nullptr; c = c->sib)
        CollectPostOrder(c, list);
    list->push_back(node);
}

int DrawnLabelLength(const ConNode *p) {
    int length = static_cast<int>(std::strlen(p->label));
    return length > DRAWN_LABEL_LIMIT ? DRAWN_LABEL_LIMIT : length;
}

// Writes text into the line from column start on; what would fall outside
// the line is dropped.
void PutText(std::string *line, int start, const char *text, int length) {
    for (int i = 0; i < length; i++) {
        int column = start + i;
        if (column >= 0 && column < static_cast<int>(line->size()))
            (*line)[column] = text[i];
    }
}

void PutChar(std::string *line, int column, char c) {
    if (column >= 0 && column < static_cast<int>(line->size()))
        (*line)[column] = c;
}

void PutDashes(std::string *line, int from, int to) {
    for (int column = from; column <= to; column++)
        PutChar(line, column, '-');
}

void WriteLine(FILE *file, const std::string &line) {
    std::fprintf(file, "%s   %s\n", messageIndent, line.c_str());
}

// A node without a parent ends at its closing bracket, and tips get a length but no support.
// Support turns from a percentage into a fraction: a clade with support 87 and length 0.05 ends in
// "0.87:0.050000" when both are wanted.
void AppendNewick(const ConNode *node, int withSupport, int withLengths, std::string *text) {
    char number[64];
    if (node->left == nullptr) {
        *text += node->label;
        if (withLengths) {
            std::snprintf(number, sizeof(number), ":%lf", node->length);
            *text += number;
        }
        return;
    }
    *text += '(';
    for (const ConNode *c = node->left; c != nullptr; c = c->sib) {
        if (c != node->left)
            *text += ',';
        AppendNewick(c, withSupport, withLengths, text);
    }
    *text += ')';
    if (node->anc == nullptr)
        return;
    if (withLengths && withSupport)
        std::snprintf(number, sizeof(number), "%1.2lf:%lf", node->support * 0.01, node->length);
    else if (withLengths)
        std::snprintf(number, sizeof(number), ":%lf", node->length);
    else if (withSupport)
        std::snprintf(number, sizeof(number), "%1.2lf", node->support * 0.01);
    else
        number[0] = '\0';
    *text += number;
}

// The drawings to the screen and, while logging, to the log file.
void DrawOnScreenAndLog(int withSupport, int phylogram, int numNodes) {
    for (int pass = 0; pass < 2; pass++) {
        FILE *file = pass == 0 ? stdout : logFile;
        if (pass == 1 && (logEnabled != 1 || logFile == nullptr))
            break;
        if (phylogram)
            DrawConsensusPhylogram(file, numNodes, conRoot, DRAWING_WIDTH);
        else
            DrawConsensusCladogram(file, numNodes, conRoot, DRAWING_WIDTH, withSupport);
        std::fflush(file);
    }
}

// With branch lengths the same tree is written twice under one name, first with support and
// lengths, then with lengths alone; without them only the support version appears. Needs conRoot,
// so it must run before the nodes are freed.
void WriteConFile() {
    const int withLengths = sumtBrlensDef == 1;
    const char *name = std::strcmp(sumtSettings.contype, "Halfcompat") == 0 ? "con_50_majrule" : "con_all_compat";
    std::string text = "begin trees;\n";
    text += "   [Note: This tree contains information on the topology, \n";
    text += "          branch lengths (if present), and the probability\n";
    text += "          of the partition indicated by the branch.]\n";
    text += std::string("   tree ") + name + " = ";
    AppendNewick(conRoot, 1, withLengths, &text);
    text += ";\n";
    if (withLengths) {
        text += "\n";
        text += "   [Note: This tree contains information only on the topology\n";
        text += "          and branch lengths (mean of the posterior probability density).]\n";
        text += std::string("   tree ") + name + " = ";
        AppendNewick(conRoot, 0, withLengths, &text);
        text += ";\n";
    }
    text += "end;\n";
    std::fwrite(text.data(), 1, text.size(), conFile);
    std::fflush(conFile);
}

} // namespace

// The taxa found and taxonBitsWords must be settled first, as they size both arrays. Two records
// per taxon are enough: 5 taxa need 5 tips and at most 4 interior nodes including the root, 9 of
// the 10 records.
int AllocConsensusNodes() {
    const int n = numTaxaFound;
    outgroupPosition = 0;
    if (outgroupTaxon >= 0 && outgroupTaxon < ntax && taxaFound[outgroupTaxon] == 1)
        for (int t = 0; t < outgroupTaxon; t++)
            if (taxaFound[t] == 1)
                outgroupPosition++;
    if (allocFlags[ALLOC_CON_NODES] == 1) {
        PrintMessage("%s   conNodes is already allocated\n", messageIndent);
        return 1;
    }
    conNodes = static_cast<ConNode *>(std::calloc(2 * static_cast<size_t>(n), sizeof(ConNode)));
    if (conNodes == nullptr) {
        PrintMessage("%s   Could not allocate conNodes\n", messageIndent);
        return 1;
    }
    allocFlags[ALLOC_CON_NODES] = 1;
    if (allocFlags[ALLOC_OUTGROUP_PARTITION] == 1) {
        PrintMessage("%s   outgroupPartition is already allocated\n", messageIndent);
        FreeConsensusNodes();
        return 1;
    }
    outgroupPartition = static_cast<int *>(std::calloc(3 * static_cast<size_t>(taxonBitsWords), sizeof(int)));
    if (outgroupPartition == nullptr) {
        PrintMessage("%s   Could not allocate outgroupPartition\n", messageIndent);
        FreeConsensusNodes();
        return 1;
    }
    allocFlags[ALLOC_OUTGROUP_PARTITION] = 1;
    int *outgroup = outgroupPartition;
    int *ingroup = outgroupPartition + taxonBitsWords;
    int *mask = MaskSet();
    for (int k = 0; k < n; k++) {
        SetTaxonBit(k, mask);
        if (k == outgroupPosition)
            SetTaxonBit(k, outgroup);
        else
            SetTaxonBit(k, ingroup);
    }
    return 0;
}

// conRoot points into conNodes and must not outlive it. The bit sets of inserted clades belong to
// the caller and are left alone.
void FreeConsensusNodes() {
    const HeapArray arrays[] = {conNodesArray, outgroupArray};
    FreeHeapArrays(arrays);
    conRoot = nullptr;
}

// Clears all records first, so one allocation can serve several trees in turn. Tips are numbered
// without gaps: if taxon 2 was left out, taxon 3 becomes tip 2.
int ResetConsensusNodes(int *nextFree, int *lastUsable) {
    const int n = numTaxaFound;
    std::memset(conNodes, 0, 2 * static_cast<size_t>(n) * sizeof(ConNode));
    // InsertClade uses a tip's index as its bit position, because tips carry no partition of their
    // own.
    for (int k = 0; k < 2 * n; k++)
        conNodes[k].index = k;
    int k = 0;
    for (int t = 0; t < ntax; t++) {
        if (taxaFound[t] != 1)
            continue;
        char name[NAME_COPY_SIZE];
        if (CopyNthName(taxaNames, name, t + 1) != 0) {
            PrintMessage("%s   Error getting taxon names \n", messageIndent);
            return 1;
        }
        std::snprintf(conNodes[k].label, CON_LABEL_SIZE, "%s", name);
        k++;
    }
    conRoot = &conNodes[n];
    conRoot->x = n;
    conRoot->partition = MaskSet();
    ConNode *last = nullptr;
    // The first pass links only the outgroup, the second all other tips in order: 5 taxa with
    // outgroup 2 give the children 2, 0, 1, 3, 4.
    for (int pass = 0; pass < 2; pass++)
        for (int t = 0; t < n; t++) {
            if ((pass == 0) != (t == outgroupPosition))
                continue;
            ConNode *tip = &conNodes[t];
            tip->anc = conRoot;
            tip->x = 1;
            if (last == nullptr)
                conRoot->left = tip;
            else
                last->sib = tip;
            last = tip;
        }
    *nextFree = n + 1;
    *lastUsable = isSumtTreeRooted == 1 ? 2 * n - 2 : 2 * n - 3;
    // Record n is the root, so interior records start at n + 1. For 5 taxa a fully resolved rooted
    // tree ends at record 8, an unrooted one at 7, since it has one interior node fewer.
    return 0;
}

// An unrooted split can be stored from either side, and this picks the side without the outgroup:
// of 5 taxa with outgroup 0, {0, 1} becomes {2, 3, 4} and 3 is returned. The outgroup alone is
// kept, so that it still counts as a tip.
int OrientPartition(int *bits) {
    int k = CountTaxa(bits);
    if (isSumtTreeRooted == 0 && k > 1 && TestTaxonBit(outgroupPosition, bits)) {
        ComplementBits(bits, taxonBitsWords, MaskSet());
        k = CountTaxa(bits);
    }
    return k;
}

// All tests come before the first write, so a refused clade leaves the tree unchanged and record
// next free for another try. The node keeps the pointer bits, not a copy, so the set must stay
// allocated and unchanged while the tree is in use. Example: in a star of tips 0 to 4, clade {1,
// 2} as record 6 leaves the root with 0, 3, 4, 6 and gives 6 the children 1, 2.
int InsertClade(int *bits, int k, int next) {
    const int words = taxonBitsWords;
    int first = FirstTaxonInPartition(bits, words);
    if (first >= numTaxaFound)
        return 2;
    ConNode *node = &conNodes[first];
    // Climbs from the clade's first tip to the smallest clade around it with more than k taxa, the
    // only possible parent. This relies on x still holding clade sizes. The root ends the climb
    // whatever k is.
    while (node->anc != nullptr && node->x <= k)
        node = node->anc;
    // Both sets hold the first tip and so cannot be disjoint; passing means that the new clade
    // lies wholly inside node. The root holds every taxon and needs no test.
    if (node != conRoot && IsDisjointOrSubset(bits, node->partition, words) == 0)
        return 1;
    for (ConNode *c = node->left; c != nullptr; c = c->sib) {
        // A single tip cannot lie partly inside the clade, and its partition is null. Larger
        // children must be wholly inside or wholly outside: once {2, 3} is placed, {1, 2} is
        // refused.
        if (c->x <= 1)
            continue;
        if (IsDisjointOrSubset(c->partition, bits, words) == 0)
            return 1;
        // A clade equal to one already placed would leave a node of one child.
        if (c->x == k && IsBitSubset(c->partition, bits, words) == 1)
            return 2;
    }
    ConNode *q = &conNodes[next];
    q->x = k;
    q->partition = bits;
    ConNode *keptLast = nullptr;
    ConNode *movedLast = nullptr;
    ConNode *c = node->left;
    node->left = nullptr;
    // Splits the children into those moved below q and those kept, preserving the order in each
    // list. The sibling link is saved and then cleared, since whichever child ends a list must
    // have no sibling.
    while (c != nullptr) {
        ConNode *following = c->sib;
        c->sib = nullptr;
        int inside = c->x > 1 ? IsBitSubset(c->partition, bits, words) : TestTaxonBit(c->index, bits);
        if (inside) {
            c->anc = q;
            if (movedLast == nullptr)
                q->left = c;
            else
                movedLast->sib = c;
            movedLast = c;
        } else {
            if (keptLast == nullptr)
                node->left = c;
            else
                keptLast->sib = c;
            keptLast = c;
        }
        c = following;
    }
    q->anc = node;
    // The new node goes behind the kept children, so an outgroup that was not moved remains the
    // first child.
    if (keptLast == nullptr)
        node->left = q;
    else
        keptLast->sib = q;
    return 0;
}

void ConsensusDownPass(ConNode **list, ConNode *node, int *n) {
    for (ConNode *c = node->left; c != nullptr; c = c->sib)
        ConsensusDownPass(list, c, n);
    list[(*n)++] = node;
}

// Overwrites x, y and depth of every node, so the clade sizes InsertClade needs are gone
// afterwards.
int DrawConsensusPhylogram(FILE *file, int numNodes, ConNode *root, int width) {
    std::vector<ConNode *> list;
    std::string line;
    std::vector<int> bars;
    try {
        list.reserve(static_cast<size_t>(numNodes));
        CollectPostOrder(root, &list);
        line.assign(static_cast<size_t>(width), ' ');
        bars.assign(static_cast<size_t>(width), 0);
    } catch (const std::exception &) {
        return DrawingFailure();
    }
    const int count = static_cast<int>(list.size());
    root->depth = 0.0;
    // The root is the last entry and has depth 0 already; going backwards from the one before it,
    // each parent's depth is known before its children's.
    for (int i = count - 2; i >= 0; i--)
        list[i]->depth = list[i]->anc->depth + list[i]->length;
    double scale = 0.0;
    for (ConNode *p : list) {
        if (p->left != nullptr)
            continue;
        // scale is the depth one column stands for, the largest value that a tip asks for, so that
        // every label fits behind its branch. At width 80 a label of 8 characters leaves 70
        // columns; if its depth of 0.35 decides, a column is worth 0.005 and a node at depth 0.1
        // stands in column 20.
        int room = width - DrawnLabelLength(p) - 2;
        if (room > 0 && p->depth / room > scale)
            scale = p->depth / room;
    }
    // With every depth 0 the tree has no scale: it stands in column 0.
    for (ConNode *p : list)
        p->x = scale > 0.0 ? static_cast<int>(p->depth / scale + 0.5) : 0;
    int nextLine = 0;
    for (ConNode *p : list) {
        if (p->left == nullptr) {
            p->y = nextLine;
            nextLine += 2;
        } else {
            p->y = static_cast<int>((p->left->y + LastChild(p)->y) * 0.5 + 0.5);
        }
    }
    for (int r = 0; r < nextLine; r++) {
        line.assign(static_cast<size_t>(width), ' ');
        for (ConNode *p : list) {
            if (p->y != r)
                continue;
            if (p->anc == nullptr) {
                PutChar(&line, p->x, '+');
                continue;
            }
            int a = p->anc->x;
            PutDashes(&line, a + 1, p->x);
            // bars[a] counts the vertical lines open in column a: a first child opens one and a
            // last child closes it. A count is needed because short branches can put several
            // parents in one column; a '|' instead of a slash keeps the other lines unbroken
            // there.
            if (a >= 0 && a < width) {
                if (IsFirstChild(p)) {
                    PutChar(&line, a, bars[a] > 0 ? '|' : '/');
                    bars[a]++;
                } else if (IsLastChild(p)) {
                    PutChar(&line, a, bars[a] != 1 ? '|' : '\\');
                    bars[a]--;
                }
            }
            if (p->left != nullptr)
                PutChar(&line, p->x, p->x == a ? '|' : '+');
            else
                PutText(&line, p->x + 2, p->label, DrawnLabelLength(p));
        }
        // Runs after the line's nodes are drawn, so the vertical lines fill only columns that are
        // still blank.
        for (int column = 0; column < width; column++)
            if (line[column] == ' ' && bars[column] > 0)
                line[column] = '|';
        WriteLine(file, line);
    }
    return 0;
}

// A tree with too many levels for the width is drawn in pages, subclades first and the root part
// last. A subclade's root is drawn again on a later page as a tip showing its number. Overwrites
// x, y and mark, and the index of interior nodes.
int DrawConsensusCladogram(FILE *file, int numNodes, ConNode *root, int width, int showSupport) {
    std::vector<ConNode *> list;
    std::vector<ConNode *> page;
    std::vector<std::pair<ConNode *, ConNode *>> walk;
    std::string line;
    std::vector<int> bars;
    try {
        list.reserve(static_cast<size_t>(numNodes));
        page.reserve(static_cast<size_t>(numNodes));
        walk.reserve(static_cast<size_t>(numNodes));
        CollectPostOrder(root, &list);
        line.assign(static_cast<size_t>(width), ' ');
        bars.assign(static_cast<size_t>(width), 0);
    } catch (const std::exception &) {
        return DrawingFailure();
    }
    const int count = static_cast<int>(list.size());
    int tips = 0;
    int longest = 0;
    for (ConNode *p : list)
        if (p->left == nullptr) {
            tips++;
            if (DrawnLabelLength(p) > longest)
                longest = DrawnLabelLength(p);
        }
    // Interior nodes are numbered on from the tips, in post-order, so the numbers shown do not
    // match the record positions.
    int number = tips;
    for (ConNode *p : list)
        if (p->left != nullptr)
            p->index = number++;
    // The label column must also hold a collapsed node's number in brackets: 10 nodes give a width
    // of 4, enough for "(10)".
    int labelWidth = static_cast<int>(std::log10(static_cast<double>(numNodes)) + 3);
    if (longest > labelWidth)
        labelWidth = longest;
    const int labelColumn = width - labelWidth - 1;
    // Allows about five columns per level, so that a support value fits between two joints. A
    // longest label of 10 characters at width 80 gives label column 69 and 13 levels.
    int levels = labelColumn / 5;
    if (levels < 1)
        levels = 1;
    for (ConNode *p : list)
        p->mark = 0;
    int remaining = count;
    int subcladeShown = 0;
    // Every page finishes at least one node, so this bound is never reached.
    for (int pages = 0; remaining > 0 && pages <= count; pages++) {
        ConNode *top = root;
        for (ConNode *p : list) {
            if (p->mark != 0)
                continue;
            // x is for now the height above the page's tips. A node whose children are already
            // drawn counts as a tip of height 0, which is how finished subclades shrink and the
            // rest comes to fit.
            if (p->left == nullptr || p->left->mark != 0) {
                p->x = 0;
            } else {
                int highest = 0;
                for (ConNode *c = p->left; c != nullptr; c = c->sib)
                    if (c->x > highest)
                        highest = c->x;
                p->x = highest + 1;
            }
            if (p->x >= levels) {
                top = p;
                break;
            }
        }
        ConNode *pageRoot = top;
        if (top->anc != nullptr) {
            // A page root of height 0 would show nothing and be left undone.
            for (ConNode *c = top->left; c != nullptr; c = c->sib)
                if (c->mark == 0 && c->x >= 1 && c->x == pageRoot->x - 1)
                    pageRoot = c;
            std::fprintf(file, "%s   Subclade rooted at node %d:\n\n", messageIndent, pageRoot->index);
            subcladeShown = 1;
        } else if (subcladeShown == 1) {
            std::fprintf(file, "%s   Root part of tree:\n\n", messageIndent);
        }
        const int isSubclade = pageRoot->anc != nullptr;
        page.clear();
        // The page: the page root and every node below it not drawn yet.
        walk.assign(1, {pageRoot, pageRoot->left});
        // An explicit stack holds each node with its next child to visit. A node is put on the
        // page once its children are through, so the page is in post-order too and the line
        // numbers below can be derived from the children.
        while (!walk.empty()) {
            auto &[node, child] = walk.back();
            if (child == nullptr || child->mark != 0) {
                // A drawn first child: the node is a collapsed subclade.
                page.push_back(node);
                walk.pop_back();
                continue;
            }
            // The pair is advanced before the push, because push_back may move the stack's
            // elements and leave the references node and child dangling.
            ConNode *next = child;
            child = child->sib;
            walk.push_back({next, next->left});
        }
        // Heights become columns, tips at the right and the root in column 0. With label column 69
        // and height 3, heights 0, 1 and 3 give columns 68, 45 and 0. A subclade gets one level
        // more, which leaves room for the stub on its left.
        const double height = pageRoot->x + (isSubclade ? 1 : 0);
        for (ConNode *p : page) {
            p->mark = 1;
            p->x = static_cast<int>((labelColumn - 0.5) - p->x / height * (labelColumn - 1));
        }
        int nextLine = 0;
        for (ConNode *p : page) {
            // Mark 1 means that the children are on this page and have lines already; tips and
            // collapsed nodes take a fresh line instead.
            if (p->left != nullptr && p->left->mark == 1) {
                p->y = static_cast<int>((p->left->y + LastChild(p)->y) * 0.5 + 0.5);
            } else {
                p->y = nextLine;
                nextLine += 2;
            }
        }
        std::fill(bars.begin(), bars.end(), 0);
        char text[32];
        for (int r = 0; r < nextLine; r++) {
            line.assign(static_cast<size_t>(width), ' ');
            for (ConNode *p : page) {
                if (p->y != r)
                    continue;
                const int collapsed = p->left != nullptr && p->left->mark == 2;
                if (p->left == nullptr) {
                    PutText(&line, labelColumn + 1, p->label, DrawnLabelLength(p));
                } else if (collapsed) {
                    int length = std::snprintf(text, sizeof(text), "(%d)", p->index);
                    PutText(&line, labelColumn + 1, text, length);
                }
                int supportLength = std::snprintf(text, sizeof(text), "%d", static_cast<int>(p->support + 0.5));
                if (p != pageRoot) {
                    int a = p->anc->x;
                    PutDashes(&line, a + 1, p->x);
                    if (a >= 0 && a < width) {
                        if (IsFirstChild(p)) {
                            PutChar(&line, a, '/');
                            bars[a]++;
                        } else if (IsLastChild(p)) {
                            PutChar(&line, a, '\\');
                            bars[a]--;
                        }
                    }
                    if (p->left != nullptr && !collapsed) {
                        PutChar(&line, p->x, '+');
                        // Centres the number on the branch: between columns 0 and 45, "87" starts
                        // in column 22.
                        if (showSupport == 1)
                            PutText(&line, static_cast<int>((p->x - a - supportLength - 1) * 0.5 + a + 1.5), text,
                                    supportLength);
                    }
                } else if (isSubclade) {
                    PutDashes(&line, 0, p->x - 1);
                    PutChar(&line, p->x, '+');
                    if (showSupport == 1)
                        PutText(&line, static_cast<int>((p->x - supportLength - 1) * 0.5 + 1.5), text,
                                supportLength);
                } else {
                    PutChar(&line, p->x, '+');
                }
            }
            for (int column = 0; column < labelColumn && column < width; column++)
                if (line[column] == ' ' && bars[column] > 0)
                    line[column] = '|';
            WriteLine(file, line);
        }
        // A subclade's root is not counted as done and returns to mark 0, since a later page must
        // show it as a collapsed node. Everything else on the page gets mark 2 and is not drawn
        // again.
        remaining -= static_cast<int>(page.size()) - isSubclade;
        for (ConNode *p : page)
            p->mark = p == pageRoot && isSubclade ? 0 : 2;
    }
    return 0;
}

void WriteConsensusNewick(ConNode *node, FILE *file, int withSupport) {
    std::string text;
    AppendNewick(node, withSupport, sumtBrlensDef == 1, &text);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

int RefuseTooFewTaxaForConsensus() {
    if (numTaxaFound >= 4)
        return 0;
    PrintMessage("%s   Too few taxa included to show consensus trees\n", messageIndent);
    return 1;
}

// Greedy: a clade that conflicts with one placed earlier is dropped, so the result depends on the
// table being sorted by falling count. The partitions it reads may be complemented in place on the
// way.
int BuildConsensusTree() {
    if (RefuseTooFewTaxaForConsensus() == 1)
        return 1;
    if (AllocConsensusNodes() == 1)
        return 1;
    int next = 0;
    int lastUsable = 0;
    if (ResetConsensusNodes(&next, &lastUsable) == 1) {
        FreeConsensusNodes();
        return 1;
    }
    const int n = numTaxaFound;
    const int halfCompatible = std::strcmp(sumtSettings.contype, "Halfcompat") == 0;
    std::vector<int> single(static_cast<size_t>(taxonBitsWords));
    // Every partition is applied, also after the last interior record is
    // used, so that each tip gets the mean length of its own branch.
    for (int p = 0; p < numTreePartsFound; p++) {
        const long long count = numFoundOfThisPart[p];
        // The sorted order lets the first partition below half end the loop. Exactly half still
        // passes: of 100 samples, 50 is tried and 49 stops.
        if (halfCompatible && 2 * count < numSumtSamples)
            break;
        const double support = static_cast<double>(count) / numSumtSamples * 100.0;
        int *bits = treePartsFound + static_cast<size_t>(p) * taxonBitsWords;
        int k = OrientPartition(bits);
        const int *tipBits = bits;
        // After orientation, n - 1 taxa can only be all but the outgroup, the same split as the
        // outgroup's own branch. It is turned round in a copy, leaving the table alone, and
        // treated as a tip.
        if (isSumtTreeRooted == 0 && k == n - 1) {
            std::memcpy(single.data(), bits, single.size() * sizeof(int));
            ComplementBits(single.data(), taxonBitsWords, MaskSet());
            tipBits = single.data();
            k = 1;
        }
        if (k <= 1) {
            int taxon = FirstTaxonInPartition(tipBits, taxonBitsWords);
            // An empty set has no taxon to receive the values; the test keeps such an entry from
            // writing to a record that is not a tip.
            if (taxon < n) {
                conNodes[taxon].length = aBrlens[p];
                conNodes[taxon].support = support;
            }
            continue;
        }
        if (next > lastUsable)
            continue;
        // Only a placed clade uses up a record, so the records stay without gaps and next equals
        // the number of nodes when the loop ends, as the drawings expect.
        if (InsertClade(bits, k, next) == 0) {
            conNodes[next].length = aBrlens[p];
            conNodes[next].support = support;
            next++;
        }
    }
    PrintMessage("\n%s   Clade credibility values:\n\n", messageIndent);
    DrawOnScreenAndLog(1, 0, next);
    if (sumtBrlensDef == 1) {
        PrintMessage("\n");
        PrintMessage("%s   Phylogram:\n\n", messageIndent);
        DrawOnScreenAndLog(0, 1, next);
    }
    WriteConFile();
    FreeConsensusNodes();
    return 0;
}
