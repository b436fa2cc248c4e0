// Packed bit sets: bit i lies in int i / BITS_PER_LONG at position
// i % BITS_PER_LONG. The parsimony sets and tip states use them.
#pragma once

constexpr int BITS_PER_LONG = 32;

// 1 when bit i is set, else 0.
inline int TestBit(int i, const int *bits) {
    return static_cast<int>((static_cast<unsigned>(bits[i / BITS_PER_LONG]) >> (i % BITS_PER_LONG)) & 1u);
}

inline void SetBitOn(int i, int *bits) {
    bits[i / BITS_PER_LONG] = static_cast<int>(static_cast<unsigned>(bits[i / BITS_PER_LONG]) |
                                               (1u << (i % BITS_PER_LONG)));
}

inline void ToggleBit(int i, int *bits) {
    bits[i / BITS_PER_LONG] = static_cast<int>(static_cast<unsigned>(bits[i / BITS_PER_LONG]) ^
                                               (1u << (i % BITS_PER_LONG)));
}
