#!/bin/sh
# The database settings dialog tests its connection through the ODBC driver
# named "SQL Server". Registers FreeTDS's driver under that name unless a
# driver of that name is registered already (then it is left as it is).
set -e
if odbcinst -q -d -n "SQL Server" >/dev/null 2>&1; then
    exit 0
fi
driver=""
for f in /usr/lib/*/odbc/libtdsodbc.so /usr/lib/odbc/libtdsodbc.so; do
    if [ -f "$f" ]; then
        driver="$f"
        break
    fi
done
if [ -z "$driver" ]; then
    echo "找不到 FreeTDS 的 ODBC 驱动程序 libtdsodbc.so（软件包 tdsodbc）。" >&2
    exit 1
fi
template=$(mktemp)
trap 'rm -f "$template"' EXIT
printf '[SQL Server]\nDescription=FreeTDS ODBC driver for Microsoft SQL Server\nDriver=%s\n' "$driver" >"$template"
echo "正在将 FreeTDS 的 ODBC 驱动程序注册为 \"SQL Server\"。"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO odbcinst -i -d -f "$template" >/dev/null
