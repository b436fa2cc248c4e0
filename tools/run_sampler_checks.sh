#!/usr/bin/env bash
# The full sampler checks: the cases of a group, the ones the test suite
# leaves out included, each run SCALE times longer than in the suite, in the
# given build folder (default build, configured RelWithDebInfo when it has
# no cache yet; a Debug folder adds the loop's consistency check). The test
# suite runs a fast subset of the same cases at scale 1.
#   tools/run_sampler_checks.sh GROUP [build-folder] [scale]
# Groups (default scale):
#   loop      the prior-only run of every heat, swaps and reweighted swaps (20)
#   brlen     branch-length, clock-rate and tree-prior moves (20)
#   params    model-parameter moves, the codon models among them, the
#             multistate frequencies alone, the real-alignment mixes (10)
#   topology  unrooted topology moves: prior-only and exact posteriors (20)
#   clock     clock topology moves: coalescent and calibrated trees (20)
#   all       every group in turn
# The long two-run comparison on real data is tools/run_topology_long_check.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
group=${1:?a group: loop, brlen, params, topology, clock or all}
dir=${2:-build}

declare -A filters=(
  [loop]='ChainLoop.APriorOnlyRunSamplesThePriorAtEveryHeat:SwapsWithReweighting.*:HeatSwaps.EveryPairCanBeDrawn'
  [brlen]='*PriorOnlyBrlens*:*PriorOnlyClockRate*:*FrozenTreeTargets*:*TreePriorKinds*:*ClockRateMove*:*UnconstrainedMoves*'
  [params]='*MoveSampler*:*PriorOnlyParams*:*MultistateAlone*:*RealAlignmentMixes*'
  [topology]='*PriorOnlyTopology*:*TopologyPosterior*'
  [clock]='*CoalescentPrior*:*CalibratedPrior*:*PriorOnlyClockRun*'
)
declare -A scales=([loop]=20 [brlen]=20 [params]=10 [topology]=20 [clock]=20)

if [ "$group" = all ]; then
  groups=(loop brlen params topology clock)
elif [ -n "${filters[$group]+set}" ]; then
  groups=("$group")
else
  echo "unknown group $group" >&2
  exit 2
fi

if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" --target test_mcmc
for g in "${groups[@]}"; do
  echo "== $g"
  QUORLIN_SAMPLER_SCALE=${3:-${scales[$g]}} "$dir/test_mcmc" --gtest_filter="${filters[$g]}"
done
