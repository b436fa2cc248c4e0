#include "interpreter/matrix_storage.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "interpreter/alloc_flags.h"
#include "interpreter/matrix_hooks.h"
#include "interpreter/output.h"

int ntax = 0;
int nchar = 0;
int ntaxGiven = 0;
int ncharGiven = 0;
int matrixDefined = 0;
int formatDataType = 0;
int mixedDataType = 0;
int interleaved = 0;
char gapChar = 'z';
char missingChar = 'z';
char matchChar = 'z';
int charsetCount = 0;
int taxsetCount = 0;
int constraintCount = 0;
int numPartitions = 0;
int curPartition = 1;
int newPartDivisions = 1;
int numActiveDivisions = 0;
int outgroupTaxon = 0;
int hasUserTree = 0;
int rootedUserTree = 0;
NodeRec *userTreeRoot = nullptr;
int pairsDefined = 0;
double constraintLnPrior[MAX_SETS];
double constraintAges[MAX_SETS];

int *matrix = nullptr;
int *charCount = nullptr;
int *charSet = nullptr;
char *partitionNames = nullptr;
int *partitionId = nullptr;
int *numStates = nullptr;
int *charType = nullptr;
char *charSetNames = nullptr;
int *tempSet = nullptr;
char *taxaNames = nullptr;
double *taxaAges = nullptr;
int *excludedChars = nullptr;
int *excludedTaxa = nullptr;
int *missambigChars = nullptr;
int *taxaSet = nullptr;
char *taxaSetNames = nullptr;
int *ctype = nullptr;
int *constraints = nullptr;
char *constraintNames = nullptr;
NodeRec *userNodes = nullptr;
char *transFrom = nullptr;
char *transTo = nullptr;
int *charId = nullptr;
int *pairsId = nullptr;
int *bigBreakAfter = nullptr;

namespace {

// How many elements an array has, from the two dimensions.
enum Extent { CELLS, PER_TAXON, PER_CHAR, NAME_LIST, LARGER_SIDE, TAXON_TEXT, NODE_STORE };
// What a fresh array holds.
enum Fill { ZEROS, BLANK_LIST, NO_AGE, CLEAR_NODES };

template <typename T, T **Slot> struct HeapSlot {
    static void *Get() { return *Slot; }
    static void Set(void *p) { *Slot = static_cast<T *>(p); }
};

struct HeapArray {
    const char *name; // as in the allocation message
    int flag;
    size_t elementSize;
    Extent extent;
    Fill fill;
    void *(*get)();
    void (*set)(void *);
};

#define HEAP_ARRAY(var, type, flag, extent, fill) \
    {#var, flag, sizeof(type), extent, fill, &HeapSlot<type, &var>::Get, &HeapSlot<type, &var>::Set}

// ORDER MATTERS: allocation, freeing and the messages follow this order.
const HeapArray heapArrays[] = {
    HEAP_ARRAY(matrix, int, ALLOC_MATRIX, CELLS, ZEROS),
    HEAP_ARRAY(charCount, int, ALLOC_CHAR_COUNT, PER_TAXON, ZEROS),
    HEAP_ARRAY(charSet, int, ALLOC_CHAR_SET, PER_CHAR, ZEROS),
    HEAP_ARRAY(partitionNames, char, ALLOC_PARTITION_NAMES, NAME_LIST, BLANK_LIST),
    HEAP_ARRAY(partitionId, int, ALLOC_PARTITION_ID, PER_CHAR, ZEROS),
    HEAP_ARRAY(numStates, int, ALLOC_NUM_STATES, PER_CHAR, ZEROS),
    HEAP_ARRAY(charType, int, ALLOC_CHAR_TYPE, PER_CHAR, ZEROS),
    HEAP_ARRAY(charSetNames, char, ALLOC_CHAR_SET_NAMES, NAME_LIST, BLANK_LIST),
    HEAP_ARRAY(tempSet, int, ALLOC_TEMP_SET, LARGER_SIDE, ZEROS),
    HEAP_ARRAY(taxaNames, char, ALLOC_TAXA_NAMES, TAXON_TEXT, BLANK_LIST),
    HEAP_ARRAY(taxaAges, double, ALLOC_TAXA_AGES, PER_TAXON, NO_AGE),
    HEAP_ARRAY(excludedChars, int, ALLOC_EXCLUDED_CHARS, PER_CHAR, ZEROS),
    HEAP_ARRAY(excludedTaxa, int, ALLOC_EXCLUDED_TAXA, PER_TAXON, ZEROS),
    HEAP_ARRAY(missambigChars, int, ALLOC_MISSAMBIG_CHARS, PER_CHAR, ZEROS),
    HEAP_ARRAY(taxaSet, int, ALLOC_TAXA_SET, PER_TAXON, ZEROS),
    HEAP_ARRAY(taxaSetNames, char, ALLOC_TAXA_SET_NAMES, NAME_LIST, BLANK_LIST),
    HEAP_ARRAY(ctype, int, ALLOC_CTYPE, PER_CHAR, ZEROS),
    HEAP_ARRAY(constraints, int, ALLOC_CONSTRAINTS, PER_TAXON, ZEROS),
    HEAP_ARRAY(constraintNames, char, ALLOC_CONSTRAINT_NAMES, NAME_LIST, BLANK_LIST),
    HEAP_ARRAY(userNodes, NodeRec, ALLOC_USER_NODES, NODE_STORE, CLEAR_NODES),
    HEAP_ARRAY(transFrom, char, ALLOC_TRANS_FROM, TAXON_TEXT, BLANK_LIST),
    HEAP_ARRAY(transTo, char, ALLOC_TRANS_TO, TAXON_TEXT, BLANK_LIST),
    HEAP_ARRAY(charId, int, ALLOC_CHAR_ID, PER_CHAR, ZEROS),
    HEAP_ARRAY(pairsId, int, ALLOC_PAIRS_ID, PER_CHAR, ZEROS),
    HEAP_ARRAY(bigBreakAfter, int, ALLOC_BIG_BREAK_AFTER, PER_CHAR, ZEROS),
};

#undef HEAP_ARRAY

long long ElementCount(Extent extent, long long taxa, long long chars) {
    switch (extent) {
    case CELLS: return taxa * chars;
    case PER_TAXON: return taxa;
    case PER_CHAR: return chars;
    case NAME_LIST: return NAME_LIST_SIZE;
    case LARGER_SIDE: return taxa > chars ? taxa : chars;
    case TAXON_TEXT: return taxa * TAXON_NAME_SPACE;
    case NODE_STORE: return 2 * taxa;
    }
    return 0;
}

// 0 while the machine's own limit holds.
long long memoryLimitOverride = 0;

void FillArray(const HeapArray &array, void *p, size_t count) {
    switch (array.fill) {
    case ZEROS: std::memset(p, 0, count * array.elementSize); break;
    case BLANK_LIST: ClearNameList(static_cast<char *>(p), static_cast<int>(count)); break;
    case NO_AGE:
        for (size_t i = 0; i < count; i++)
            static_cast<double *>(p)[i] = -1.0;
        break;
    case CLEAR_NODES:
        for (size_t i = 0; i < count; i++)
            ClearNodeRec(&static_cast<NodeRec *>(p)[i], static_cast<int>(i));
        break;
    }
}

} // namespace

void ClearNameList(char *list, int size) {
    std::memset(list, ' ', static_cast<size_t>(size));
    list[size - 1] = '\0';
}

long long ReadMemTotal(std::istream &meminfo) {
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string key, unit;
        long long kilobytes = 0;
        if (!(fields >> key) || key != "MemTotal:")
            continue;
        if (!(fields >> kilobytes >> unit) || unit != "kB" || kilobytes < 1)
            return -1;
        return kilobytes > LLONG_MAX / 1024 ? LLONG_MAX : kilobytes * 1024;
    }
    return -1;
}

long long MatrixMemoryLimit() {
    if (memoryLimitOverride > 0)
        return memoryLimitOverride;
    std::ifstream meminfo("/proc/meminfo");
    long long physical = ReadMemTotal(meminfo);
    return physical > 0 && physical < MATRIX_MEMORY_CEILING ? physical : MATRIX_MEMORY_CEILING;
}

void SetMatrixMemoryLimit(long long bytes) { memoryLimitOverride = bytes > 0 ? bytes : 0; }

int CheckMatrixSize(int taxa, int chars) {
    if (taxa < 1 || chars < 1) {
        PrintMessage("%s   The matrix needs at least one taxon and one character\n", messageIndent);
        return 0;
    }
    // Byte counts are reported as ints and cells are indexed with ints.
    long long total = 0;
    for (const HeapArray &array : heapArrays) {
        long long bytes = ElementCount(array.extent, taxa, chars) * static_cast<long long>(array.elementSize);
        if (bytes > INT_MAX) {
            PrintMessage("%s   A matrix of %d taxa and %d characters is too large (%s)\n", messageIndent, taxa,
                         chars, array.name);
            return 0;
        }
        total += bytes;
    }
    // malloc may promise more than the machine holds; filling the arrays would then kill the process.
    long long limit = MatrixMemoryLimit();
    if (total > limit) {
        PrintMessage("%s   A matrix of %d taxa and %d characters needs %lld bytes of memory,\n", messageIndent, taxa,
                     chars, total);
        PrintMessage("%s   more than the %lld bytes available\n", messageIndent, limit);
        return 0;
    }
    return 1;
}

int CreateMatrix(int taxa, int chars) {
    if (CheckMatrixSize(taxa, chars) == 0)
        return 1;
    // Any array left over means an old matrix: free it whole before the
    // first allocation, so no new array is freed with it.
    for (const HeapArray &array : heapArrays) {
        if (allocFlags[array.flag] == 1) {
            DeleteMatrix();
            break;
        }
    }
    for (const HeapArray &array : heapArrays) {
        size_t count = static_cast<size_t>(ElementCount(array.extent, taxa, chars));
        size_t bytes = count * array.elementSize;
        void *p = std::malloc(bytes);
        if (p == nullptr) {
            PrintMessage("%s   Problem allocating %s (%d)\n", messageIndent, array.name, static_cast<int>(bytes));
            DeleteMatrix();
            return 1;
        }
        FillArray(array, p, count);
        array.set(p);
        allocFlags[array.flag] = 1;
    }
    ntax = taxa;
    nchar = chars;
    charsetCount = 0;
    taxsetCount = 0;
    constraintCount = 0;
    for (int i = 0; i < MAX_SETS; i++) {
        constraintAges[i] = -1.0;
        constraintLnPrior[i] = 0.0;
    }
    userTreeRoot = nullptr;
    hasUserTree = 0;
    PrintMessage("%s   Allocated matrix\n", messageIndent);
    return 0;
}

int DeleteMatrix() {
    int freed = 0;
    for (const HeapArray &array : heapArrays) {
        if (allocFlags[array.flag] != 1)
            continue;
        std::free(array.get());
        array.set(nullptr);
        allocFlags[array.flag] = 0;
        freed = 1;
    }
    if (freed)
        PrintMessage("%s   Deleting old matrix\n", messageIndent);
    userTreeRoot = nullptr;
    return matrixDeletedHook != nullptr ? matrixDeletedHook() : 0;
}
