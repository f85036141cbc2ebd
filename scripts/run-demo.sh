#!/usr/bin/env bash
# Installs what is missing, builds calden and starts it on the bundled demo.
# The demo's machine settings, its project files and its simulated devices go to a folder of
# the build, so neither the checkout nor anything outside it changes; the user's own settings
# (current project, language) live in ~/.config/calden. Delete build/release/demo to start
# afresh.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The release preset: optimised with debug information, the program alone.
build="$root/build/release"

# Only what the user needs is printed; the set-up and build output goes to a log.
mkdir -p "$build"
log="$build/run-demo.log"
if [ ! -x "$build/calden" ]; then
    echo "Setting up and building Calden: the first time takes about 10 minutes on two cores."
else
    echo "Building Calden's changes, if any."
fi
if ! { bash "$root/scripts/setup.sh" && cd "$root" && cmake --preset release &&
    cmake --build --preset release -j "$(nproc)"; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "The build failed; the whole log is $log" >&2
    exit 1
fi
echo "Starting Calden on the demo plant."

# Project files the user changed are kept from run to run; the catalogue follows the checkout.
demo="$build/demo"
mkdir -p "$demo/projects"
cp -n "$root"/demo/projects/*.pfr "$demo/projects/"
cp "$root/demo/projects/projects.xml" "$demo/projects/"
cp -n "$root/demo/simulated-plant.xml" "$demo/"
export CALDEN_SIMULATED_PLANT="$demo/simulated-plant.xml"

config="$build/demo-config"
mkdir -p "$config/calden"
# Strings in a settings file escape backslashes and quotes; sed then needs its own escapes.
reg_escape() {
    printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' | sed -e 's/[\\&|]/\\&/g'
}
sed -e "s|@PROJECT_DIR@|$(reg_escape "$demo/projects")|g" \
    -e "s|@SCHEMA_DIR@|$(reg_escape "$root/demo/schema")|g" \
    "$root/demo/machine.reg.in" >"$config/calden/machine.reg"
export XDG_CONFIG_DIRS="$config${XDG_CONFIG_DIRS:+:$XDG_CONFIG_DIRS}"

# PT-103 is a transmitter on the plant network: a device simulator serves it over Modbus TCP
# on 127.0.0.1:15020 while the demo runs.
"$build/devicesim/calden-device-sim" --port 15020 --tag PT-103 \
    --description "$root/demo/descriptions/pressure-transmitter.xml" \
    </dev/null >"$build/device-sim.log" 2>&1 &
simulator_pid=$!
trap 'kill "$simulator_pid" 2>/dev/null || true' EXIT

"$build/calden" "$@"
