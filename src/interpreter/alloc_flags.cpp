/*
 * Ties the calloc and free of long-lived arrays to their entries in allocFlags. AllocHeapArray
 * tests the flag and hands over to AllocFlaggedArray, which sets it only after success;
 * FreeHeapArrays clears it again.
 */
#include "interpreter/alloc_flags.h"

#include <cstdint>
#include <cstdlib>

#include "interpreter/output.h"

int allocFlags[NUM_ALLOC_FLAGS];

int AllocHeapArray(const HeapArray &array, size_t count, const char *routine) {
    if (allocFlags[array.flag] == 1) {
        PrintMessage("%s   %s not free in %s\n", messageIndent, array.name, routine);
        return 1;
    }
    return AllocFlaggedArray(array, count);
}

int AllocFlaggedArray(const HeapArray &array, size_t count) {
    // calloc(0, n) may give nullptr, which would read as a failure.
    size_t elements = count > 0 ? count : 1;
    // Dividing instead of multiplying keeps the size test itself from overflowing.
    void *p = elements <= SIZE_MAX / array.elementSize ? std::calloc(elements, array.elementSize) : nullptr;
    if (p == nullptr) {
        // The byte count in full, also where it does not fit size_t.
        PrintMessage("%s   Problem allocating %s (%.0f)\n", messageIndent, array.name,
                     static_cast<double>(count) * static_cast<double>(array.elementSize));
        return 1;
    }
    array.set(p);
    allocFlags[array.flag] = 1;
    return 0;
}

int FreeHeapArrays(std::span<const HeapArray> group) {
    int freed = 0;
    for (const HeapArray &array : group) {
        if (allocFlags[array.flag] != 1)
            continue;
        std::free(array.get());
        array.set(nullptr);
        freed++;
    }
    // A second pass, because clearing a flag in the first would make the next array that shares it
    // be skipped and leak.
    for (const HeapArray &array : group)
        allocFlags[array.flag] = 0;
    return freed;
}
