#!/usr/bin/env bash
# Runs every fuzz entry point coverage-guided for a while (libFuzzer over g++
# instrumentation), growing a working corpus under the build folder from the
# seeds and past failures in tests/fuzz. An input that breaks a property is
# kept under BUILD/artifacts/NAME/; once fixed, add it to
# tests/fuzz/regressions/NAME/ so that `make test` replays it from then on.
set -euo pipefail
build="${1:-build/fuzz}"
seconds="${2:-60}"
jobs="${3:-2}"
cd "$(dirname "$0")/.."

targets=()
for source in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  seeds=("tests/fuzz/corpus/$name")
  [[ -d "tests/fuzz/regressions/$name" ]] && seeds+=("tests/fuzz/regressions/$name")
  echo "== $name: ${seconds}s"
  if ! "$build/tests/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}"; then
    failed+=("$name")
  fi
done

if ((${#failed[@]})); then
  echo "broken: ${failed[*]} (inputs under $build/artifacts/)" >&2
  exit 1
fi
