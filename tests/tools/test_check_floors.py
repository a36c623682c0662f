#!/usr/bin/env python3
"""test_check_floors.py <tools/check-floors.py>

The floors check on a small source tree: clean, then with one fault each."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1)

CLEAN = {
    "CMakeLists.txt": "qt_add_library(vorlane_core STATIC\n    store/Db.cpp\n    tickets/Form.cpp\n)\n"
                      "qt_add_library(vorlane_gui STATIC\n    widgets/Box.cpp\n    tickets/gui/Window.cpp\n)\n"
                      "qt_add_executable(vorlane app/gui/main.cpp)\n",
    "foundation/Home.h": "#include <QString>\n",
    "store/Db.h": '#include "foundation/Home.h"\n',
    "store/Db.cpp": '#include "store/Db.h"\n',
    "widgets/Box.h": "#include <QWidget>\n",
    "widgets/Box.cpp": '#include "widgets/Box.h"\n',
    "tickets/Form.h": '#include "store/Db.h"\n#include <QObject>\n',
    "tickets/Form.cpp": '#include "tickets/Form.h"\n',
    "tickets/gui/Window.h": '#include "tickets/Form.h"\n#include "widgets/Box.h"\n',
    "tickets/gui/Window.cpp": '#include "tickets/gui/Window.h"\n',
    "app/gui/main.cpp": '#include "tickets/gui/Window.h"\n',
}

# name: (file, new text or None to remove it, what the report must say)
FAULTS = {
    "a core file includes a GUI file": ("tickets/Form.cpp", '#include "tickets/gui/Window.h"\n',
                                        "a core file includes tickets/gui/Window.h"),
    "a core file includes a widget header": ("tickets/Form.cpp", "#include <QWidget>\n", "<QWidget>"),
    "a core file in the GUI library": ("CMakeLists.txt", CLEAN["CMakeLists.txt"].replace(
        "    tickets/Form.cpp\n", "").replace("    widgets/Box.cpp\n", "    widgets/Box.cpp\n    tickets/Form.cpp\n"),
        "tickets/Form.cpp: a core file in vorlane_gui"),
    "a GUI file in the core library": ("CMakeLists.txt", CLEAN["CMakeLists.txt"].replace(
        "    tickets/gui/Window.cpp\n", "").replace("    tickets/Form.cpp\n", "    tickets/Form.cpp\n"
                                                   "    tickets/gui/Window.cpp\n"),
        "tickets/gui/Window.cpp: a GUI file in vorlane_core"),
    "a source in no library": ("tickets/Extra.cpp", '#include "tickets/Form.h"\n', "tickets/Extra.cpp: in no library"),
    "a library names a missing file": ("store/Db.cpp", None, "names store/Db.cpp, which is not there"),
    "the store includes a feature": ("store/Db.cpp", '#include "tickets/Form.h"\n', "which is not below it"),
    "a widget includes a feature": ("widgets/Box.cpp", '#include "tickets/Form.h"\n', "which is not below it"),
}


def run(tree):
    with tempfile.TemporaryDirectory() as src:
        for rel, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
            with open(os.path.join(src, rel), "w", encoding="utf-8") as f:
                f.write(text)
        qt = os.path.join(src, "..", os.path.basename(src) + "-qt")
        for module, names in {"QtCore": ["QString", "QObject"], "QtWidgets": ["QWidget"]}.items():
            os.makedirs(os.path.join(qt, module), exist_ok=True)
            for name in names:
                open(os.path.join(qt, module, name), "w").close()
        try:
            done = subprocess.run([sys.executable, SCRIPT, src, qt], capture_output=True, text=True)
        finally:
            subprocess.run(["rm", "-rf", qt])
        return done.returncode, done.stdout


class CheckFloors(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run(CLEAN)
        self.assertEqual(code, 0, out)

    def test_each_fault_fails_with_its_reason(self):
        for name, (rel, text, reason) in FAULTS.items():
            with self.subTest(name):
                tree = dict(CLEAN)
                if text is None:
                    del tree[rel]
                else:
                    tree[rel] = text
                code, out = run(tree)
                self.assertEqual(code, 1, out)
                self.assertIn(reason, out)


if __name__ == "__main__":
    unittest.main()
