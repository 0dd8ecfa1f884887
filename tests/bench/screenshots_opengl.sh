#!/usr/bin/env bash
# Runs the screen tests a second time drawn through OpenGL (Mesa's llvmpipe on
# an Xvfb server) instead of the software scene graph that the offscreen
# platform uses, writes their pictures to <build>/screenshots-opengl and lists
# the pictures by how far they are from the software ones (ImageMagick's
# normalised RMSE), so the two sets can be looked at side by side. Asserts
# nothing; a difference is usually data or scrolling, so look before judging.
#   tests/bench/screenshots_opengl.sh [build folder, default build]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=$build/screenshots-opengl
mkdir -p "$out"
(cd "$build" && xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  env QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl NIMBREL_SCREENSHOT_DIR="$out" ctest -L ui -j4 || true)
for f in "$out"/*.png; do
  name=$(basename "$f")
  [ -f "$build/screenshots/$name" ] || continue
  metric=$(compare -metric RMSE "$build/screenshots/$name" "$f" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
  printf '%s %s\n' "${metric:-?}" "$name"
done | sort -g -r | head -20
