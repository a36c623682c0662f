#!/usr/bin/env python3
"""Reads the includes below src/ and the libraries of src/CMakeLists.txt, and
fails on an arrow that goes against the floors or a file on the wrong side.

The floors, from the ground up: foundation, then store and widgets (each on
foundation only), then the feature folders, then app. A folder may include its
own headers and those of the floors below it; a feature may include another
feature, but the features' includes must not form a cycle.

The two sides: every file of widgets/ and of a folder's gui/ subfolder is GUI
(windows, dialogs, painting); every other file is core. A core file includes
no GUI file and no Qt header but Qt Core's and Qt Sql's (foundation and store:
Qt Core's only). Every core source is compiled into the core library
(vorlane_core), every GUI source into a GUI target (vorlane_gui,
vorlane_windows, the program), and none into both.

Usage: check-floors.py SRC_DIR [QT_HEADERS_DIR]
(QT_HEADERS_DIR holds QtCore/, QtSql/, ...; without it Qt headers go unchecked.)
"""
import os
import re
import sys

FLOOR = {"foundation": 0, "store": 1, "widgets": 1, "app": 3}
FEATURE_FLOOR = 2
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
CORE_LIBRARY = "vorlane_core"
GUI_TARGETS = ("vorlane_gui", "vorlane_windows", "vorlane")
TARGET = re.compile(r"qt_add_(?:library|executable)\(\s*(\w+)\s+([^)]*)\)", re.S)


def floor_of(folder):
    return FLOOR.get(folder, FEATURE_FLOOR)


def is_gui(rel):
    """Whether a path below src/ ("tickets/gui/TicketWindow.h") is on the GUI side."""
    parts = rel.replace(os.sep, "/").split("/")
    return parts[0] == "widgets" or "gui" in parts[1:-1]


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


def qt_header_exists(qt_headers, module, target):
    return os.path.exists(os.path.join(qt_headers, module, target.split("/")[-1]))


def library_problems(src, sources):
    """Each .cpp below src/ in the library of its side, once."""
    lists = os.path.join(src, "CMakeLists.txt")
    if not os.path.exists(lists):
        return [f"{lists} is missing: the libraries cannot be checked"]
    with open(lists, encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    where = {}
    for target, body in TARGET.findall(text):
        for token in body.split():
            if token.endswith(".cpp"):
                where.setdefault(token, []).append(target)
    problems = []
    for rel in sources:
        targets = where.get(rel, [])
        wanted = GUI_TARGETS if is_gui(rel) else (CORE_LIBRARY,)
        side = "GUI" if is_gui(rel) else "core"
        if not targets:
            problems.append(f"{rel}: in no library of src/CMakeLists.txt")
        elif len(targets) > 1:
            problems.append(f"{rel}: in more than one target ({', '.join(targets)})")
        elif targets[0] not in wanted:
            problems.append(f"{rel}: a {side} file in {targets[0]}; it belongs in {' or '.join(wanted)}")
    for rel in sorted(set(where) - set(sources)):
        problems.append(f"src/CMakeLists.txt names {rel}, which is not there")
    return problems


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    src = sys.argv[1]
    qt_headers = sys.argv[2] if len(sys.argv) > 2 else ""
    folders = {f for f in os.listdir(src) if os.path.isdir(os.path.join(src, f))}
    problems = []
    feature_graph = {}
    sources = []
    for folder, path in source_files(src):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        rel = os.path.relpath(path, src).replace(os.sep, "/")
        if rel.endswith(".cpp"):
            sources.append(rel)
        core = not is_gui(rel)
        for quote, target in INCLUDE.findall(text):
            if quote == '"':
                head = target.split("/", 1)[0]
                if "/" not in target or head not in folders:
                    problems.append(f"{rel}: includes \"{target}\", which does not name its folder below src/")
                    continue
                if core and is_gui(target):
                    problems.append(f"{rel}: a core file includes {target}, a GUI file")
                if head == folder:
                    continue
                if floor_of(head) > floor_of(folder) or (floor_of(head) == floor_of(folder) and
                                                         floor_of(folder) != FEATURE_FLOOR):
                    problems.append(f"{rel}: {folder} includes {target} from {head}, which is not below it")
                elif floor_of(head) == FEATURE_FLOOR:
                    feature_graph.setdefault(folder, set()).add(head)
            elif qt_headers and core and target.startswith("Q"):
                modules = ("QtCore",) if folder in ("foundation", "store") else ("QtCore", "QtSql")
                if not any(qt_header_exists(qt_headers, m, target) for m in modules):
                    problems.append(f"{rel}: a core file of {folder} includes <{target}>, which is not "
                                    f"{' or '.join(m.replace('Qt', 'Qt ') for m in modules)}")
    problems += library_problems(src, sources)
    cycle = find_cycle(feature_graph)
    if cycle:
        problems.append("the feature folders include each other in a cycle: " + " -> ".join(cycle))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} problem(s) against the floors and sides")
        return 1
    print(f"the includes keep to the floors and sides ({len(folders)} folders, {len(sources)} sources)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
