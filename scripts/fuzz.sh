#!/usr/bin/env bash
# Runs every fuzz entry point coverage-guided for a while (libFuzzer over g++
# instrumentation), growing a working corpus under the build folder from the
# seeds and past failures in tests/fuzz. An input that breaks a property,
# trips a sanitizer, crashes, hangs or runs out of memory is kept under
# BUILD/artifacts/NAME/ and a command to replay it is printed; once fixed, add
# it to tests/fuzz/regressions/NAME/ so that `make test` replays it from then on.
set -euo pipefail
build="${1:-build/fuzz}"
seconds="${2:-60}"
jobs="${3:-2}"
cd "$(dirname "$0")/.."

# A sanitizer report ends the process with exit status 1 by default, which
# libFuzzer does not see as a crash, so the input would be lost: abort instead.
# These come last so that they win over the caller's settings.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}abort_on_error=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}abort_on_error=1:print_stacktrace=1"

targets=()
for source in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

failed=()
findings=()
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  seeds=("tests/fuzz/corpus/$name")
  [[ -d "tests/fuzz/regressions/$name" ]] && seeds+=("tests/fuzz/regressions/$name")
  # What this run writes is newer than this mark (an input found again is written again).
  touch "$build/artifacts/.mark"
  echo "== $name: ${seconds}s"
  if ! "$build/tests/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}"; then
    failed+=("$name")
    kept=$(find "$artifacts" -maxdepth 1 -type f -newer "$build/artifacts/.mark" | sort)
    if [[ -z "$kept" ]]; then
      findings+=("$name: stopped without keeping an input (see its output above)")
    fi
    while IFS= read -r input; do
      [[ -n "$input" ]] && findings+=("$name: $input; replay: $build/tests/$target $input")
    done <<<"$kept"
  fi
done
rm -f "$build/artifacts/.mark"

if ((${#failed[@]})); then
  echo "broken: ${failed[*]}" >&2
  printf '  %s\n' "${findings[@]}" >&2
  exit 1
fi
