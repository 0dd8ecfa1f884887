#!/usr/bin/env bash
# Runs one fuzz target for a while over its committed corpus; what it finds
# goes into a working folder (the committed corpus is only read).
#   tests/fuzz/run.sh <fuzz build folder> <target> <seconds> <working folder> [libFuzzer options...]
# Exits non-zero when the target crashed, a sanitizer reported, an invariant
# broke, or memory ran over its limit; the input is kept as
# <working folder>/<target>-crash-… (or -oom-, -leak-, -timeout-).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$1 target=$2 seconds=$3 work=$4
shift 4

# Inputs as long as a real answer or upload needs, no longer: longer inputs only slow the search.
case "$target" in
  client_records | client_channel) max_len=32768 ;;
  server_multipart) max_len=40000 ;;   # beyond the 16 KB limit of a part's headers
  *) max_len=8192 ;;
esac

mkdir -p "$work/corpus"
options=(
  -max_total_time="$seconds" -max_len="$max_len"
  -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10
  -artifact_prefix="$work/$target-" -print_final_stats=1
)
[ -f "$here/dict/$target.dict" ] && options+=(-dict="$here/dict/$target.dict")
# The targets' own sanitizer settings, whatever the caller's (the sanitized
# suite's slow unwinding is no use here): a smaller quarantine keeps several
# targets side by side within memory. FUZZ_ASAN_OPTIONS replaces them.
export ASAN_OPTIONS=${FUZZ_ASAN_OPTIONS:-quarantine_size_mb=64:detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
unset LSAN_OPTIONS
export QT_QPA_PLATFORM=offscreen
exec "$build/$target" "${options[@]}" "$@" "$work/corpus" "$here/corpus/$target"
