// A test program that links the top layer starts as the program does: the
// command tables and every hook are registered before any test runs, also
// for the tests that call a lower layer's routines directly.
#include "interpreter/layer_hooks.h"

namespace {

[[maybe_unused]] const int registered = (RegisterLayerHooks(), 0);

} // namespace
