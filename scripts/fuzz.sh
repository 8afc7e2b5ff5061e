#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz; warnings are errors, so the rules library
# is proven clean under clang too) and runs each for SECONDS seconds
# (default 15) from its seed corpus in fuzz/corpus/<target>. New inputs go to
# build-fuzz/corpus/, a crashing input to build-fuzz/artifacts/. Prints the executions reached
# per target and exits non-zero when a target found a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-15}"

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DBOXFEGER_FUZZ=ON -DBOXFEGER_BUILD_TESTS=OFF -DBOXFEGER_WERROR=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_session fuzz_helpers fuzz_mail fuzz_framer

summary=()
failed=0
for target in session helpers mail framer; do
  work="build-fuzz/corpus/$target"
  artifacts="build-fuzz/artifacts/$target/"
  mkdir -p "$work" "$artifacts"
  log="build-fuzz/fuzz_$target.log"
  echo "== fuzz_$target for ${seconds} s"
  rc=0
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
    "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -max_len=8192 -artifact_prefix="$artifacts" "$work" "fuzz/corpus/$target" \
    >"$log" 2>&1 || rc=$?
  grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::|==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' "$log" | tail -n 20 || true
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$rc" -ne 0 ]; then
    failed=1
    tail -n 60 "$log"
    summary+=("fuzz_$target: FAILED (exit $rc) after ${execs:-?} executions; see $log and $artifacts")
  else
    summary+=("fuzz_$target: ${execs:-?} executions in ${seconds} s, no crash")
  fi
done

echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
