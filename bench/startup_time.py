#!/usr/bin/env python3
"""Time from process start to the login window painted, median of N runs.

Runs the program on a virtual X display (Xvfb) with VORLANE_STARTUP_PROBE=1,
which makes it print one line after the login window's first paint and end.
The clock starts just before the process is created.

usage: bench/startup_time.py build/vorlane [runs]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(program, env):
    start = time.perf_counter()
    proc = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = proc.stdout.readline()
    shown = time.perf_counter()
    proc.wait(timeout=30)
    if b"login window shown" not in line:
        raise SystemExit("the program did not report its login window")
    return (shown - start) * 1000.0


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    display = ":97"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    home = tempfile.mkdtemp(prefix="vorlane-startup.")
    try:
        time.sleep(1.0)
        env = dict(os.environ, DISPLAY=display, VORLANE_HOME=home, VORLANE_STARTUP_PROBE="1",
                   XDG_CONFIG_HOME=os.path.join(home, "config"))
        env.pop("QT_QPA_PLATFORM", None)
        first = run_once(program, env)  # lays out the files and creates the store
        times = [run_once(program, env) for _ in range(runs)]
        print(f"first start (creates the store): {first:.1f} ms")
        print(f"later starts, {runs} runs: median {statistics.median(times):.1f} ms, "
              f"min {min(times):.1f} ms, max {max(times):.1f} ms")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
