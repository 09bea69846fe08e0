#!/bin/sh
# Runs a Windows test program under Wine as an unprivileged user, for the rows about
# permissions that mean nothing to root (Wine, as Linux, lets root write a read-only file):
#   as_unprivileged_wine_user.sh PROGRAM.exe
# As root, as CI runs, the program goes into a folder owned by a user made for the test (uid
# and gid 1001, as tests/support/second_user.h, with no entry in the user database), whose
# own Wine prefix is made there, since Wine runs only in a prefix its user owns; the program
# then runs as that user through setpriv. Not as root, it runs in the caller's prefix. Either
# way VORNIC_UNPRIVILEGED=1 tells it that such rows must meet the refusal, never pass by.
set -eu
program=${1:?usage: as_unprivileged_wine_user.sh PROGRAM.exe}
wine_run=$(dirname "$(realpath "$0")")/../../scripts/wine-run

if [ "$(id -u)" -ne 0 ]; then
    VORNIC_UNPRIVILEGED=1 exec "$wine_run" "$program"
fi

user=1001
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
home=$(mktemp -d "${TMPDIR:-/tmp}/vornic-wine-user.XXXXXX")
as_user() {
    setpriv --reuid="$user" --regid="$user" --clear-groups \
        env -i PATH="$PATH" HOME="$home" USER=vornic-test LOGNAME=vornic-test TMPDIR="$home" \
        LANG=C.UTF-8 \
        WINEPREFIX="$home/prefix" WINEARCH=win64 WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=" VORNIC_UNPRIVILEGED=1 "$@"
}
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    as_user "$wineserver" -k 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

cp "$program" "$wine_run" "$home/"
chown -R "$user:$user" "$home"
chmod 700 "$home"
cd "$home"
as_user ./wine-run wineboot --init >/dev/null 2>&1 || {
    echo "as_unprivileged_wine_user.sh: Wine could not make a prefix for uid $user" >&2
    exit 1
}
as_user ./wine-run "./$(basename "$program")"
