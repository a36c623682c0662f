#!/usr/bin/env python3
"""Reads the includes below src/ and fails on an arrow that goes against the floors.

The floors, from the ground up: foundation, then store and widgets (each on
foundation only), then the feature folders, then app. A folder may include its
own headers and those of the floors below it; a feature may include another
feature, but the features' includes must not form a cycle. foundation and
store use Qt Core only: every Qt header they include must be one of Qt Core's.

Usage: check-floors.py SRC_DIR [QT_CORE_INCLUDE_DIR]
"""
import os
import re
import sys

FLOOR = {"foundation": 0, "store": 1, "widgets": 1, "app": 3}
FEATURE_FLOOR = 2
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def floor_of(folder):
    return FLOOR.get(folder, FEATURE_FLOOR)


def source_files(src):
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        for root, _, names in os.walk(path):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    yield folder, os.path.join(root, name)


def find_cycle(graph):
    """A list of folders forming a cycle, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return trail[trail.index(nxt):] + [nxt] if nxt in trail else [node, nxt]
            if nxt not in state:
                found = visit(nxt, trail + [nxt])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    src = sys.argv[1]
    qt_core = sys.argv[2] if len(sys.argv) > 2 else ""
    folders = {f for f in os.listdir(src) if os.path.isdir(os.path.join(src, f))}
    problems = []
    feature_graph = {}
    for folder, path in source_files(src):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        rel = os.path.relpath(path, src)
        for quote, target in INCLUDE.findall(text):
            if quote == '"':
                head = target.split("/", 1)[0]
                if "/" not in target or head not in folders:
                    problems.append(f"{rel}: includes \"{target}\", which does not name its folder below src/")
                    continue
                if head == folder:
                    continue
                if floor_of(head) > floor_of(folder) or (floor_of(head) == floor_of(folder) and
                                                         floor_of(folder) != FEATURE_FLOOR):
                    problems.append(f"{rel}: {folder} includes {target} from {head}, which is not below it")
                elif floor_of(head) == FEATURE_FLOOR:
                    feature_graph.setdefault(folder, set()).add(head)
            elif qt_core and folder in ("foundation", "store") and target.startswith("Q"):
                name = target.split("/")[-1]
                if not os.path.exists(os.path.join(qt_core, name)):
                    problems.append(f"{rel}: {folder} includes <{target}>, which is not Qt Core")
    cycle = find_cycle(feature_graph)
    if cycle:
        problems.append("the feature folders include each other in a cycle: " + " -> ".join(cycle))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the floors")
        return 1
    print(f"the includes keep to the floors ({len(folders)} folders)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
