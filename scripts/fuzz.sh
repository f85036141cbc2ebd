#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz (fuzz preset, build/fuzz), replays every corpus,
# then fuzzes each harness in one of two ways:
#   --ci                what CI runs: each harness for its own fixed number of runs (ci_runs
#                       below) from seed 1, so that the same tree always gets the same verdict
#   --runs N            each harness for N runs from a fixed seed, in the same way
#   --seed S            the seed of --ci and --runs (default 1)
#   --seconds N         explores: each harness for N seconds from a seed of libFuzzer's choosing
#                       (default: $CALDEN_FUZZ_SECONDS or 45; 0 replays only)
#   --minimise HARNESS [DIR...]
#                       merges the harness's corpus and the inputs in DIR... into a minimal
#                       corpus and puts it in place of tests/fuzz/corpus/HARNESS; inputs named
#                       regression-* are kept as they are
#   HARNESS...          only these harnesses (fuzz_settings_file, ...); default all
# Fuzzing works on a temporary copy of each corpus: the tree's corpus changes only through
# --minimise. Inputs that break a harness are kept in build/fuzz/artifacts/; once the fault is
# mended, such an input goes into tests/fuzz/corpus/HARNESS/ as regression-<what it broke>, and
# every replay checks it from then on. Everything runs with temporary XDG directories and
# TMPDIR, so no run touches a real user's settings.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
corpora="$root/tests/fuzz/corpus"
build="$root/build/fuzz"
bin="$build/tests/fuzz"
artifacts="$build/artifacts"

seconds=${CALDEN_FUZZ_SECONDS:-45}
runs=""  # a number, "ci" for each harness's own count, or empty to fuzz for $seconds
seed=1
minimise=false
harnesses=()
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds=${2:?--seconds needs a number}; runs=""; shift 2 ;;
    --runs) runs=${2:?--runs needs a number}; shift 2 ;;
    --ci) runs=ci; shift ;;
    --seed) seed=${2:?--seed needs a number}; shift 2 ;;
    --minimise) minimise=true; shift ;;
    -*)
        echo "usage: $0 [--ci | --runs N [--seed S] | --seconds N] [HARNESS...]" \
            "| --minimise HARNESS [DIR...]" >&2
        exit 2
        ;;
    *) harnesses+=("$1"); shift ;;
    esac
done
for number in "$seconds" "${runs/#ci/0}"; do
    if ! [[ "$number" =~ ^[0-9]*$ ]]; then
        echo "$0: not a number: $number" >&2
        exit 2
    fi
done
# libFuzzer takes the seed 0 as "choose one".
if ! [[ "$seed" =~ ^[1-9][0-9]*$ ]]; then
    echo "$0: the seed is a number from 1: $seed" >&2
    exit 2
fi
if [ ${#harnesses[@]} -eq 0 ]; then
    if $minimise; then
        echo "$0: --minimise needs a harness" >&2
        exit 2
    fi
    mapfile -t harnesses < <(find "$corpora" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
fi

bash "$root/scripts/setup.sh"
cd "$root"
cmake --preset fuzz >/dev/null
if $minimise; then
    cmake --build --preset fuzz --target "${harnesses[0]}"
else
    cmake --build --preset fuzz --target "${harnesses[@]}"
fi

# Scratch space on tmpfs where there is one: the harnesses write and sync files for every input.
scratch_base=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch_base=/dev/shm
fi
scratch=$(mktemp -d "$scratch_base/calden-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tmp" "$scratch/config" "$scratch/etc" "$scratch/data" "$artifacts"
export TMPDIR="$scratch/tmp"
export XDG_CONFIG_HOME="$scratch/config" XDG_CONFIG_DIRS="$scratch/etc" XDG_DATA_HOME="$scratch/data"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"

# libFuzzer's options for every run: a slow input is a finding too.
common=(-timeout=30 -rss_limit_mb=2048 -print_final_stats=0)
# Longest input the fuzzing makes: the translation files need room; the settings reader is
# slowest on big inputs, where it finds nothing the small ones do not.
max_len() {
    case "$1" in
    fuzz_translation) echo "-max_len=65536" ;;
    *) echo "-max_len=16384" ;;
    esac
}
# CI's number of runs for each harness: about 30 s of processor time each (measured as the runs of
# a timed run from the tree's corpus), so that the step takes no longer than 45 s a harness did.
# A slower harness gets fewer runs, not more time.
ci_runs() {
    case "$1" in
    fuzz_plugin_event | fuzz_device_backup) echo 250000 ;;
    fuzz_device_description) echo 90000 ;;
    fuzz_settings_file | fuzz_project_data) echo 80000 ;;
    fuzz_plant) echo 60000 ;;
    fuzz_project_description) echo 55000 ;;
    fuzz_xml_loader) echo 50000 ;;
    fuzz_catalogue) echo 20000 ;;
    fuzz_settings_api) echo 12000 ;;
    fuzz_local_server) echo 1500 ;; # a server, its threads and translation instances per input
    *) echo 10000 ;; # fuzz_translation, and a new harness until it is measured
    esac
}
# The words of each harness's format, for the mutations.
dictionary() {
    case "$1" in
    fuzz_settings_*) echo "-dict=$root/tests/fuzz/dict/settings.dict" ;;
    fuzz_device_description) echo "-dict=$root/tests/fuzz/dict/device-description.dict" ;;
    *) echo "-dict=$root/tests/fuzz/dict/xml.dict" ;;
    esac
}

if $minimise; then
    harness=${harnesses[0]}
    extra=("${harnesses[@]:1}")
    # The regression inputs stay as they are, under their names; the rest is merged.
    kept="$scratch/kept" current="$scratch/current" merged="$scratch/merged"
    mkdir -p "$kept" "$current" "$merged" "$corpora/$harness"
    find "$corpora/$harness" -maxdepth 1 -type f -name 'regression-*' -exec cp {} "$kept/" \;
    find "$corpora/$harness" -maxdepth 1 -type f ! -name 'regression-*' -exec cp {} "$current/" \;
    "$bin/$harness" "${common[@]}" -merge=1 "$merged" "$current" "${extra[@]}"
    rm -rf "${corpora:?}/$harness"
    mkdir -p "$corpora/$harness"
    find "$merged" "$kept" -maxdepth 1 -type f -exec cp {} "$corpora/$harness/" \;
    echo "fuzz: $harness: $(find "$corpora/$harness" -type f | wc -l) inputs," \
        "$(du -sh "$corpora/$harness" | cut -f1)"
    exit 0
fi

# Each input of the tree's corpus once, by name: nothing is written beside them.
for harness in "${harnesses[@]}"; do
    echo "fuzz: replaying the corpus of $harness"
    find "$corpora/$harness" -type f -print0 | sort -z |
        xargs -0 -r "$bin/$harness" "${common[@]}" 2>"$scratch/replay.log" ||
        { cat "$scratch/replay.log" >&2; exit 1; }
done

fuzz_for_time() {
    local harness=$1 work=$2
    echo "fuzz: fuzzing $harness for $seconds s"
    cp -r "$corpora/$harness/." "$work"
    "$bin/$harness" "${common[@]}" "$(dictionary "$harness")" "$(max_len "$harness")" \
        -max_total_time="$seconds" -artifact_prefix="$artifacts/$harness-" "$work"
}

# A fixed number of runs from a fixed seed, in one process, nothing depending on the clock: the
# same tree and seed try the same inputs. The seeds are named in the order of their names
# (libFuzzer would take a directory in the order the file system lists it) into an empty
# directory that only collects what the run finds. Where things lie in memory changes what
# libFuzzer counts as new (how deep an input's stack reaches, measured from an aligned frame), so
# these runs go without address space randomisation where the system lets them. Nor do they
# take the operands of the code's comparisons into their mutations (-use_cmp=0): some of those
# are addresses and random file names, which would change the inputs tried from run to run.
same_addresses=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    same_addresses=(setarch "$(uname -m)" -R)
fi
fuzz_for_runs() {
    local harness=$1 work=$2 count=$runs
    if [ "$count" = ci ]; then
        count=$(ci_runs "$harness")
    fi
    echo "fuzz: fuzzing $harness for $count runs from seed $seed"
    if [ ${#same_addresses[@]} -eq 0 ]; then
        echo "fuzz: addresses are randomised here: another run may try other inputs" >&2
    fi
    local seeds="$scratch/seeds-$harness"
    find "$corpora/$harness" -type f | LC_ALL=C sort | paste -sd, - >"$seeds"
    "${same_addresses[@]}" "$bin/$harness" "${common[@]}" "$(dictionary "$harness")" \
        "$(max_len "$harness")" -seed="$seed" -runs="$count" -reload=0 -use_cmp=0 \
        -seed_inputs=@"$seeds" \
        -artifact_prefix="$artifacts/$harness-" "$work"
}

if [ -n "$runs" ] || [ "$seconds" -gt 0 ]; then
    for harness in "${harnesses[@]}"; do
        work="$scratch/corpus-$harness"
        mkdir -p "$work"
        if [ -n "$runs" ]; then
            fuzz_for_runs "$harness" "$work"
        else
            fuzz_for_time "$harness" "$work"
        fi
    done
fi
echo "fuzz: nothing found"
