#!/usr/bin/env bash
# Builds into build/ (or the folder and cmake options given): everything, or
# with --programs only what a user runs (the installers, make_release and
# their resources), as the demo does.
#   scripts/build.sh [--programs] [dir] [cmake options]
set -euo pipefail
cd "$(dirname "$0")/.."
target=()
if [ "${1:-}" = --programs ]; then target=(--target programs); shift; fi
dir=${1:-build}; shift || true
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)" "${target[@]}"
