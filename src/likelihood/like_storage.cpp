/*
 * Turns the per-division chain model records into one set of flat arrays, and hands out the
 * offsets and row pointers by which the rest of the likelihood code finds its slices. The pattern
 * repeats: sum the division sizes into a block size, storing a running offset in the records, then
 * allocate a group of arrays under one flag and aim the per-chain pointers into it.
 * InitTermCondLikes comes first, because InitChainCondLikes points its tip rows into that storage
 * and reuses its block size. A step that fails leaves earlier groups in place with their flags
 * set, and FreeLikeStorage takes everything down together.
 */
#include "likelihood/like_storage.h"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/shared_limits.h"
#include "likelihood/adgamma_likes.h"
#include "likelihood/chain_taxa.h"
#include "likelihood/param_records.h"
#include "likelihood/pars_likes.h"
#include "likelihood/pars_matrix.h"
#include "likelihood/prior_combos.h"
#include "likelihood/run_state.h"
#include "likelihood/site_patterns.h"

// Zero until the Init functions set them, and zero again after FreeLikeStorage.
int condLikeBlockSize = 0;
int transProbBlockSize = 0;
int cijkBlockSize = 0;
int rateProbBlockSize = 0;
int preLikesLength = 0;

// The flat stores own the doubles. The pointer arrays beside them (nodeCondLikeSlots,
// siteLnScalers, transProbs and the like) own only their pointers, which lead into those stores.
QrlFlt *termCondLikes = nullptr;
QrlFlt *chainCondLikes = nullptr;
QrlFlt **nodeCondLikeSlots = nullptr;
QrlFlt ***nodeCondLikes = nullptr;
QrlFlt *siteLnScalerStore = nullptr;
QrlFlt **siteLnScalers = nullptr;
QrlFlt *nodeLnScalerStore = nullptr;
QrlFlt **nodeLnScalers = nullptr;
QrlFlt *transProbStore = nullptr;
QrlFlt **transProbs = nullptr;
QrlFlt *preLikes = nullptr;
QrlFlt *preLikesRight = nullptr;
QrlFlt *preLikesAnc = nullptr;
QrlFlt *cijkStore = nullptr;
QrlFlt **cijks = nullptr;
QrlFlt *rateProbStore = nullptr;
QrlFlt **rateProbs = nullptr;
QrlFlt *invCondLikes = nullptr;
QrlFlt *siteLikeScratch = nullptr;

namespace {

// Order matters within a flag: Find picks an array by its position among the entries with the same
// flag, so the three ALLOC_TRANS_PROBS entries are numbers 0, 1 and 2 as they stand here.
// preLikesRight and preLikesAnc are left out because they point inside preLikes and must not be
// freed themselves.
const HeapArray likeStorageArrays[] = {
    HEAP_ARRAY(termCondLikes, ALLOC_TERM_COND_LIKES),
    HEAP_ARRAY(invCondLikes, ALLOC_INV_COND_LIKES),
    HEAP_ARRAY(chainCondLikes, ALLOC_CHAIN_COND_LIKES),
    HEAP_ARRAY(nodeCondLikeSlots, ALLOC_CHAIN_COND_LIKES),
    HEAP_ARRAY(nodeCondLikes, ALLOC_CHAIN_COND_LIKES),
    HEAP_ARRAY(siteLnScalerStore, ALLOC_LN_SCALERS),
    HEAP_ARRAY(siteLnScalers, ALLOC_LN_SCALERS),
    HEAP_ARRAY(nodeLnScalerStore, ALLOC_LN_SCALERS),
    HEAP_ARRAY(nodeLnScalers, ALLOC_LN_SCALERS),
    HEAP_ARRAY(transProbStore, ALLOC_TRANS_PROBS),
    HEAP_ARRAY(transProbs, ALLOC_TRANS_PROBS),
    HEAP_ARRAY(siteLikeScratch, ALLOC_TRANS_PROBS),
    HEAP_ARRAY(preLikes, ALLOC_PRE_LIKES),
    HEAP_ARRAY(cijkStore, ALLOC_CIJKS),
    HEAP_ARRAY(cijks, ALLOC_CIJKS),
    HEAP_ARRAY(rateProbStore, ALLOC_RATE_PROBS),
    HEAP_ARRAY(rateProbs, ALLOC_RATE_PROBS),
};

// One array to allocate, with its length in elements rather than bytes.
struct Sized {
    const HeapArray *array;
    size_t count;
};

// Returns entry k, counted from 0, among those with this flag. The countdown of k runs only when
// the flag matches, so entries of other groups don't use it up. AllocGroup dereferences the result
// untested, so k must be below the group's size.
const HeapArray *Find(AllocFlag flag, int k = 0) {
    for (const HeapArray &a : likeStorageArrays)
        if (a.flag == flag && k-- == 0)
            return &a;
    return nullptr;
}

// The out-of-memory lines of a chain array; what names the array.
void PrintOutOfMemory(const char *what) {
    PrintMessage("%s   The program ran out of memory while trying to allocate\n", messageIndent);
    PrintMessage("%s   %s for the chain. Please try\n", messageIndent, what);
    PrintMessage("%s   allocating more memory to the program, or running the\n", messageIndent);
    PrintMessage("%s   data on a computer with more memory.\n", messageIndent);
}

// Allocates a group that shares one flag, all zeroed, or none of it; the
// caller has checked the flag. 0 or 1 (nothing printed).
template <size_t N> int AllocGroup(const std::array<Sized, N> &group) {
    size_t done = 0;
    for (; done < N; done++) {
        const HeapArray &a = *group[done].array;
        // An empty array still gets one element, so a null pointer from calloc can only mean
        // failure.
        size_t elements = group[done].count > 0 ? group[done].count : 1;
        // The division tests for overflow of the byte count before the product is formed; a count
        // too large is treated as out of memory.
        void *p = elements <= SIZE_MAX / a.elementSize ? std::calloc(elements, a.elementSize) : nullptr;
        if (p == nullptr)
            break;
        a.set(p);
    }
    // Undo in full: the arrays already set are freed and nulled, and the flag is not raised, so no
    // half-built group is left behind.
    if (done < N) {
        for (size_t i = 0; i < done; i++) {
            std::free(group[i].array->get());
            group[i].array->set(nullptr);
        }
        return 1;
    }
    allocFlags[group[0].array->flag] = 1;
    return 0;
}

// Multiplies in 64 bits, since int products overflow on large runs: 4 chains x 2 spaces x 999
// interior nodes x 1,000,000 doubles is 7,992,000,000. Zero or a negative product gives 0.
size_t Count(long long a, long long b = 1, long long c = 1, long long d = 1) {
    long long v = a * b * c * d;
    return v > 0 ? static_cast<size_t>(v) : 0;
}

// Doubles one node needs for this division in one space. Standard patterns differ in their number
// of states, so they are summed one by one, and only binary ones are repeated over the beta
// categories: with 4 gamma and 5 beta categories a binary pattern takes 2 x 4 x 5 = 40, a
// three-state one 3 x 4 = 12.
int DivisionCondLikeSize(const ChainModel &m) {
    switch (m.dataType) {
    case DATA_CONTINUOUS: return 0;
    case DATA_STANDARD: {
        int size = 0;
        for (int i = 0; i < m.patternCount; i++) {
            int k = m.patternStates[i];
            size += k * m.gammaCatCount * (k == 2 ? m.betaCatCount : 1);
        }
        return size;
    }
    default: return m.patternCount * m.gammaCatCount * m.omegaCatCount * m.modelStateCount;
    }
}

// Doubles for the matrices of one branch in one space. It must agree with the matrix positions
// that param_records.cpp lays out in patternTransProbPos, or the matrices of neighbouring
// divisions would overlap.
int DivisionTransProbSize(const ChainModel &m) {
    if (m.dataType == DATA_CONTINUOUS)
        return 0;
    if (m.dataType != DATA_STANDARD)
        return m.transProbCatCount * m.modelStateCount * m.modelStateCount;
    int size = 0;
    // With the hyperparameter fixed at infinity, patterns of one class and state count share their
    // matrices, so the flags of the classes present are enough and the number of patterns plays no
    // part.
    if (m.statefreqParam != nullptr && m.statefreqParam->priorComboId == PRIOR_COMBO_SYMDIR_INFINITE) {
        // The flag arrays start at the smallest state count of their class: entry 0 means two
        // states for unordered and irreversible characters, but three for ordered ones.
        for (int k = 2; k <= 10; k++)
            if (m.hasUnordered[k - 2] == 1)
                size += m.gammaCatCount * k * k;
        for (int k = 3; k <= 6; k++)
            if (m.hasOrdered[k - 3] == 1)
                size += m.gammaCatCount * k * k;
        for (int k = 2; k <= 6; k++)
            if (m.hasIrreversible[k - 2] == 1)
                size += m.gammaCatCount * k * k;
        return size;
    }
    // Otherwise the binary patterns share one set of 2 x 2 matrices per beta and gamma category,
    // and each unordered or ordered multistate pattern adds its own. With 4 gamma and 5 beta
    // categories, binary patterns plus one three-state pattern need 80 + 36 = 116.
    if (m.hasUnordered[0] == 1)
        size += m.gammaCatCount * m.betaCatCount * 4;
    for (int i = 0; i < m.patternCount; i++) {
        int k = m.patternStates[i];
        if (k > 2 && (m.patternOrdering[i] == 0 || m.patternOrdering[i] == 1))
            size += m.gammaCatCount * k * k;
    }
    return size;
}

} // namespace

int InitTermCondLikes() {
    PrintMessage("%s   Initializing conditional likelihoods for terminals\n", messageIndent);
    // Division sizes of 400, 0 and 240 give offsets 0, 400 and 400, ends 400, 400 and 640, and a
    // block size of 640.
    int offset = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &m = chainModels[d];
        m.condLikeOffset = offset;
        offset += DivisionCondLikeSize(m);
        m.condLikeEnd = offset;
    }
    condLikeBlockSize = offset;
    if (InitAdgammaSites() == 1)
        return 1;

    // Allocating over a live group would lose its pointers, so a raised flag ends the step.
    if (allocFlags[ALLOC_TERM_COND_LIKES] == 1) {
        PrintMessage("%s   termCondLikes not free in InitTermCondLikes\n", messageIndent);
        return 1;
    }
    const int n = numChainTaxa;
    if (AllocGroup(std::array<Sized, 1>{{{Find(ALLOC_TERM_COND_LIKES), Count(n, condLikeBlockSize)}}}) == 1) {
        PrintOutOfMemory("the tip conditional likelihoods");
        return 1;
    }

    for (int d = 0; d < numActiveDivisions; d++) {
        const ChainModel &m = chainModels[d];
        if (m.dataType == DATA_CONTINUOUS)
            continue;
        for (int t = 0; t < n; t++) {
            // The casts make the row arithmetic 64-bit before it can overflow an int.
            const int *word = parsMatrix + static_cast<size_t>(t) * parsMatrixWords + m.firstParsWord;
            QrlFlt *cl = termCondLikes + static_cast<size_t>(t) * condLikeBlockSize + m.condLikeOffset;
            // cl is never reset within a taxon: it runs on through the patterns, so the values
            // written per pattern must add up to what DivisionCondLikeSize counted. For data other
            // than standard this needs transProbCatCount to equal gammaCatCount x omegaCatCount.
            for (int k = 0; k < m.patternCount; k++, word += m.parsWordsPerPattern) {
                int states = m.dataType == DATA_STANDARD ? m.patternStates[k] : m.dataStateCount;
                // When the model has more states than the data, the data states are written once
                // per multiple: 8 model states over 4 data states with 4 categories give 2 x 4 = 8
                // repeats, 32 doubles a pattern.
                int repeats = m.dataType == DATA_STANDARD
                                  ? m.gammaCatCount * (states == 2 ? m.betaCatCount : 1)
                                  : (m.modelStateCount / m.dataStateCount) * m.transProbCatCount;
                // An ambiguous tip gets 1.0 for each state it allows: bits 0 and 2 set among four
                // states write 1, 0, 1, 0.
                for (int r = 0; r < repeats; r++)
                    for (int l = 0; l < states; l++)
                        *cl++ = TestBit(l, word) == 1 ? 1.0 : 0.0;
            }
        }
    }
    return 0;
}

// Works in two passes, one for the total size and one to fill. Without a Pinvar parameter in any
// division it allocates nothing and invCondLikes stays as it was.
int InitInvCondLikes() {
    size_t size = 0;
    for (int d = 0; d < numActiveDivisions; d++)
        if (chainModels[d].pinvarParam != nullptr)
            size += Count(chainModels[d].patternCount, chainModels[d].modelStateCount);
    if (size == 0)
        return 0;
    PrintMessage("%s   Initializing invariant conditional likelihoods\n", messageIndent);
    if (allocFlags[ALLOC_INV_COND_LIKES] == 1) {
        PrintMessage("%s   invCondLikes not free in InitInvCondLikes\n", messageIndent);
        return 1;
    }
    if (AllocGroup(std::array<Sized, 1>{{{Find(ALLOC_INV_COND_LIKES), size}}}) == 1) {
        PrintMessage("%s   Problem allocating invCondLikes (%d Qrlflt)\n", messageIndent, static_cast<int>(size));
        return 1;
    }
    QrlFlt *next = invCondLikes;
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &m = chainModels[d];
        if (m.pinvarParam == nullptr)
            continue;
        m.invCondLikesOfDiv = next;
        for (int j = 0; j < m.patternCount; j++) {
            int states = m.dataType == DATA_STANDARD ? m.patternStates[j] : m.modelStateCount;
            for (int k = 0; k < states; k++) {
                // The scan stops at the first taxon that rules the state out. Taxa allowing {0},
                // {0, 2} and {0} leave 1.0 for state 0 alone.
                int all = 1;
                for (int t = 0; t < numChainTaxa && all == 1; t++)
                    all = TestBit(k, parsMatrix + static_cast<size_t>(t) * parsMatrixWords + m.firstParsWord +
                                         static_cast<size_t>(j) * m.parsWordsPerPattern);
                next[k] = all == 1 ? 1.0 : 0.0;
            }
            // Moves on by the pattern's own state count, so standard patterns lie packed without
            // padding.
            next += states;
        }
    }
    return 0;
}

int InitChainCondLikes() {
    PrintMessage("%s   Initializing conditional likelihoods for chains\n", messageIndent);
    const int n = numChainTaxa;
    const int chains = numRunChains;
    // n tips and n - 1 interior nodes; tips have the numbers below n.
    const int nodes = 2 * n - 1;

    if (allocFlags[ALLOC_CHAIN_COND_LIKES] == 1) {
        PrintMessage("%s   Space for chain cond likes not free in InitChainCondLikes\n", messageIndent);
        return 1;
    }
    // Only interior nodes are stored per chain: 2 chains, 4 taxa and a block of 1000 need 2 x 2 x
    // 3 x 1000 = 12,000 doubles.
    if (AllocGroup(std::array<Sized, 3>{{{Find(ALLOC_CHAIN_COND_LIKES, 0), Count(chains, 2, n - 1, condLikeBlockSize)},
                                         {Find(ALLOC_CHAIN_COND_LIKES, 1), Count(nodes, chains)},
                                         {Find(ALLOC_CHAIN_COND_LIKES, 2), Count(chains)}}}) == 1) {
        PrintOutOfMemory("the conditional likelihoods");
        return 1;
    }
    if (allocFlags[ALLOC_LN_SCALERS] == 1) {
        PrintMessage("%s   Space for cond like scalers not free in InitChainCondLikes\n", messageIndent);
        return 1;
    }
    if (AllocGroup(std::array<Sized, 4>{{{Find(ALLOC_LN_SCALERS, 0), Count(chains, 2, numPatterns)},
                                         {Find(ALLOC_LN_SCALERS, 1), Count(chains)},
                                         {Find(ALLOC_LN_SCALERS, 2), Count(chains, 2, n - 1, numPatterns)},
                                         {Find(ALLOC_LN_SCALERS, 3), Count(chains)}}}) == 1) {
        PrintOutOfMemory("the conditional likelihoods");
        return 1;
    }
    for (int c = 0; c < chains; c++) {
        nodeCondLikes[c] = nodeCondLikeSlots + static_cast<size_t>(c) * nodes;
        // All chains share the same tip rows, which exist in one space only. A tip's
        // condLikeSpaceBits must therefore stay 0, or CondLikesAt would step into the next taxon's
        // row.
        for (int t = 0; t < n; t++)
            nodeCondLikes[c][t] = termCondLikes + static_cast<size_t>(t) * condLikeBlockSize;
        // The two spaces of a node are adjacent. For n = 4, chain 1 and node 5 the row starts at
        // block 1 x 2 x 3 + 2 x 1 = 8, and its other space is block 9.
        for (int i = n; i < nodes; i++)
            nodeCondLikes[c][i] = chainCondLikes + (static_cast<size_t>(c) * 2 * (n - 1) + 2 * static_cast<size_t>(i - n)) *
                                                       condLikeBlockSize;
        siteLnScalers[c] = siteLnScalerStore + static_cast<size_t>(c) * 2 * numPatterns;
        nodeLnScalers[c] = nodeLnScalerStore + static_cast<size_t>(c) * 2 * (n - 1) * numPatterns;
    }

    int offset = 0, longest = 0, mostPatterns = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &m = chainModels[d];
        m.transProbOffset = offset;
        offset += DivisionTransProbSize(m);
        if (m.dataType != DATA_STANDARD && m.dataType != DATA_CONTINUOUS) {
            // One column of s values more than the s x s matrix, per category: 4 states and 4
            // categories give 80. The tables are scratch that divisions take in turn, so the
            // longest length serves them all.
            int length = m.transProbCatCount * m.modelStateCount * (m.modelStateCount + 1);
            longest = length > longest ? length : longest;
        }
        mostPatterns = m.patternCount > mostPatterns ? m.patternCount : mostPatterns;
    }
    transProbBlockSize = offset;
    preLikesLength = longest;
    if (allocFlags[ALLOC_TRANS_PROBS] == 1) {
        PrintMessage("%s   Space for transition probs not free in InitChainCondLikes\n", messageIndent);
        return 1;
    }
    // The site likelihoods of one division ride with the matrices: scratch
    // of the site sum, sized once.
    if (AllocGroup(std::array<Sized, 3>{{{Find(ALLOC_TRANS_PROBS, 0), Count(chains, nodes, 2, transProbBlockSize)},
                                         {Find(ALLOC_TRANS_PROBS, 1), Count(chains)},
                                         {Find(ALLOC_TRANS_PROBS, 2), Count(mostPatterns)}}}) == 1) {
        PrintOutOfMemory("the transition probabilities");
        return 1;
    }
    // The stride matches TransProbsAt, which adds 2 x node number + space blocks: node 3 in space
    // 1 is block 7 of its chain.
    for (int c = 0; c < chains; c++)
        transProbs[c] = transProbStore + static_cast<size_t>(c) * nodes * 2 * transProbBlockSize;

    // Stays 0 when the run has only standard or continuous divisions, and the tip tables are then
    // not allocated.
    if (preLikesLength > 0) {
        if (allocFlags[ALLOC_PRE_LIKES] == 1) {
            PrintMessage("%s   Space for preLikes not free in InitChainCondLikes\n", messageIndent);
            return 1;
        }
        if (AllocGroup(std::array<Sized, 1>{{{Find(ALLOC_PRE_LIKES), Count(3, preLikesLength)}}}) == 1) {
            PrintMessage("%s   Problem allocating preLikes\n", messageIndent);
            return 1;
        }
        preLikesRight = preLikes + preLikesLength;
        preLikesAnc = preLikes + 2 * static_cast<size_t>(preLikesLength);
    }

    offset = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        chainModels[d].cijkOffset = offset;
        // A division without an eigen set takes no room; its offset merely equals that of the next
        // one.
        offset += chainModels[d].cijkSize > 0 ? chainModels[d].cijkSize : 0;
    }
    cijkBlockSize = offset;
    if (allocFlags[ALLOC_CIJKS] == 1) {
        PrintMessage("%s   Space for cijk not free in InitChainCondLikes\n", messageIndent);
        return 1;
    }
    // With no eigen sets at all cijks is not allocated, so CijkAt may be called only for runs that
    // have some.
    if (cijkBlockSize > 0) {
        if (AllocGroup(std::array<Sized, 2>{{{Find(ALLOC_CIJKS, 0), Count(chains, 2, cijkBlockSize)},
                                             {Find(ALLOC_CIJKS, 1), Count(chains)}}}) == 1) {
            PrintOutOfMemory("the eigen values and vectors");
            return 1;
        }
        for (int c = 0; c < chains; c++)
            cijks[c] = cijkStore + static_cast<size_t>(c) * 2 * cijkBlockSize;
    }

    // hasAdgamma is raised while SetChainParams lays out a correlation parameter, so that must
    // have run before this step.
    if (hasAdgamma == 0)
        return 0;
    offset = 0;
    for (int d = 0; d < numActiveDivisions; d++) {
        ChainModel &m = chainModels[d];
        // Divisions without a correlation parameter get no offset and take no space here.
        if (m.correlationParam == nullptr)
            continue;
        m.rateProbOffset = offset;
        offset += m.patternCount * m.gammaCatCount;
    }
    rateProbBlockSize = offset;
    if (allocFlags[ALLOC_RATE_PROBS] == 1) {
        PrintMessage("%s   Space for rate probs not free in InitChainCondLikes\n", messageIndent);
        return 1;
    }
    if (AllocGroup(std::array<Sized, 2>{{{Find(ALLOC_RATE_PROBS, 0), Count(chains, 2, rateProbBlockSize)},
                                         {Find(ALLOC_RATE_PROBS, 1), Count(chains)}}}) == 1) {
        PrintMessage("%s   Problem allocating rate probs\n", messageIndent);
        return 1;
    }
    for (int c = 0; c < chains; c++)
        rateProbs[c] = rateProbStore + static_cast<size_t>(c) * 2 * rateProbBlockSize;
    return 0;
}

std::span<const HeapArray> LikeStorageArrays() { return likeStorageArrays; }

// The chain model records must still exist when this runs, since the loop at the end writes to
// them. Their offsets are left as they are; the next layout sets them anew.
void FreeLikeStorage() {
    FreeHeapArrays(likeStorageArrays);
    FreeParsSets();
    FreeAdgammaArrays();
    // These two pointed into preLikes and are outside the table, so they have to be cleared by
    // hand.
    preLikesRight = preLikesAnc = nullptr;
    condLikeBlockSize = transProbBlockSize = cijkBlockSize = rateProbBlockSize = preLikesLength = 0;
    // The division pointers led into invCondLikes and would dangle once it is freed.
    for (int d = 0; d < numActiveDivisions; d++)
        chainModels[d].invCondLikesOfDiv = nullptr;
}
