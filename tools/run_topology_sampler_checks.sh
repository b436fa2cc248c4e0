#!/usr/bin/env bash
# The full checks of the unrooted topology moves: the prior-only runs and the
# runs against the exact posteriors of tools/make_topology_posteriors.py,
# each SCALE times longer than in the test suite (default 20), in the given
# build folder (default build). The test suite runs the same cases at scale
# 1; the long two-run comparison on real data is
# tools/run_topology_long_check.sh.
#   tools/run_topology_sampler_checks.sh [build-folder] [scale]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scale=${2:-20}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target test_mcmc
QUORLIN_SAMPLER_SCALE=$scale "$dir/test_mcmc" --gtest_filter='*PriorOnlyTopology*:*TopologyPosterior*'
