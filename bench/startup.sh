#!/usr/bin/env bash
# Start-up time: from exec of the program to its first presented frame, as a
# new user sees it. Runs the program in a game folder (default: the demo game
# written into a temporary folder) with KESTREL_EXIT_AFTER_FIRST_FRAME set, N
# times (default 15), and prints the median, minimum and maximum in ms.
# FRAME=n measures to the n-th presented frame instead (the first is the
# black board shown as the window opens; the logo comes some frames later).
# Needs an X display (DISPLAY; e.g. under xvfb-run) unless SDL_VIDEODRIVER says otherwise.
# Usage: bench/startup.sh [build dir] [runs] [game folder]
set -euo pipefail
build=${1:-build/release}
runs=${2:-15}
game=${3:-}
if [ -z "$game" ]; then
  game=$(mktemp -d)
  trap 'rm -rf "$game"' EXIT
  "$build/tools/demogame/demogame" "$game" >/dev/null
fi
cp "$build/kestrel" "$game/kestrel"
cd "$game"
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s.%N)
  line=$(KESTREL_EXIT_AFTER_FIRST_FRAME=${FRAME:-1} ./kestrel Play Title Window 2>&1 >/dev/null | grep 'frame presented at' || true)
  [ -n "$line" ] || { echo "no frame was presented" >&2; exit 1; }
  shown=${line##* }
  times+=("$(echo "($shown - $start) * 1000" | bc -l)")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR]=$1} END {
  m = (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2
  printf "start-up to presented frame '"${FRAME:-1}"': median %.1f ms (min %.1f, max %.1f, %d runs)\n", m, v[1], v[NR], NR }'
