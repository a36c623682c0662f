#!/bin/sh
# check-manual.sh <source folder> <tests' build folder> <manual folder>
# Lays out the user manual from the source's docs/manual and the pictures the
# GUI tests wrote into their build folder, then checks it: every page, link,
# anchor and picture resolves inside the manual.
set -eu
source="$1"
pictures="$2"
manual="$3"
python3 "$source/tools/build-manual.py" build --source "$source/docs/manual" --pictures "$pictures" --out "$manual"
python3 "$source/tools/build-manual.py" check "$manual"
