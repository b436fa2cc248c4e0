#!/usr/bin/env bash
# The full checks of the model-parameter moves: every case of the move
# sampler and of the prior-only runs (the codon models among them), the
# kind of the multistate frequencies alone, and the real-alignment runs on
# all 54 taxa, each run SCALE times longer than in the test suite (default
# 10), in the given build folder (default build). The test suite runs a
# fast subset of the same cases at scale 1. The targets come from
# tools/make_param_move_targets.py.
#   tools/run_param_move_checks.sh [build-folder] [scale]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scale=${2:-10}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target test_mcmc
QUORLIN_SAMPLER_SCALE=$scale "$dir/test_mcmc" \
  --gtest_filter='*MoveSampler*:*PriorOnlyParams*:*MultistateAlone*:*RealAlignmentMixes*'
