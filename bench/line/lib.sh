# Shared by the line benchmarks that count the service beside an older tree:
# Release builds alike of this tree and of the reference commit. Source it
# after setting src (this tree's top folder).
#
# REF names the reference commit (e34d526 by default) and REF_DIR its work
# tree (/tmp/ref-REF), made once with git worktree and built there too.

# build_line_programs SRC BUILD [BENCH]: zoltsvc, linesim and the staged installation.
# BENCH=OFF leaves the benchmarks out (the reference needs only the programs).
build_line_programs() {
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLT_BUILD_TESTS=OFF -DZOLT_BUILD_BENCH="${3:-ON}" \
    -DZOLT_BUILD_DESKTOP=OFF >/dev/null
  cmake --build "$2" --target zoltsvc linesim zolt_stage_resources >/dev/null
}

# prepare_builds: sets ref_build and this_build, both built.
prepare_builds() {
  local ref=${REF:-e34d526}
  local ref_dir=${REF_DIR:-/tmp/ref-$ref}
  if [ ! -d "$ref_dir" ]; then
    git -C "$src" worktree add --detach "$ref_dir" "$ref" >/dev/null
  fi
  ref_build=$ref_dir/build-bench
  this_build=$src/build-bench
  build_line_programs "$ref_dir" "$ref_build" OFF
  build_line_programs "$src" "$this_build"
}

# end_of_call_row LABEL [eoc_instructions.py options ...]: instructions per
# end of call of the reference and of this tree, taking turns.
end_of_call_row() {
  local label=$1
  shift
  /usr/bin/python3 "$src/bench/line/eoc_instructions.py" --label "$label" "$@" "$ref_build" "$this_build"
}
