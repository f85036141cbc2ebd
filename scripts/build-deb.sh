#!/usr/bin/env bash
# Builds the Debian package of Calden into build/deb/ and checks it with lintian.
# The checkout stays unchanged: the package is built from a copy of the tracked files.
#   bash scripts/build-deb.sh            build, then lintian (fails on any error)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
program=$(sed -n 's/^project(Calden VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [ "$version" != "$program" ]; then
    echo "build-deb: debian/changelog says $version, CMakeLists.txt $program: raise both" >&2
    exit 1
fi
out="$root/build/deb"
source="$out/calden-$version"
rm -rf "$out"
mkdir -p "$source"
# The tracked files as they are now, changes not yet committed included.
git -C "$root" ls-files -z --cached --others --exclude-standard |
    tar -C "$root" --null --files-from=- --ignore-failed-read -cf - 2>/dev/null |
    tar -C "$source" -xf -

echo "build-deb: building calden $version (a few minutes on two cores)"
(cd "$source" && dpkg-buildpackage -b -us -uc -j"$(nproc)" >"$out/build.log" 2>&1) || {
    tail -n 40 "$out/build.log" >&2
    echo "build-deb: the build failed; the whole log is $out/build.log" >&2
    exit 1
}
rm -rf "$source"

deb=$(ls "$out"/calden_"$version"_*.deb)
echo "build-deb: $deb"
lintian --fail-on error --suppress-tags-from-file /dev/null "$out"/calden_"$version"_*.changes
