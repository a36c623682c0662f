#!/bin/sh
# Runs one test program in a new, empty program home and per-user folders,
# removed afterwards.
home=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-test.XXXXXX") || exit 1
export VORLANE_HOME="$home/home"
export XDG_CONFIG_HOME="$home/config"
export XDG_DATA_HOME="$home/data"
export XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$VORLANE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$@"
rc=$?
rm -rf "$home"
exit $rc
