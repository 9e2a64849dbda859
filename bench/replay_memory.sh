#!/usr/bin/env bash
# Anonymous memory at its peak over the demo's whole key log (title, walk,
# message, guest book, shop, the guard's battle, save), played headless on
# the virtual clock with the real MIDI output: FluidSynth with the SoundFont
# (KESTREL_SOUNDFONT or Debian's General MIDI one) into the program's sound
# output. It runs the measuring case of the application tests
# (tests/app/test_ReplayMemory.cpp, present only with KESTREL_MEASURE_REPLAY_MEMORY=1) RUNS times (default 3) and prints each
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
  KESTREL_MEASURE_REPLAY_MEMORY=1 "$program" --gtest_filter='ReplayMemory.*' --gtest_brief=1 | grep '^replay memory'
done
echo "replay memory: done, load: $(uptime | sed 's/.*load average/load average/')"
