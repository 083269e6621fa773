#!/usr/bin/env bash
# Installs into a new folder, changes what an owner changes, installs again:
# every change is still there, while programs and read-only resources are
# replaced, and a file the owner never touched takes the new version.
set -euo pipefail
build=$1
source=$2
stage=$build/stage
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
same() { cmp -s "$1" "$2" || fail "$3"; }
holds() { [ "$(cat "$1")" = "$2" ] || fail "$3"; }

cmake --install "$build" --prefix "$dir" >/dev/null
same "$dir/Greets/Default.wav" "$source/resources/Greets/Default.wav" "the greeting is installed"
same "$dir/Shipped/Greets/Default.wav" "$source/resources/Greets/Default.wav" "a shipped copy of the greeting is kept"
[ -d "$dir/Data/Log" ] || fail "the calls' folders are laid out"
# As installed (its run path set), not as staged.
cp "$dir/zoltsvc" "$dir.zoltsvc"
trap 'rm -rf "$dir" "$dir.zoltsvc"' EXIT

# What an owner makes: a greeting recorded again, a translation edited, an
# event sound and a web file replaced, the modem script edited, calls.
printf 'my own greeting' >"$dir/Greets/Default.wav"
printf 'my own greeting' >"$dir/Greets/Evening.wav"
printf 'edited text\r\n' >>"$dir/Trans/English"
cp "$dir/Trans/English" "$dir/edited-English"
printf 'my bell' >"$dir/Sound/Bell.wav"
printf 'my page marker' >"$dir/WWW/.keep"
printf '<html>mine</html>' >"$dir/WWW/index.htm"
printf 'ATZ\r\n' >"$dir/AT_Commands_Scenario.txt"
printf 'a call' >"$dir/Data/Log/.keep"
# A shipped event sound the owner did without.
rm "$dir/Sound/Ring.wav"
# A file the owner never touched, as an older version shipped it.
printf 'older chime' >"$dir/Sound/Chime.wav"
mkdir -p "$dir/Shipped/Sound"
printf 'older chime' >"$dir/Shipped/Sound/Chime.wav"
# Programs and read-only resources damaged: the install puts them right.
printf 'broken' >"$dir/zoltsvc"
printf 'broken' >"$dir/Help/index.htm"
printf 'broken' >"$dir/InitialSettings.json"

cmake --install "$build" --prefix "$dir" >/dev/null

holds "$dir/Greets/Default.wav" 'my own greeting' "a greeting recorded again is kept"
holds "$dir/Greets/Evening.wav" 'my own greeting' "an own greeting is kept"
same "$dir/Trans/English" "$dir/edited-English" "an edited translation is kept"
holds "$dir/Sound/Bell.wav" 'my bell' "an own event sound is kept"
holds "$dir/WWW/.keep" 'my page marker' "a web file is kept"
holds "$dir/WWW/index.htm" '<html>mine</html>' "an own web page is kept"
[ "$(cat "$dir/AT_Commands_Scenario.txt")" = $'ATZ\r' ] || fail "the edited modem script is kept"
holds "$dir/Data/Log/.keep" 'a call' "the calls are kept"
same "$dir/Sound/Chime.wav" "$stage/Sound/Chime.wav" "an untouched shipped file takes the new version"
same "$dir/zoltsvc" "$dir.zoltsvc" "a program is replaced"
[ -x "$dir/zoltsvc" ] || fail "a program stays executable"
same "$dir/Help/index.htm" "$source/resources/Help/index.htm" "a help page is replaced"
same "$dir/InitialSettings.json" "$source/resources/InitialSettings.json" "the initial settings are replaced"
same "$dir/Shipped/Greets/Default.wav" "$source/resources/Greets/Default.wav" \
  "the shipped greeting stays where the programs find it"
[ ! -e "$dir/Sound/Ring.wav" ] || fail "a shipped file the owner removed stays removed"
same "$dir/Shipped/Sound/Ring.wav" "$stage/Sound/Ring.wav" "the removed file's shipped copy is kept"

# A file the installation before did not ship (no copy under Shipped/) arrives.
rm "$dir/Shipped/Sound/Ring.wav"
cmake --install "$build" --prefix "$dir" >/dev/null
same "$dir/Sound/Ring.wav" "$stage/Sound/Ring.wav" "a newly shipped file is installed"
holds "$dir/Sound/Bell.wav" 'my bell' "an own event sound is still kept"

[ "$failures" -eq 0 ] || exit 1
echo "ok"
