#!/usr/bin/env bash
# The soak: plays the demo headless with seeded random keys for a wall-clock
# duration (default an hour) on the virtual clock, sampling resident memory
# every minute, and fails when a run ends in an error, hangs, or the second
# half of the run grows by more than MAX_GROWTH_KB (default 1024 KiB). It runs
# the soak case of the application tests (tests/app/test_ReplaySoak.cpp) from
# a copy of the test program, so that a rebuild meanwhile does not touch it.
# Usage: bench/soak.sh [seconds] [build dir] [seed]
set -euo pipefail
seconds=${1:-3600}
build=${2:-build/release}
seed=${3:-1}
program="$build/tests/tests_app"
[ -x "$program" ] || { echo "$program is not built (run the release build first)" >&2; exit 1; }
copy=$(mktemp)
trap 'rm -f "$copy"' EXIT
cp "$program" "$copy"
chmod +x "$copy"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
echo "soak: ${seconds}s, seed $seed, load: $(uptime | sed 's/.*load average/load average/')"
# The test's watchdog ends a hang within a frame; this bound ends anything else.
KESTREL_SOAK_SECONDS=$seconds KESTREL_SOAK_SAMPLE_SECONDS=${SAMPLE_SECONDS:-60} \
  KESTREL_SOAK_MAX_GROWTH_KB=${MAX_GROWTH_KB:-1024} KESTREL_SOAK_SEED=$seed \
  timeout $((seconds + 600)) "$copy" --gtest_filter='ReplaySoak.*' --gtest_brief=1
echo "soak: done, load: $(uptime | sed 's/.*load average/load average/')"
