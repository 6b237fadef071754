#!/bin/sh
# The font atlas's cost, pinned to one core: the starting atlas, and the frame that first shows a
# text in a new script (goal: under 50 ms), as font_glyphs_bench measures them. Of the five runs of
# first_system_font_of_the_process only the first starts fontconfig; the others find it started.
#   launcher/bench/font_glyphs.sh [BUILD_DIR] [CORE]     (defaults: build, 2)
# Run by hand on a quiet machine; not part of the tests.
set -eu
build=${1:-build}
bench=$build/launcher/bench/font_glyphs_bench
[ -x "$bench" ] || { echo "build $bench first (scripts/build $build)" >&2; exit 1; }
exec taskset -c "${2:-2}" "$bench" --benchmark_repetitions=5
