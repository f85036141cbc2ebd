#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   --werror    treat compiler warnings as errors
#   --sanitize  build and run with AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
werror=OFF
sanitize=OFF
build="$root/build/test"
for arg in "$@"; do
    case "$arg" in
    --werror) werror=ON ;;
    --sanitize) sanitize=ON; build="$root/build/sanitize" ;;
    *) echo "usage: $0 [--werror] [--sanitize]" >&2; exit 2 ;;
    esac
done

bash "$root/scripts/setup.sh"

jobs=$(nproc)
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCALDEN_WERROR="$werror" \
    -DCALDEN_SANITIZE="$sanitize"
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
# The suite runs on a session bus of its own, which starts nothing the user registered.
cd "$build"
dbus-run-session --config-file="$root/tests/data/dbus/session.conf" -- \
    ctest --output-on-failure -j "$jobs" --no-tests=error
