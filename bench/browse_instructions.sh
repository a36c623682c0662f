#!/bin/sh
# Instructions per browsing operation, program against the SQLite library on
# the same store, counted by callgrind: unlike timings, the counts stay the
# same on a machine busy with other work.
#
#   bench/browse_instructions.sh [build folder] [bench_browse options, e.g. --tickets 100000]
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
bench=$(realpath "$build/bench/bench_browse")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$out" && valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/cg.%p" \
    "$bench" --instructions "$@" >/dev/null 2>"$out/log") || { cat "$out/log" >&2; exit 1; }
# Each dump: "desc: Trigger: Client Request: <operation>/<side> xN" and "summary: <instructions>".
for f in "$out"/cg.*.*; do
    sed -n -e 's/^desc: Trigger: Client Request: //p' -e 's/^summary: //p' "$f" | paste -sd'|'
done | awk -F'|' '
{
    name = $1; runs = name; sub(/.* x/, "", runs); sub(/ x[0-9]+$/, "", name)
    side = name; sub(/.*\//, "", side); sub(/\/[^\/]*$/, "", name)
    per[name "|" side] = $2 / runs
    if (!(name in seen)) { seen[name] = 1; order[++n] = name }
}
END {
    printf "%-48s %14s %14s %7s\n", "operation (instructions each)", "program", "sqlite", "ratio"
    for (i = 1; i <= n; ++i) {
        p = per[order[i] "|program"]; s = per[order[i] "|sqlite"]
        printf "%-48s %14.0f %14.0f %7.3f\n", order[i], p, s, (s > 0 ? p / s : 0)
    }
}'
