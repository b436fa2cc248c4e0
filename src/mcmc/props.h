// The Props menu: the proposal rates and tunings of the cells that the next
// run copies into its move kinds, edited from the console one item at a
// time.
#pragma once

// Item n edits cell n - 1.
constexpr int NUM_PROPS_ITEMS = 40;

// Command handler; needs no matrix and always returns 0.
int DoProps();
