#!/usr/bin/env bash
# The full prior-only checks of the branch-length, clock-rate and tree-prior
# moves: every case, each run SCALE times longer than in the test suite
# (default 20), in the given build folder (default build). The test suite
# runs a fast subset of the same cases at scale 1.
#   tools/run_brlen_sampler_checks.sh [build-folder] [scale]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scale=${2:-20}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target test_mcmc
QUORLIN_SAMPLER_SCALE=$scale "$dir/test_mcmc" \
  --gtest_filter='*PriorOnlyBrlens*:*PriorOnlyClockRate*:*FrozenTreeTargets*:*TreePriorKinds*:*ClockRateMove*:*UnconstrainedMoves*'
