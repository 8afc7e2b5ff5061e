#!/usr/bin/env bash
# Builds the tests of the session, the message list and the mail decoding with AddressSanitizer
# and UndefinedBehaviorSanitizer (in build-asan) and runs them: any finding fails the run.
# A subset, so that the test script stays within its time: these are the tests that feed the
# server's data through the parsers.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=(
  tst_stepmachine tst_stepmachinefuzz tst_sessionpipelined tst_sessionscripted
  tst_sessionhostile tst_sessionrest tst_deletion tst_commandinjection
  tst_messagelist tst_headerfields tst_messageselection tst_mailtext tst_messagepreview
  tst_htmltext tst_visibletext tst_sessionids tst_replyframer tst_listingunits
  tst_messagelistorder
)
# Only the tests this tree has.
present=()
for t in "${tests[@]}"; do
  grep -rqs --include=CMakeLists.txt "NAME $t " tests && present+=("$t")
done

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBOXFEGER_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$(nproc)" --target "${present[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
pattern="^($(IFS='|'; echo "${present[*]}"))\$"
echo "== sanitizer build: ${#present[@]} test programs"
ctest --test-dir build-asan -R "$pattern" --output-on-failure -j"$(nproc)"
