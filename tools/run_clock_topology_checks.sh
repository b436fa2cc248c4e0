#!/usr/bin/env bash
# The full prior-only checks of the clock topology moves: every case, the
# ones the test suite leaves out included, each run SCALE times longer than
# in the suite (default 20), in the given build folder (default build). The
# reference numbers come from tools/make_clock_prior_reference.py.
#   tools/run_clock_topology_checks.sh [build-folder] [scale]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scale=${2:-20}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target test_mcmc
QUORLIN_SAMPLER_SCALE=$scale "$dir/test_mcmc" --gtest_filter='*CoalescentPrior*:*CalibratedPrior*:*PriorOnlyClockRun*'
