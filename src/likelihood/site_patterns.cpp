#include "likelihood/site_patterns.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_storage.h"
#include "interpreter/output.h"
#include "interpreter/shared_limits.h"
#include "likelihood/chain_model.h"
#include "likelihood/chain_taxa.h"
#include "model/division_model.h"

int *compMatrix = nullptr;
int compMatrixCols = 0;
int numPatterns = 0;
double *numSitesOfPat = nullptr;
int *compColPos = nullptr;
int *compCharPos = nullptr;
int *origChar = nullptr;

namespace {

int DivisionOf(int c) { return partitionId[(curPartition - 1) * nchar + c]; }

// The included characters of the kept taxa, column by column (each column
// holds the kept taxa in tip order), so that the cells of a column lie
// together for hashing and comparing; a pattern is known by its members.
struct ScratchPatterns {
    int rows = 0;
    int sitesPerPattern = 1;
    int standard = 0;              // standard data: states and ordering count too
    std::unique_ptr<int[]> cells;  // the column of character c at slot[c] * rows; every cell written
    std::vector<int> slot;         // per character: its column, -1 when excluded
    std::vector<int> members;      // per pattern (and the candidate after the last): its characters
    std::vector<int> firstColumn;  // per pattern
    std::vector<int> weight;       // per pattern

    const int *Column(int character) const { return cells.get() + static_cast<size_t>(slot[character]) * rows; }
    const int *Members(int pattern) const { return members.data() + static_cast<size_t>(pattern) * 3; }
};

// Copies the included characters of the kept taxa into s.cells, a tile of
// characters at a time, so that both the rows read and the columns written
// stay in the cache.
void GatherColumns(ScratchPatterns &s, const std::vector<int> &kept) {
    constexpr int TILE = 64;
    for (int c0 = 0; c0 < nchar; c0 += TILE) {
        const int c1 = c0 + TILE < nchar ? c0 + TILE : nchar;
        for (int r = 0; r < s.rows; r++) {
            const int *row = matrix + static_cast<size_t>(kept[r]) * nchar;
            for (int c = c0; c < c1; c++)
                if (s.slot[c] >= 0)
                    s.cells[static_cast<size_t>(s.slot[c]) * s.rows + r] = row[c];
        }
    }
}

// Two groups are one pattern when their cells agree and so does all the
// likelihood reads of their characters: for standard data the number of
// states and the ordering, which give each pattern its model.
struct PatternHash {
    const ScratchPatterns *s;
    size_t operator()(int pattern) const {
        // Four independent lanes keep the multiplier busy; the final mix
        // spreads every cell over every bit.
        constexpr uint64_t M = 0x9e3779b97f4a7c15ULL;
        uint64_t lane[4] = {1, 2, 3, 4};
        const int *group = s->Members(pattern);
        for (int k = 0; k < s->sitesPerPattern; k++) {
            const int *cell = s->Column(group[k]);
            int r = 0;
            for (; r + 4 <= s->rows; r += 4)
                for (int j = 0; j < 4; j++)
                    lane[j] = (lane[j] ^ static_cast<uint32_t>(cell[r + j])) * M;
            for (; r < s->rows; r++)
                lane[0] = (lane[0] ^ static_cast<uint32_t>(cell[r])) * M;
        }
        uint64_t h = lane[0] ^ (lane[1] << 16 | lane[1] >> 48) ^ (lane[2] << 32 | lane[2] >> 32) ^
                     (lane[3] << 48 | lane[3] >> 16);
        if (s->standard == 1) {
            const int c = group[0];
            h ^= static_cast<uint64_t>(numStates[c]) * 0xff51afd7ed558ccdULL + static_cast<uint64_t>(ctype[c]);
        }
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }
};

struct PatternEqual {
    const ScratchPatterns *s;
    bool operator()(int a, int b) const {
        const int *ga = s->Members(a), *gb = s->Members(b);
        for (int k = 0; k < s->sitesPerPattern; k++)
            if (std::memcmp(s->Column(ga[k]), s->Column(gb[k]), static_cast<size_t>(s->rows) * sizeof(int)) != 0)
                return false;
        if (s->standard == 1)
            return numStates[ga[0]] == numStates[gb[0]] && ctype[ga[0]] == ctype[gb[0]];
        return true;
    }
};

using PatternIndex = std::unordered_set<int, PatternHash, PatternEqual>;

// The characters of each group of charId in increasing order.
struct CharGroups {
    std::vector<int> start; // group g spans [start[g], start[g + 1])
    std::vector<int> members;
};

CharGroups GroupCharacters() {
    CharGroups g;
    int maxId = 0;
    for (int c = 0; c < nchar; c++)
        if (charId[c] > maxId)
            maxId = charId[c];
    g.start.assign(maxId + 2, 0);
    for (int c = 0; c < nchar; c++)
        if (charId[c] > 0)
            g.start[charId[c] + 1]++;
    for (int k = 1; k <= maxId + 1; k++)
        g.start[k] += g.start[k - 1];
    g.members.resize(g.start[maxId + 1]);
    std::vector<int> next(g.start.begin(), g.start.end() - 1);
    for (int c = 0; c < nchar; c++)
        if (charId[c] > 0)
            g.members[next[charId[c]]++] = c;
    return g;
}

int IsAugmented(const DivisionModel &m, const int *group, int size) {
    if (std::strcmp(m.augment, "Yes") != 0)
        return 0;
    for (int k = 0; k < size; k++)
        if (missambigChars[group[k]] == 1)
            return 1;
    return 0;
}

// Fills group with c and the later characters of its charId group; only
// included characters of the division can complete it. Returns 0, or 1
// after the message.
int CollectGroup(const CharGroups &groups, int c, int d, int sitesPerPattern, int *group) {
    group[0] = c;
    if (sitesPerPattern == 1)
        return 0;
    if (charId[c] == 0) {
        PrintMessage("%s   Character %d is not properly defined\n", messageIndent, c + 1);
        return 1;
    }
    int size = 1;
    const int id = charId[c];
    for (int k = groups.start[id]; k < groups.start[id + 1]; k++) {
        int other = groups.members[k];
        if (other <= c || excludedChars[other] != 0 || DivisionOf(other) != d)
            continue;
        if (size == sitesPerPattern) {
            PrintMessage("%s   Too many matches in charId (division %d char %d)\n", messageIndent, d, c + 1);
            return 1;
        }
        group[size++] = other;
    }
    if (size < sitesPerPattern) {
        PrintMessage("%s   Too few matches in charId (division %d char %d)\n", messageIndent, d, c + 1);
        return 1;
    }
    return 0;
}

int CompressDivisions(ScratchPatterns &s, std::vector<char> &done) {
    const CharGroups groups = GroupCharacters();
    std::vector<int> charsOfDivision(MAX_DIVISIONS + 1, 0);
    for (int c = 0; c < nchar; c++)
        if (excludedChars[c] == 0 && DivisionOf(c) >= 1 && DivisionOf(c) <= MAX_DIVISIONS)
            charsOfDivision[DivisionOf(c)]++;

    int columnCounter = 0;
    for (int d = 1; d <= numActiveDivisions; d++) {
        const DivisionModel &m = divisionModels[d - 1];
        ChainModel &cm = chainModels[d - 1];
        PrintMessage("%s   Compressing data matrix for division %d\n", messageIndent, d);
        cm.firstPattern = numPatterns;
        cm.patternCount = 0;
        cm.siteCount = 0;
        cm.firstColumn = columnCounter;
        cm.sitesPerPattern = SitesPerPattern(d - 1);
        const int spp = cm.sitesPerPattern;
        const int mergeable = m.dataType != DATA_CONTINUOUS;

        s.sitesPerPattern = spp;
        s.standard = m.dataType == DATA_STANDARD ? 1 : 0;
        PatternIndex index(charsOfDivision[d] / spp + 1, PatternHash{&s}, PatternEqual{&s});

        for (int c = 0; c < nchar; c++) {
            if (excludedChars[c] != 0 || DivisionOf(c) != d || done[c] != 0)
                continue;
            // The candidate takes the place of the next pattern.
            int *group = s.members.data() + static_cast<size_t>(numPatterns) * 3;
            if (CollectGroup(groups, c, d, spp, group) == 1)
                return 1;
            for (int k = 0; k < spp; k++)
                done[group[k]] = 1;

            int merged = -1;
            if (mergeable) {
                // The first pattern of each content stays the one found.
                auto [found, isNew] = index.insert(numPatterns);
                if (!isNew && IsAugmented(m, group, spp) == 0)
                    merged = *found;
            }

            cm.siteCount += spp;
            if (merged >= 0) {
                s.weight[merged]++;
                for (int k = 0; k < spp; k++) {
                    compColPos[group[k]] = s.firstColumn[merged];
                    compCharPos[group[k]] = merged;
                }
                continue;
            }
            s.weight[numPatterns] = 1;
            s.firstColumn[numPatterns] = columnCounter;
            for (int k = 0; k < spp; k++) {
                compColPos[group[k]] = columnCounter + k;
                compCharPos[group[k]] = numPatterns;
            }
            columnCounter += spp;
            numPatterns++;
            cm.patternCount++;
        }

        if (cm.patternCount == 0) {
            PrintMessage("%s   You must have at least one site in a partition. Partition %d\n", messageIndent, d);
            PrintMessage("%s   has %d site patterns.\n", messageIndent, cm.patternCount);
            return 1;
        }
        PrintMessage("%s   Division %d has %d unique site patterns\n", messageIndent, d, cm.patternCount);
        cm.patternEnd = cm.firstPattern + cm.patternCount;
        cm.columnEnd = columnCounter;
    }
    compMatrixCols = columnCounter;
    return 0;
}

// Writes the patterns' columns into compMatrix (one row per kept taxon), a
// tile of columns at a time.
void ScatterPatterns(const ScratchPatterns &s) {
    constexpr int TILE = 64;
    std::vector<const int *> source(compMatrixCols);
    for (int p = 0; p < numPatterns; p++) {
        const int spp = (p + 1 < numPatterns ? s.firstColumn[p + 1] : compMatrixCols) - s.firstColumn[p];
        for (int k = 0; k < spp; k++)
            source[s.firstColumn[p] + k] = s.Column(s.Members(p)[k]);
    }
    for (int c0 = 0; c0 < compMatrixCols; c0 += TILE) {
        const int c1 = c0 + TILE < compMatrixCols ? c0 + TILE : compMatrixCols;
        for (int r = 0; r < s.rows; r++) {
            int *row = compMatrix + static_cast<size_t>(r) * compMatrixCols;
            for (int col = c0; col < c1; col++)
                row[col] = source[col][r];
        }
    }
}

} // namespace

int SitesPerPattern(int division) {
    const DivisionModel &m = divisionModels[division];
    if (m.dataType != DATA_DNA && m.dataType != DATA_RNA)
        return 1;
    if (std::strcmp(m.nucmodel, "Doublet") == 0)
        return 2;
    if (std::strcmp(m.nucmodel, "Codon") == 0)
        return 3;
    return 1;
}

int CompressData() {
    if (AllocHeapArray(HEAP_ARRAY(compColPos, ALLOC_COMP_COL_POS), nchar, "CompressData") == 1)
        return 1;
    if (AllocHeapArray(HEAP_ARRAY(compCharPos, ALLOC_COMP_CHAR_POS), nchar, "CompressData") == 1)
        return 1;
    for (int c = 0; c < nchar; c++)
        compColPos[c] = compCharPos[c] = NOT_IN_PATTERNS;

    ScratchPatterns s;
    std::vector<char> done;
    try {
        std::vector<int> kept;
        for (int t = 0; t < ntax; t++)
            if (excludedTaxa[t] == 0)
                kept.push_back(t);
        s.rows = numChainTaxa;
        s.slot.assign(nchar, -1);
        int included = 0;
        for (int c = 0; c < nchar; c++)
            if (excludedChars[c] == 0)
                s.slot[c] = included++;
        s.cells.reset(new int[static_cast<size_t>(numChainTaxa) * included + 1]);
        GatherColumns(s, kept);
        s.members.assign(static_cast<size_t>(included + 1) * 3, 0);
        s.firstColumn.assign(included, 0);
        s.weight.assign(included, 0);
        done.assign(nchar, 0);
    } catch (const std::bad_alloc &) {
        PrintMessage("%s   Problem allocating temporary variables in CompressData\n", messageIndent);
        return 1;
    }

    numPatterns = 0;
    compMatrixCols = 0;
    try {
        if (CompressDivisions(s, done) == 1)
            return 1;
    } catch (const std::bad_alloc &) {
        PrintMessage("%s   Problem allocating temporary variables in CompressData\n", messageIndent);
        return 1;
    }

    const int rows = numChainTaxa;
    if (AllocHeapArray(HEAP_ARRAY(compMatrix, ALLOC_COMP_MATRIX), static_cast<size_t>(rows) * compMatrixCols,
                       "CompressData") == 1)
        return 1;
    if (AllocHeapArray(HEAP_ARRAY(numSitesOfPat, ALLOC_NUM_SITES_OF_PAT), numPatterns, "CompressData") == 1)
        return 1;
    if (AllocHeapArray(HEAP_ARRAY(origChar, ALLOC_ORIG_CHAR), numPatterns, "CompressData") == 1)
        return 1;
    ScatterPatterns(s);
    for (int p = 0; p < numPatterns; p++) {
        numSitesOfPat[p] = s.weight[p];
        origChar[p] = s.Members(p)[0];
    }
    return 0;
}
