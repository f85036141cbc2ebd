#!/usr/bin/env bash
# Installs the package that scripts/build-deb.sh built on this machine, as a plant's IT would,
# checks what the engineers get, upgrades, removes and purges it. Needs root, and refuses to
# run where Calden is installed already or its project folder exists: it never touches a real
# installation.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
deb=$(ls "$root"/build/deb/calden_"$version"_*.deb)
projects=/var/lib/calden/projects
entry=/usr/share/applications/com.tolvik.Calden.desktop

fail() {
    echo "check-package: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "needs root (it installs and purges the package)"
if dpkg-query -W -f='${Status}' calden 2>/dev/null | grep -q 'installed'; then
    fail "Calden is installed on this machine; not touching it"
fi
[ ! -e /var/lib/calden ] || fail "/var/lib/calden exists; not touching it"

apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o Dpkg::Use-Pty=0 "$@" >/dev/null; }
scratch=$(mktemp -d)
cleanup() {
    apt_get purge calden 2>/dev/null || true
    rm -rf /var/lib/calden "$scratch"
}
trap cleanup EXIT

echo "check-package: installing $(basename "$deb")"
apt_get install "$deb"

# The shared project folder, seeded from the demo.
getent group calden >/dev/null || fail "no group calden"
[ "$(stat -c '%U:%G %a' "$projects")" = "root:calden 2775" ] ||
    fail "$projects is $(stat -c '%U:%G %a' "$projects"), not root:calden 2775"
[ "$(stat -c '%G %a' "$projects/projects.xml")" = "calden 664" ] ||
    fail "the seeded catalogue is not writable by the group"
cmp -s "$projects/PT-101.pfr" /usr/share/calden/demo/projects/PT-101.pfr ||
    fail "the demo was not seeded"

# Among the desktop's applications, in the user's language.
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'GenericName\[de\]=Feldgerätekonfiguration' "$entry" || fail "no German name"
grep -qx "Comment\[fr\]=.*" "$entry" || fail "no French comment"
appstreamcli validate --no-net /usr/share/metainfo/com.tolvik.Calden.metainfo.xml >/dev/null ||
    fail "the metainfo does not validate"
[ -f /usr/share/icons/hicolor/scalable/apps/calden.svg ] || fail "no icon"
man -w calden >/dev/null || fail "no manual page"

# A new user of the machine, German chosen, starts the installed program on the demo.
home="$scratch/home"
mkdir -p "$home/.config/calden"
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Tolvik\\Varnel Sendaro]\n"CurrentLanguage"=dword:00000407\n' \
    >"$home/.config/calden/user.reg"
run_calden() {
    timeout 120 env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus" "$@"
}
shown=$(run_calden CALDEN_EXIT_WHEN_SHOWN=describe calden 2>"$scratch/errors") ||
    fail "calden did not start: $(cat "$scratch/errors")"
for line in 'menu: &Datei' 'tree: Druckmessumformer' 'tree:   PT-101 Kesselspeisepumpe' \
    'help: /usr/share/calden/Translation/Calden_de.html'; do
    grep -qxF "$line" <<<"$shown" || fail "the window does not show \"$line\":"$'\n'"$shown"
done
[ "$(run_calden calden --version)" = "calden $version" ] || fail "calden --version"

# An engineer's work survives an upgrade and a removal.
echo '<!-- changed by an engineer -->' >>"$projects/projects.xml"
echo '<Project/>' >"$projects/Mine.qmx"
apt_get install --reinstall "$deb"
grep -q 'changed by an engineer' "$projects/projects.xml" || fail "the upgrade overwrote a project"
apt_get remove calden
[ ! -e /usr/bin/calden ] || fail "the removal left the program"
[ -f "$projects/Mine.qmx" ] || fail "the removal took the projects"

# A purge removes the untouched demo and keeps the engineers' projects.
apt_get purge calden
[ ! -e /etc/xdg/calden ] || fail "the purge left the machine settings"
[ ! -e "$projects/PT-101.pfr" ] || fail "the purge left an untouched demo file"
[ -f "$projects/Mine.qmx" ] && [ -f "$projects/projects.xml" ] ||
    fail "the purge took an engineer's project"
rm -rf /var/lib/calden

# An install nobody worked with is purged without a trace.
apt_get install "$deb"
apt_get purge calden
[ ! -e /var/lib/calden ] || fail "the purge of an untouched install left $(ls -A /var/lib/calden)"
left=$(find /usr/share/calden /etc/xdg/calden /usr/bin/calden 2>/dev/null || true)
[ -z "$left" ] || fail "the purge left: $left"

echo "check-package: installed, run, upgraded, removed and purged cleanly"
