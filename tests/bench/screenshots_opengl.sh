#!/usr/bin/env bash
# Runs the screen tests a second time drawn through OpenGL (Mesa's llvmpipe on
# an Xvfb server, the xcb platform) instead of the software scene graph that
# the offscreen platform uses, writes their pictures to
# <build>/screenshots-opengl and lists the pictures by how far they are from
# the software ones (ImageMagick's normalised RMSE), so the two sets can be
# looked at side by side. A difference is usually data or scrolling, so look
# before judging. Fails when a test fails.
#   tests/bench/screenshots_opengl.sh [build folder, default build]
#   JOBS=1 ... runs the test programs one at a time (default 4 at once, each
#   on an Xvfb server of its own: a display has one keyboard focus, which
#   windows of programs sharing it would take from each other)
#   TESTS=regex ... only the ui entries whose names match
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$build/screenshots-opengl
rm -rf "$out" && mkdir -p "$out"
# The ctest entries pin QT_QPA_PLATFORM=offscreen in their own environment,
# which no outer variable overrides: their commands are run here instead,
# with the same environment and folders but the platform and backend replaced.
(cd "$build" && ctest -L ui -R "${TESTS:-.}" --show-only=json-v1) >"$out/tests.json"
status=0
python3 - "$out" "${JOBS:-4}" <<'PY' || status=$?
import concurrent.futures, json, os, subprocess, sys
out, jobs = sys.argv[1], int(sys.argv[2])
tests = json.load(open(os.path.join(out, "tests.json")))["tests"]
# A display number of its own for each program, far from the usual ones:
# one just given back can still be held by the server that is going away.
def run(numbered):
    display, test = numbered
    env = dict(os.environ)
    cwd = None
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            env.update(v.split("=", 1) for v in prop["value"])
        if prop["name"] == "WORKING_DIRECTORY":
            cwd = prop["value"]
    env.update(QT_QPA_PLATFORM="xcb", QSG_RHI_BACKEND="opengl", QSG_INFO="1", NIMBREL_SCREENSHOT_DIR=out)
    command = ["xvfb-run", f"--server-num={display}", "-s", "-screen 0 1920x1080x24 -nolisten tcp", *test["command"]]
    done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, timeout=600)
    with open(os.path.join(out, test["name"] + ".log"), "w") as log:
        log.write(done.stdout + done.stderr)
    return test["name"], done.returncode, "Loading backend software" in done.stdout + done.stderr
failed = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for name, code, software in pool.map(run, enumerate(tests, start=170)):
        print(f"{'passed' if code == 0 else 'FAILED'} {name}{'  (drew in software)' if software else ''}")
        failed += code != 0
print(f"{len(tests) - failed} of {len(tests)} passed drawn through OpenGL; logs in {out}")
sys.exit(1 if failed else 0)
PY
for f in "$out"/*.png; do
  name=$(basename "$f")
  [ -f "$build/screenshots/$name" ] || continue
  metric=$( (compare -metric RMSE "$build/screenshots/$name" "$f" null: 2>&1 || true) | sed -n 's/.*(\(.*\)).*/\1/p')
  printf '%s %s\n' "${metric:-?}" "$name"
done | sort -g -r | head -20
exit "$status"
