#!/usr/bin/env bash
# The chain loop's sampler checks at full length: the prior-only run of
# every heat through the swaps and the reweighted swaps, each run SCALE
# times longer than in the test suite (default 20), in the given build
# folder (default build). The debug build's consistency check runs with
# them when the folder is a Debug build.
#   tools/run_loop_sampler_checks.sh [build-folder] [scale]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scale=${2:-20}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" --target test_mcmc
QUORLIN_SAMPLER_SCALE=$scale "$dir/test_mcmc" \
  --gtest_filter='ChainLoop.APriorOnlyRunSamplesThePriorAtEveryHeat:SwapsWithReweighting.*:HeatSwaps.EveryPairCanBeDrawn'
