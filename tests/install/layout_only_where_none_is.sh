#!/usr/bin/env bash
# scripts/layout, the step of `ZOLT_HOME=DIR scripts/run` that prepares DIR:
# a new or an empty folder becomes an installation; an installation that is
# there is used as it is, with the owner's changes; a folder of other files
# is refused and left alone.
set -euo pipefail
build=$1
source=$2
layout=$source/scripts/layout
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# A build without the desktop program lays out none.
programs=(zoltsvc)
[ -e "$build/stage/zoltdesk" ] && programs+=(zoltdesk)
installed() {
  for f in "${programs[@]}" InitialSettings.json Trans/English Greets/Default.wav; do
    [ -e "$1/$f" ] || fail "$2: $f is laid out"
  done
}

"$layout" "$top/new/home" "$build" >/dev/null || fail "a new folder is laid out"
installed "$top/new/home" "a new folder"

mkdir "$top/empty"
"$layout" "$top/empty" "$build" >/dev/null || fail "an empty folder is laid out"
installed "$top/empty" "an empty folder"

# The installation just laid out, changed by its owner.
printf 'my own greeting' >"$top/empty/Greets/Default.wav"
rm "$top/empty/Help/index.htm"
said=$("$layout" "$top/empty" "$build") || fail "an installation is used as it is"
[[ "$said" == *"holds an installation"* ]] || fail "it says it uses the installation: $said"
[ "$(cat "$top/empty/Greets/Default.wav")" = 'my own greeting' ] || fail "the owner's change is kept"
[ ! -e "$top/empty/Help/index.htm" ] || fail "nothing is laid out over an installation"

mkdir "$top/other"
printf 'notes' >"$top/other/notes.txt"
if said=$("$layout" "$top/other" "$build" 2>&1); then
  fail "a folder of other files is refused"
fi
[[ "$said" == *"no installation"* ]] || fail "it says why: $said"
[ "$(ls -A "$top/other")" = notes.txt ] || fail "a refused folder is left alone"

# The service starts in a folder laid out so (it journals its start).
home=$top/new/home
ZOLT_HOME="$home" "$home/zoltsvc" -gc >/dev/null 2>&1 &
svc=$!
started() { grep -qs "Opening" "$home"/Journal/*_Sys.txt; }
for _ in $(seq 1 300); do
  started && break
  sleep 0.1
done
started || fail "the service starts in the new installation"
kill "$svc" 2>/dev/null || true
wait "$svc" 2>/dev/null || true

[ "$failures" -eq 0 ] || exit 1
echo "ok"
