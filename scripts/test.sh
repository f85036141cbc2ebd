#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
# Builds with the dev preset (build/dev), warnings as errors.
#   --werror    warnings as errors, as every preset of the suite does (kept for callers)
#   --sanitize  the asan preset (build/asan): AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The presets of CMakePresets.json: dev warns as errors already; asan adds the sanitizers.
preset=dev
for arg in "$@"; do
    case "$arg" in
    --werror) ;;
    --sanitize) preset=asan ;;
    *) echo "usage: $0 [--werror] [--sanitize]" >&2; exit 2 ;;
    esac
done
build="$root/build/$preset"

bash "$root/scripts/setup.sh"

jobs=$(nproc)
cd "$root"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
# The suite runs on a session bus of its own, which starts nothing the user registered.
cd "$build"
dbus-run-session --config-file="$root/tests/data/dbus/session.conf" -- \
    ctest --output-on-failure -j "$jobs" --no-tests=error
