#!/bin/sh
# check-package.sh <build folder> <source folder> <version>
# Builds the Debian package, checks it with lintian, unpacks it with
# dpkg-deb -x and starts the unpacked program offscreen in a fresh home
# until its login window has been shown.
set -eu
build="$1"
source="$2"
version="$3"
arch=$(dpkg --print-architecture)
deb="$build/vorlane_${version}_${arch}.deb"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -f "$deb"
cmake --build "$build" --target package >"$work/package.log" 2>&1 || {
    cat "$work/package.log"
    fail "building the package failed"
}
[ -f "$deb" ] || fail "no $deb"
echo "package: $deb, $(stat -c %s "$deb") bytes"

# lintian: no error and no warning (each one is fixed in the packaging).
lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian reports the package"
echo "lintian: clean"

# Control fields: name and version from the project; the run-time packages
# the program loads without linking them; nothing needed only for building.
[ "$(dpkg-deb -f "$deb" Package)" = vorlane ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for p in libqt6core6 libqt6widgets6 libqt6printsupport6 libsodium23 libsqlite3-0 \
    fonts-arphic-uming fonts-noto-color-emoji fontconfig libqt6sql6-odbc libqt6svg6 libpq5 libxlsxwriter4 \
    qt6-translations-l10n unixodbc odbcinst tdsodbc libqrencode4; do
    echo "$depends" | tr ',' '\n' | grep -q "^ *$p\( \|$\)" || fail "Depends lacks $p"
done
if echo "$depends" | tr ',|' '\n\n' | grep -q -- '-dev\( \|$\)'; then
    fail "Depends names a build-only package"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
prog="$root/usr/bin/vorlane"
[ -x "$prog" ] || fail "no usr/bin/vorlane"
desktop="$root/usr/share/applications/vorlane.desktop"
grep -qx 'Name\[zh_CN\]=Vorlane混凝土送货管理系统' "$desktop" || fail "desktop entry lacks the Chinese name"
grep -qx 'Exec=vorlane' "$desktop" || fail "desktop entry does not start vorlane"
for size in 16 22 24 32 48 64 128 256; do
    [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/vorlane.png" ] || fail "no ${size}x${size} icon"
done
[ -f "$root/usr/share/icons/hicolor/scalable/apps/vorlane.svg" ] || fail "no scalable icon"
[ -f "$root/usr/share/man/man1/vorlane.1.gz" ] || fail "no man page"
# The check page as shipped, with its Ed25519 library inside and no plant's key.
grep -q 'nacl.sign' "$root/usr/share/vorlane/verify.html" || fail "no check page with its library"
# The user manual where the program looks for it beside /usr/bin/vorlane
# (../share/doc/vorlane/manual): every page and picture of the built one,
# each link and picture resolving in the package.
doc="$root/usr/share/doc/vorlane/manual"
[ -f "$doc/index.html" ] || fail "no user manual in /usr/share/doc/vorlane/manual"
[ "$(cd "$build/manual" && find . -type f | sort)" = "$(cd "$doc" && find . -type f | sort)" ] ||
    fail "the package's manual is not the built one"
python3 "$source/tools/build-manual.py" check "$doc" || fail "the package's manual has broken links or pictures"
echo "manual: $(find "$doc" -name '*.html' | wc -l) pages, $(find "$doc" -name '*.png' | wc -l) pictures"

# --help and --version need no display; the version is the package's.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
[ "$("$prog" --version)" = "vorlane $version" ] || fail "--version does not say $version"
help=$("$prog" --help)
for word in 用法 --help --version VORLANE_HOME; do
    echo "$help" | grep -q -- "$word" || fail "--help does not name $word"
done

# The unpacked program in a fresh home: only the system's libraries and
# plugins, the per-user program folder below the home.
home="$work/home"
mkdir "$home"
out=$(env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
    VORLANE_STARTUP_PROBE=1 timeout 120 "$prog" 2>"$work/stderr") || {
    cat "$work/stderr"
    fail "the unpacked program did not start"
}
[ "$out" = "login window shown" ] || fail "no login window: $out"
data="$home/.local/share/vorlane"
[ -s "$data/rpt/ERP.MDB" ] || fail "no data store in the user's program folder"
# Every shipped file is compiled into the program and laid out on first start.
(cd "$source/resources/ship" && find . -type f) | while read -r f; do
    cmp -s "$source/resources/ship/$f" "$data/$f" || fail "shipped file $f not laid out"
done
echo "started: login window shown, program folder $data laid out"
