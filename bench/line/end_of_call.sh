#!/usr/bin/env bash
# Instructions of the service's end-of-call handlers per call, mail off,
# beside the reference tree (see lib.sh), counted by callgrind in the real
# zoltsvc driven by linesim. Run by hand:
#   bench/line/end_of_call.sh [CALLS]
# CALLS is 5 by default; RUNS=2 changes.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD

. "$src/bench/line/lib.sh"
prepare_builds
end_of_call_row "end of call, mail off" --calls "${1:-5}" --runs "${RUNS:-2}" \
  --setting 'Forward\Mail chkSendToMail=0'
