#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) on the project's own sources, not tests/ or build/, with the
# compile commands of the dev build; fails on any finding. Files run in parallel.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# Configuring is enough: the generated headers the sources include (the schema of device
# descriptions, modbus/CMakeLists.txt; the DTM's built-in English, dtm/CMakeLists.txt) are written
# at configure time.
cmake --preset dev >/dev/null

# run-clang-tidy takes regular expressions over the compile commands' file names.
escaped_root=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')
run-clang-tidy -quiet -p "$root/build/dev" -j "$(nproc)" "^$escaped_root/(?!tests/|build/)"
