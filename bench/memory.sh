#!/usr/bin/env bash
# Memory at the title with its music playing, as a new user sees it: starts
# the program in a game folder (default: the demo game written into a
# temporary folder) in a window, waits until the title plays (default 6 s),
# and prints its resident memory from /proc: anonymous, file-backed and
# total, then ends the program. Repeats N times (default 3) and prints the
# median of each figure in MB.
# Needs an X display (DISPLAY; e.g. under xvfb-run) and a sound output
# (SDL_AUDIODRIVER=disk with SDL_DISKAUDIOFILE=/dev/null plays into nothing at the pace of a sound card).
# Usage: bench/memory.sh [build dir] [runs] [seconds] [game folder]
set -euo pipefail
build=${1:-build/release}
runs=${2:-3}
wait=${3:-6}
game=${4:-}
if [ -z "$game" ]; then
  game=$(mktemp -d)
  trap 'rm -rf "$game"' EXIT
  "$build/tools/demogame/demogame" "$game" >/dev/null
fi
cp "$build/kestrel" "$game/kestrel"
cd "$game"
anon=() file=() total=()
for _ in $(seq "$runs"); do
  ./kestrel Play Title Window >/dev/null 2>&1 &
  pid=$!
  sleep "$wait"
  if ! kill -0 "$pid" 2>/dev/null; then echo "the program ended before the title" >&2; exit 1; fi
  read -r a f t < <(awk '/^RssAnon/ {a=$2} /^RssFile/ {f=$2} /^VmRSS/ {t=$2} END {print a, f, t}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  anon+=("$a") file+=("$f") total+=("$t")
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {m = (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2; printf "%.1f", m / 1024}'; }
echo "resident memory at the title with music ($runs runs, median): anonymous $(median "${anon[@]}") MB, file-backed $(median "${file[@]}") MB, total $(median "${total[@]}") MB"
