/*
 * Keeps the matrix dimensions, flags and arrays as globals, and sizes, allocates, fills and frees
 * the arrays as one group. The table matrixArrays gives each array its size rule and starting
 * content, and the loops of the size check, the allocation and the freeing all run from it.
 * CreateMatrix checks the size before it touches an old matrix, then frees that one, allocates,
 * and sets ntax and nchar last. DeleteMatrix frees whatever is allocated and passes on to
 * matrixDeletedHook, so it also cleans up after a failed allocation.
 */
#include "interpreter/matrix_storage.h"

#include <array>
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
// CreateMatrix does not set this: allocated arrays are not yet a matrix that has been read.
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

// Each pointer from here on has a row in matrixArrays and a flag of its own. A new array needs
// both, or the loops below will neither allocate nor free it.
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

// The size and the content are kept as rules, not numbers, because the table is fixed at compile
// time and the dimensions are known only when a matrix is created.
struct MatrixArray {
    HeapArray heap;
    Extent extent;
    Fill fill;
};

// ORDER MATTERS: allocation, freeing and the messages follow this order.
constexpr MatrixArray matrixArrays[] = {
    {HEAP_ARRAY(matrix, ALLOC_MATRIX), CELLS, ZEROS},
    {HEAP_ARRAY(charCount, ALLOC_CHAR_COUNT), PER_TAXON, ZEROS},
    {HEAP_ARRAY(charSet, ALLOC_CHAR_SET), PER_CHAR, ZEROS},
    {HEAP_ARRAY(partitionNames, ALLOC_PARTITION_NAMES), NAME_LIST, BLANK_LIST},
    {HEAP_ARRAY(partitionId, ALLOC_PARTITION_ID), PER_CHAR, ZEROS},
    {HEAP_ARRAY(numStates, ALLOC_NUM_STATES), PER_CHAR, ZEROS},
    {HEAP_ARRAY(charType, ALLOC_CHAR_TYPE), PER_CHAR, ZEROS},
    {HEAP_ARRAY(charSetNames, ALLOC_CHAR_SET_NAMES), NAME_LIST, BLANK_LIST},
    {HEAP_ARRAY(tempSet, ALLOC_TEMP_SET), LARGER_SIDE, ZEROS},
    {HEAP_ARRAY(taxaNames, ALLOC_TAXA_NAMES), TAXON_TEXT, BLANK_LIST},
    {HEAP_ARRAY(taxaAges, ALLOC_TAXA_AGES), PER_TAXON, NO_AGE},
    {HEAP_ARRAY(excludedChars, ALLOC_EXCLUDED_CHARS), PER_CHAR, ZEROS},
    {HEAP_ARRAY(excludedTaxa, ALLOC_EXCLUDED_TAXA), PER_TAXON, ZEROS},
    {HEAP_ARRAY(missambigChars, ALLOC_MISSAMBIG_CHARS), PER_CHAR, ZEROS},
    {HEAP_ARRAY(taxaSet, ALLOC_TAXA_SET), PER_TAXON, ZEROS},
    {HEAP_ARRAY(taxaSetNames, ALLOC_TAXA_SET_NAMES), NAME_LIST, BLANK_LIST},
    {HEAP_ARRAY(ctype, ALLOC_CTYPE), PER_CHAR, ZEROS},
    {HEAP_ARRAY(constraints, ALLOC_CONSTRAINTS), PER_TAXON, ZEROS},
    {HEAP_ARRAY(constraintNames, ALLOC_CONSTRAINT_NAMES), NAME_LIST, BLANK_LIST},
    {HEAP_ARRAY(userNodes, ALLOC_USER_NODES), NODE_STORE, CLEAR_NODES},
    {HEAP_ARRAY(transFrom, ALLOC_TRANS_FROM), TAXON_TEXT, BLANK_LIST},
    {HEAP_ARRAY(transTo, ALLOC_TRANS_TO), TAXON_TEXT, BLANK_LIST},
    {HEAP_ARRAY(charId, ALLOC_CHAR_ID), PER_CHAR, ZEROS},
    {HEAP_ARRAY(pairsId, ALLOC_PAIRS_ID), PER_CHAR, ZEROS},
    {HEAP_ARRAY(bigBreakAfter, ALLOC_BIG_BREAK_AFTER), PER_CHAR, ZEROS},
};

// Copies the heap part of each row at compile time, in the same order, because the freeing routine
// takes plain HeapArray rows without extent and fill.
template <size_t N> constexpr std::array<HeapArray, N> HeapRows(const MatrixArray (&rows)[N]) {
    std::array<HeapArray, N> heap{};
    for (size_t i = 0; i < N; i++)
        heap[i] = rows[i].heap;
    return heap;
}

// The same arrays as one group of the shared registry, freed in one loop.
constexpr auto heapArrays = HeapRows(matrixArrays);

// The dimensions come in as long long so that the products are formed in 64 bits: 100000 taxa by
// 100000 characters is 10000000000 cells, more than an int holds.
long long ElementCount(Extent extent, long long taxa, long long chars) {
    switch (extent) {
    case CELLS: return taxa * chars;
    case PER_TAXON: return taxa;
    case PER_CHAR: return chars;
    case NAME_LIST: return NAME_LIST_SIZE;
    case LARGER_SIDE: return taxa > chars ? taxa : chars;
    case TAXON_TEXT: return taxa * TAXON_NAME_SPACE;
    // A rooted binary tree with n tips has 2n - 1 nodes, so two records per taxon are enough for
    // one.
    case NODE_STORE: return 2 * taxa;
    }
    return 0;
}

// 0 while the machine's own limit holds.
long long memoryLimitOverride = 0;

// count is in elements, not bytes. For the name lists the two are the same, since their elements
// are chars.
void FillArray(const MatrixArray &array, void *p, size_t count) {
    switch (array.fill) {
    case ZEROS: break; // AllocHeapArray zeroes every array
    case BLANK_LIST: ClearNameList(static_cast<char *>(p), static_cast<int>(count)); break;
    case NO_AGE:
        // The zeros left by the allocation would read as an age of 0; only -1.0 means that there
        // is no calibration.
        for (size_t i = 0; i < count; i++)
            static_cast<double *>(p)[i] = -1.0;
        break;
    case CLEAR_NODES:
        // Each record is given its own position in the array as its index.
        for (size_t i = 0; i < count; i++)
            ClearNodeRec(&static_cast<NodeRec *>(p)[i], static_cast<int>(i));
        break;
    }
}

} // namespace

// size must be at least 1, because the last byte is always written. The NUL fixes the capacity for
// AddNameToList: a size of 5 gives four usable blanks.
void ClearNameList(char *list, int size) {
    std::memset(list, ' ', static_cast<size_t>(size));
    list[size - 1] = '\0';
}

// The first MemTotal line decides, and a malformed one gives -1 without looking further.
// "MemTotal: 16384 kB" gives 16384 * 1024 = 16777216.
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
        // Dividing the limit instead of multiplying the value finds an overflow before it happens;
        // such a value is capped.
        return kilobytes > LLONG_MAX / 1024 ? LLONG_MAX : kilobytes * 1024;
    }
    return -1;
}

// Where /proc/meminfo cannot be opened, the first getline fails, ReadMemTotal returns -1 and the
// ceiling applies. An override is returned as it is, even above the ceiling.
long long MatrixMemoryLimit() {
    if (memoryLimitOverride > 0)
        return memoryLimitOverride;
    std::ifstream meminfo("/proc/meminfo");
    long long physical = ReadMemTotal(meminfo);
    return physical > 0 && physical < MATRIX_MEMORY_CEILING ? physical : MATRIX_MEMORY_CEILING;
}

// 0 stands for no override, so negative values are folded into it.
void SetMatrixMemoryLimit(long long bytes) { memoryLimitOverride = bytes > 0 ? bytes : 0; }

int CheckMatrixSize(int taxa, int chars) {
    if (taxa < 1 || chars < 1) {
        PrintMessage("%s   The matrix needs at least one taxon and one character\n", messageIndent);
        return 0;
    }
    // Byte counts are reported as ints and cells are indexed with ints.
    long long total = 0;
    for (const MatrixArray &array : matrixArrays) {
        long long bytes = ElementCount(array.extent, taxa, chars) * static_cast<long long>(array.heap.elementSize);
        // Tested for each array on its own: with 4-byte ints, 20000 taxa by 30000 characters need
        // 2400000000 bytes for matrix alone and are refused, whatever memory the machine has.
        if (bytes > INT_MAX) {
            PrintMessage("%s   A matrix of %d taxa and %d characters is too large (%s)\n", messageIndent, taxa,
                         chars, array.heap.name);
            return 0;
        }
        // Each term is at most INT_MAX here, so the sum over the table stays far inside a long
        // long.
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
        // One set flag is enough to decide, since DeleteMatrix goes through all the arrays itself.
        if (allocFlags[array.flag] == 1) {
            DeleteMatrix();
            break;
        }
    }
    for (const MatrixArray &array : matrixArrays) {
        size_t count = static_cast<size_t>(ElementCount(array.extent, taxa, chars));
        if (AllocHeapArray(array.heap, count, "CreateMatrix") == 1) {
            // Frees the arrays made so far and runs the reset hook, so a failure halfway leaves no
            // partial matrix behind.
            DeleteMatrix();
            return 1;
        }
        FillArray(array, array.heap.get(), count);
    }
    // The sizes are set only once every array exists, because other code uses them as the bounds
    // and the row width of these arrays.
    ntax = taxa;
    nchar = chars;
    charsetCount = 0;
    taxsetCount = 0;
    constraintCount = 0;
    // These two arrays have a fixed size and no row in the table, so FillArray does not reach
    // them.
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
    // With nothing allocated this prints no message, but the hook below still runs.
    if (FreeHeapArrays(heapArrays) > 0)
        PrintMessage("%s   Deleting old matrix\n", messageIndent);
    userTreeRoot = nullptr;
    // ntax, nchar and matrixDefined are not cleared in this function; resetting them is left to
    // the hook. Without a hook they keep their values and the result is 0.
    return matrixDeletedHook != nullptr ? matrixDeletedHook() : 0;
}
