#!/usr/bin/env bash
# Anonymous memory at its peak over the demo's whole key log (title, walk,
# message, guest book, shop, the guard's battle, save), played headless on
# the virtual clock with the real MIDI output: FluidSynth with the SoundFont
# (KESTREL_SOUNDFONT or Debian's General MIDI one) into the program's sound
# output. It runs the disabled measuring case of the application tests
# (tests/app/test_ReplayMemory.cpp) RUNS times (default 3) and prints each
# run's figures and the machine's load.
# Usage: bench/replay_memory.sh [build dir] [runs]
set -euo pipefail
build=${1:-build/release}
runs=${2:-3}
program="$build/tests/tests_app"
[ -x "$program" ] || { echo "$program is not built (run the release build first)" >&2; exit 1; }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
echo "replay memory: load: $(uptime | sed 's/.*load average/load average/')"
for _ in $(seq "$runs"); do
  "$program" --gtest_also_run_disabled_tests --gtest_filter='ReplayMemory.*' --gtest_brief=1 | grep '^replay memory'
done
echo "replay memory: done, load: $(uptime | sed 's/.*load average/load average/')"
