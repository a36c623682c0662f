#!/bin/sh
# Installs the Debian packages the build, the program and the tests need.
# zlib1g-dev: xlsxwriter.pc links -lz, and libxlsxwriter-dev does not bring it.
# libqrencode-dev: the tickets' codes; node-tweetnacl: the Ed25519 library the
# check page carries; chromium and zbar-tools: the tests run the check page in
# a headless browser and read the codes back.
# Quick and silent when everything is already there. With --fuzz: also
# what `make fuzz` needs (clang and its sanitizer and libFuzzer runtimes).
set -e
PACKAGES="build-essential cmake ninja-build pkg-config
qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n
libqt6sql6-psql libqt6sql6-odbc libqt6svg6
unixodbc tdsodbc odbc-postgresql postgresql
libsodium-dev libsqlite3-dev libpq-dev libxlsxwriter-dev zlib1g-dev libbenchmark-dev
fonts-arphic-uming fonts-noto-color-emoji fontconfig xvfb xauth sqlite3 poppler-utils
file lintian python3-openpyxl
libqrencode-dev node-tweetnacl chromium zbar-tools"
if [ "${1:-}" = "--fuzz" ]; then
    PACKAGES="$PACKAGES clang-14 libclang-rt-14-dev"
fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "正在安装缺少的软件包:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
