#!/bin/sh
# Starts the program; says in one line what to do when there is no display.
prog="$1"
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && [ -z "$QT_QPA_PLATFORM" ]; then
    echo "没有可用的图形显示：请在桌面会话中运行，或在虚拟显示上启动：xvfb-run -a make run" >&2
    exit 1
fi
exec "$prog"
