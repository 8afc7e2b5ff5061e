#!/usr/bin/env bash
# Proves that the sources and tests build with clang under the build's own warnings
# (-Wall -Wextra, and -Werror whatever the build was configured with): every file of BUILD_DIR's
# compile_commands.json (default: build) is compiled once more with clang++, syntax only, on
# JOBS processes (default 2). Run it after the normal build, which generates the moc files that
# the sources include; the generated files themselves are not checked, nor the rules library's
# files, which the fuzz build (scripts/fuzz.sh) compiles with clang and -Werror already. Prints
# clang's diagnostics and the files that failed, and exits non-zero when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
jobs="${JOBS:-2}"

if [ ! -f "$build/compile_commands.json" ]; then
  echo "clang-check: $build/compile_commands.json is missing: build first" >&2
  exit 2
fi

python3 - "$build/compile_commands.json" "$jobs" <<'PY'
import json
import os
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

database, jobs = sys.argv[1], int(sys.argv[2])
build = os.path.realpath(os.path.dirname(database))
with open(database) as f:
    entries = json.load(f)

# A file built for several targets (the tests' settings guard) is checked once; files that the
# build generates (moc's) are not the project's text and are left out, and so are the rules
# library's, which the fuzz build compiles with clang.
commands = {}
for entry in entries:
    if entry["file"] in commands or os.path.commonpath(
            [os.path.realpath(entry["file"]), build]) == build:
        continue
    words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    if any("boxfeger_rules.dir" in word for word in words):
        continue
    args = ["clang++"]
    skip = False
    for word in words[1:]:
        if skip:
            skip = False
        elif word == "-o":
            skip = True
        elif word != "-c":
            args.append(word)
    commands[entry["file"]] = (entry["directory"], args + ["-Werror", "-fsyntax-only"])

def check(item):
    file, (directory, args) = item
    result = subprocess.run(args, cwd=directory, capture_output=True, text=True)
    return file, result.returncode, result.stderr

start = time.monotonic()
failed = []
with ThreadPoolExecutor(max_workers=jobs) as pool:
    for file, code, diagnostics in pool.map(check, sorted(commands.items())):
        if diagnostics:
            sys.stdout.write(diagnostics)
        if code != 0:
            failed.append(file)
seconds = time.monotonic() - start
print(f"clang-check: {len(commands)} files, {len(failed)} failed, {seconds:.0f} s on {jobs} jobs")
for file in failed:
    print(f"  failed: {file}")
sys.exit(1 if failed else 0)
PY
