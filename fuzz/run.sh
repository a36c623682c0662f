#!/bin/sh
# Runs each fuzzer of the build folder $1 for FUZZ_SECONDS seconds (60 when
# unset), one after the other, under nice. Fails when any of them finds a
# crash, a hang (an input that takes more than 10 s, FUZZ_TIMEOUT), a leak, more than
# 2048 MB of memory or a report of the address or undefined-behaviour
# sanitizer. FUZZ_TARGETS names the fuzzers to run (all when unset).
#
# Seeds: the files the program ships (resources/ship), a new store as the
# program creates it (make_store_seed), and fuzz/corpus/<fuzzer>/,
# which also keeps each input that once found a fault. What a run learns goes
# to $1/corpus/<fuzzer>/, a faulty input to $1/artifacts/<fuzzer>/, the log to
# $1/logs/<fuzzer>.log.
set -u
build=${1:?usage: fuzz/run.sh BUILD-FOLDER}
seconds=${FUZZ_SECONDS:-60}
# Seconds one input may take before it counts as a hang (wall clock: raise it on a machine that is very busy).
timeout=${FUZZ_TIMEOUT:-10}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "$build" && pwd)
targets=${FUZZ_TARGETS:-"fuzz_report_template fuzz_skin_file fuzz_settings_file fuzz_ticket_form_picture fuzz_store_file fuzz_ticket_code"}

# The shipped files each fuzzer starts from.
shipped() {
    case "$1" in
    fuzz_report_template) echo "$root"/resources/ship/rpt/*.rpt ;;
    fuzz_skin_file) echo "$root"/resources/ship/Styles/*.cjstyles ;;
    fuzz_settings_file) echo "$root"/resources/ship/vorlane.ini ;;
    fuzz_ticket_form_picture) echo "$root"/resources/ship/rpt/TicketForm.svg ;;
    fuzz_store_file) ;;
    esac
}

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:allocator_may_return_null=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
# The fuzzers' temporary homes in memory where there is such a folder: the
# readers write and replace files on every input, and a disk's flushes would
# make each input slow.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

failed=""
for f in $targets; do
    exe="$build/fuzz/$f"
    if [ ! -x "$exe" ]; then
        echo "$f: not built ($exe)"
        failed="$failed $f"
        continue
    fi
    work="$build/corpus/$f"
    seeds="$build/seeds/$f"
    artifacts="$build/artifacts/$f"
    mkdir -p "$work" "$seeds" "$artifacts" "$build/logs"
    for s in $(shipped "$f"); do cp "$s" "$seeds/"; done
    if [ "$f" = fuzz_store_file ] && ! "$build/fuzz/make_store_seed" "$seeds/new-store.MDB" >"$build/logs/make_store_seed.log" 2>&1; then
        echo "$f: no seed store, see $build/logs/make_store_seed.log"
        failed="$failed $f"
        continue
    fi
    [ -d "$here/corpus/$f" ] && cp "$here/corpus/$f"/* "$seeds/" 2>/dev/null
    dict=""
    [ -f "$here/$f.dict" ] && dict="-dict=$here/$f.dict"
    log="$build/logs/$f.log"
    echo "$f: ${seconds} s ..."
    nice -n 15 "$exe" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" $dict "$work" "$seeds" >"$log" 2>&1
    rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$rc" -ne 0 ]; then
        echo "$f: FAILED (exit $rc) after ${runs:-?} runs; see $log and $artifacts/"
        grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error|broken promise|ALARM|==[0-9]+== ERROR)" "$log" | head -n 5
        failed="$failed $f"
    else
        echo "$f: clean, ${runs:-?} runs"
    fi
done
if [ -n "$failed" ]; then
    echo "Fuzzers with findings:$failed"
    exit 1
fi
echo "Every fuzzer ran clean."
