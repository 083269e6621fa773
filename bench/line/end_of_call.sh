#!/usr/bin/env bash
# Instructions of the service's end-of-call handlers per call, mail off,
# beside the reference tree (see lib.sh), counted by callgrind in the real
# zoltsvc driven by linesim. Run by hand:
#   bench/line/end_of_call.sh [CALLS]
# CALLS is 5 by default; RUNS=2 changes.
#
# The same count on one build (eoc_instructions.py on its stage folder,
# RelWithDebInfo, XDG_RUNTIME_DIR set, 3 calls a run), before and after the
# paths were worked out once a process: 272-282 K -> 183-196 K instructions
# per end of call under a 24-character installation path
# (/tmp/zolt-bench-XXXXXXXX), 280 K -> 185-194 K under a 34-character one
# (TMPDIR set to a longer folder): the cost no longer grows with the path.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD

. "$src/bench/line/lib.sh"
prepare_builds
end_of_call_row "end of call, mail off" --calls "${1:-5}" --runs "${RUNS:-2}" \
  --setting 'Forward\Mail chkSendToMail=0'
