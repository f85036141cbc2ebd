#!/usr/bin/env bash
# Installs what is missing, builds calden and starts it on the bundled demo.
# The demo's machine settings go to a folder of the build, so nothing outside the checkout
# changes; the user's own settings (current project, language) live in ~/.config/calden.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/run"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCALDEN_BUILD_TESTS=OFF -DCALDEN_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"

config="$build/demo-config"
mkdir -p "$config/calden"
# Strings in a settings file escape backslashes and quotes; sed then needs its own escapes.
reg_text=$(printf '%s' "$root/demo" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g')
demo_dir=$(printf '%s' "$reg_text" | sed -e 's/[\\&|]/\\&/g')
sed "s|@DEMO_DIR@|$demo_dir|g" "$root/demo/machine.reg.in" >"$config/calden/machine.reg"
export XDG_CONFIG_DIRS="$config${XDG_CONFIG_DIRS:+:$XDG_CONFIG_DIRS}"

exec "$build/calden" "$@"
