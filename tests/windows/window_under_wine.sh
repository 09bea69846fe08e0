#!/bin/sh
# The Windows zip as a user gets it, end to end: tests/windows/window_under_wine.sh ZIP [SHOTS]
# The zip is unpacked into a folder with spaces in its path and run from there in a fresh Wine
# prefix (nothing else installed, no DLL path given), on a virtual display with a window
# manager, driven with real input (xdotool). SHOTS (or VORNIC_WINDOW_SHOTS), when given, is a
# folder that gets screenshots of what the cases show.
#
# The cases, in order, each on the same running editor where it can:
#   start       a journal waits beside file.bin: the notice is shown as the window opens
#   size        the window opens at 989 x 535
#   apply       Physics / "Animal Jump Height" / 200 / Apply writes 0xC8 at 0x3FBA14, only
#               there, and opens the confirmation window
#   failing     an Apply on a file.bin too small for the patch shows the error and writes
#               nothing
#   rom-map     ROM MAP hands its document to the Windows shell (Wine's), which passes it on
#               to the desktop's opener
#   open-rom    Ctrl+O opens another ROM image, in a folder with a space, through the file
#               dialog
#   patch       "Apply patch…" of the context menu applies an IPS patch to that ROM through the
#               file dialog and the notice's Apply
set -eu

zip=${1:?usage: window_under_wine.sh ZIP [SCREENSHOT-FOLDER]}
shots=${2:-${VORNIC_WINDOW_SHOTS:-}}
case $zip in /*) ;; *) zip="$(pwd)/$zip" ;; esac
[ -f "$zip" ] || { echo "window_under_wine: no zip at $zip" >&2; exit 1; }
[ -z "$shots" ] || mkdir -p "$shots"

wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wine=$(dirname "$(realpath "$0")")/../../scripts/wine-run # every program starts through it
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
for tool in "$wine64" "$wine" Xvfb openbox xdotool unzip import; do
    command -v "$tool" >/dev/null || { echo "window_under_wine: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vornic-wine-window.XXXXXX")
export WINEPREFIX="$work/fresh wine prefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No .NET or web engine to offer to install; no menu entries made on this machine.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM
xvfb_pid=
wm_pid=
editor_pid=
# shellcheck disable=SC2317 # run by the trap
cleanup() {
    [ -z "$editor_pid" ] || kill "$editor_pid" 2>/dev/null || true
    "$wineserver" -k 2>/dev/null || true
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

failures=0
pass() { echo "  ok    $1"; }
fail() {
    echo "  FAIL  $1" >&2
    failures=$((failures + 1))
}
shot() { [ -z "$shots" ] || import -window root "$shots/$1.png"; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    limit=$(($(date +%s) + $1))
    shift
    until "$@"; do
        [ "$(date +%s)" -lt "$limit" ] || return 1
        sleep 0.3
    done
}

# The editor's top-level windows titled "Vornic Editor" (the window and its message boxes).
editor_windows() { xdotool search --onlyvisible --name '^Vornic Editor$' 2>/dev/null | wc -l; }
has_windows() { [ "$(editor_windows)" -ge "$1" ]; }
has_no_more_than() { [ "$(editor_windows)" -le "$1" ]; }
# A message box: a window of that title other than the main window.
message_box() {
    xdotool search --onlyvisible --name '^Vornic Editor$' 2>/dev/null | grep -vx "$window" | head -n 1
}
# Answers the message box with Return, as a user would, and waits for it to go.
dismiss_message() {
    box=$(message_box)
    [ -n "$box" ] || return 0
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    sleep 0.3
    xdotool key Return
    wait_for 10 has_no_more_than 1 || fail "the message box did not close on Return"
}
confirmation_open() { xdotool search --onlyvisible --name '^ $' >/dev/null 2>&1; }
byte_at() { od -An -tx1 -j "$1" -N1 "$rom" | tr -d ' '; }

unpacked="$work/My Programs/Vornic Editor"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$work/unzip"
mv "$work/unzip"/*/* "$unpacked"/
rom="$unpacked/file.bin"

# A virtual display on a free number, and a window manager on it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
wait_for 20 test -s "$work/display" || { echo "window_under_wine: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY
openbox >/dev/null 2>&1 &
wm_pid=$!

# The desktop's opener, as Wine's shell hands documents to it: a stand-in that notes them.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
PATH="$work/bin:$PATH"

started=$(date +%s)
mkdir -p "$WINEPREFIX"
"$wineserver" -p # up until the end, so that each program does not bring up a new one
"$wine" wineboot --init >/dev/null 2>&1
# What a Windows user's machine does with an HTML document: the default browser opens it.
# A fresh prefix has the kind (htmlfile, opened by Wine's browser, which hands it on to the
# desktop's opener), but ties no extension to it.
"$wine" reg add 'HKCR\.html' /ve /d htmlfile /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d xdg-open /f >/dev/null 2>&1
echo "A fresh Wine prefix in $(($(date +%s) - started)) s; the zip unpacked into $unpacked"

head -c 4194304 /dev/zero >"$rom"
: >"$rom-journal"
cd "$unpacked"
"$wine" "$unpacked/vornic-editor.exe" >"$work/editor.log" 2>&1 &
editor_pid=$!

echo "The window under Wine:"
# The main window is the one of the window's size; none else is that large.
main_window() {
    for id in $(xdotool search --onlyvisible --name '^Vornic Editor$' 2>/dev/null); do
        width=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
        [ "${width:-0}" -lt 900 ] || { echo "$id"; return 0; }
    done
    return 1
}
window=
if wait_for 60 has_windows 2; then
    window=$(main_window) || true
    sleep 1
    shot journal-notice
    pass "start: the notice of the waiting journal is shown as the window opens"
    dismiss_message
else
    fail "start: no notice of the waiting journal"
fi
[ -n "$window" ] || window=$(main_window) || { fail "no main window"; exit 1; }

size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
if [ "$size" = "989x535" ]; then pass "size: the window is 989 x 535"; else fail "size: the window is $size, not 989x535"; fi

# Physics, the last patch of its list, 200 in the value box, Apply: by pointer and keys.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
click 522 214            # button6, "Physics"
click 780 215            # listBox2, its first item
xdotool key End          # its last item, "Animal Jump Height"
sleep 0.3
click 770 313            # numericUpDown1
xdotool key ctrl+a
xdotool type 200
click 709 481            # button13, "Apply"
if wait_for 20 confirmation_open; then
    sleep 1
    shot confirmation-window
    pass "apply: the confirmation window opened"
else
    fail "apply: no confirmation window"
fi
written=$(byte_at $((0x3FBA14)))
changed=$(cmp -l "$rom" /dev/zero 2>/dev/null | wc -l)
if [ "$written" = "c8" ] && [ "$changed" -eq 1 ]; then
    pass "apply: 0xC8 at 0x3FBA14, and no other byte changed"
else
    fail "apply: 0x$written at 0x3FBA14, $changed bytes changed"
fi
[ ! -e "$rom-journal" ] || fail "apply: the torn journal is still there"
confirmation=$(xdotool search --onlyvisible --name '^ $' 2>/dev/null | head -n 1)
[ -z "$confirmation" ] || xdotool windowclose "$confirmation" 2>/dev/null || true
# The Apply also told that it deleted the torn journal.
if wait_for 10 has_windows 2; then
    pass "apply: the deleted torn journal is told"
    dismiss_message
else
    fail "apply: the deleted torn journal is not told"
fi
wait_for 10 sh -c '! xdotool search --onlyvisible --name "^ \$" >/dev/null 2>&1' ||
    fail "apply: the confirmation window did not close"
shot window

# A file.bin too small for the patch: refused, told, and left as it was.
head -c 1048576 /dev/zero >"$rom"
click 709 481
if wait_for 20 has_windows 2; then
    sleep 1
    shot error-message
    pass "failing: the error message is shown"
    dismiss_message
else
    fail "failing: no error message"
fi
if [ "$(wc -c <"$rom")" -eq 1048576 ] && cmp -s "$rom" /dev/zero -n 1048576 && ! confirmation_open; then
    pass "failing: file.bin unchanged, no confirmation window"
else
    fail "failing: file.bin changed, or a confirmation window opened"
fi

click 158 486            # button10, "ROM MAP"
# Wine's browser hands a file on as a file: address, its spaces written %20.
if wait_for 30 grep -qsE 'Images/Rom( |%20)Map\.html$' "$work/opened"; then
    pass "rom-map: the Windows shell opened $(head -n 1 "$work/opened")"
else
    fail "rom-map: the Windows shell was not asked to open Images\\Rom Map.html (opened: $(cat "$work/opened" 2>/dev/null))"
fi
if ! has_no_more_than 1; then
    shot rom-map-message
    fail "rom-map: a message was shown"
fi

other_folder="$work/Other ROMs"
other="$other_folder/other game.bin"
mkdir -p "$other_folder"
head -c 4194304 /dev/zero >"$other"
printf 'PATCH\000\001\000\000\003ABCEOF' >"$other_folder/hack.ips"
windows_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
dialog_named() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# Types a file's Windows name into the dialog of that title, where the focus starts on the name.
choose_in() {
    if ! wait_for 30 dialog_named "$1"; then
        return 1
    fi
    sleep 1
    xdotool type --delay 20 "$(windows_path "$2")"
    xdotool key Return
    wait_for 20 sh -c "! xdotool search --onlyvisible --name '^$1\$' >/dev/null 2>&1"
}

xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key ctrl+o
if choose_in "Open ROM image" "$other"; then
    pass "open-rom: Ctrl+O opened $other through the file dialog"
else
    shot open-rom-dialog
    fail "open-rom: the file dialog did not open or take the ROM image"
fi

# The context menu's third entry, after "Open ROM image…" and the ROM images opened last. On a
# busy machine the menu can come up after the keys meant for it: whatever they reached instead is
# closed, and the menu asked for again.
open_patch_dialog() {
    for _ in 1 2 3; do
        xdotool mousemove --window "$window" 500 60 click 3
        sleep 2
        xdotool key Down Down Down Return
        if wait_for 20 dialog_named "Apply patch"; then
            return 0
        fi
        xdotool key Escape
        sleep 1
        xdotool key Escape
        sleep 1
    done
    return 1
}
if open_patch_dialog && choose_in "Apply patch" "$other_folder/hack.ips" &&
    wait_for 20 has_windows 2; then
    sleep 1
    shot patch-notice
    # The focus starts on Cancel; Apply stands before it.
    xdotool key shift+Tab space
    if wait_for 20 sh -c "[ \"\$(od -An -tx1 -j 256 -N3 '$other' | tr -d ' ')\" = 414243 ]"; then
        pass "patch: hack.ips applied to $other through the context menu"
    else
        fail "patch: the bytes of hack.ips are not in the ROM image opened"
    fi
    [ "$(byte_at 256)" = 00 ] || fail "patch: file.bin was written"
else
    shot patch-dialog
    fail "patch: no file dialog, or no notice of the patch"
fi

if ! kill -0 "$editor_pid" 2>/dev/null; then
    fail "the editor ended on its own"
    cat "$work/editor.log" >&2
fi
[ "$failures" -eq 0 ] || { echo "window_under_wine: $failures case(s) failed" >&2; exit 1; }
echo "The window under Wine: every case passed in $(($(date +%s) - started)) s."
