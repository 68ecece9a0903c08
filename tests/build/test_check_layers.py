#!/usr/bin/env python3
"""Cases of check_layers.py on small source trees made in a temporary folder.

usage: test_check_layers.py CHECK-SCRIPT
"""
import os
import subprocess
import sys
import tempfile

CMAKE = {
    "platform": "target_sources(krcore PRIVATE msgbox.cpp)\n",
    "platformgui": "target_sources(krgui PRIVATE msgbox_gui.cpp)\n",
    "controls": "target_sources(krgui PRIVATE memo.cpp)\n",
    "model": "target_sources(krcore PRIVATE entity.cpp)\n",
    "diagram": "target_sources(krcore PRIVATE shapes.cpp)\n",
    "diagramgui": "target_sources(krgui PRIVATE canvas.cpp)\n",
    "editorrules": "# rules without widgets\ntarget_sources(krcore PRIVATE\n  entityrules.cpp\n)\n",
    "editors": "target_sources(krgui PRIVATE fshape.cpp)\n",
    "app": "target_sources(krgui PRIVATE fmain.cpp ferd.cpp)\n",
}
FILES = ["platform/msgbox.h", "platform/msgbox.cpp", "platformgui/msgbox_gui.h", "platformgui/msgbox_gui.cpp",
         "controls/memo.h", "controls/memo.cpp", "model/entity.h", "model/entity.cpp", "diagram/shapes.h",
         "diagram/shapes.cpp", "diagramgui/canvas.h", "diagramgui/canvas.cpp", "editorrules/entityrules.h",
         "editorrules/entityrules.cpp", "editors/fshape.h", "editors/fshape.cpp", "app/fmain.h",
         "app/fmain.cpp", "app/ferd.h", "app/ferd.cpp"]

# (file, the include added to it, whether the check must pass)
CASES = [
    ("editors/fshape.cpp", "controls/memo.h", True),  # a dialog uses controls
    ("editors/fshape.cpp", "diagram/shapes.h", True),
    ("editors/fshape.cpp", "editorrules/entityrules.h", True),  # a window over its rules
    ("editors/fshape.h", "controls/memo.h", True),
    ("app/fmain.cpp", "editors/fshape.h", True),  # the main window wires the editors
    ("app/fmain.cpp", "app/ferd.h", True),  # sideways within a folder
    ("controls/memo.cpp", "platformgui/msgbox_gui.h", True),  # the platform's gui part stays low
    ("diagramgui/canvas.cpp", "controls/memo.h", True),
    ("diagramgui/canvas.h", "diagram/shapes.h", True),
    ("app/fmain.cpp", "diagramgui/canvas.h", True),
    ("editorrules/entityrules.cpp", "diagram/shapes.h", True),
    ("editors/fshape.cpp", "app/ferd.h", False),  # an editor never reaches the model window
    ("editors/fshape.h", "app/fmain.h", False),
    ("diagram/shapes.cpp", "editors/fshape.h", False),  # krcore never includes a window
    ("diagram/shapes.h", "controls/memo.h", False),
    ("editorrules/entityrules.cpp", "controls/memo.h", False),  # a rule file includes a widget header
    ("editorrules/entityrules.h", "editors/fshape.h", False),  # ... or a krgui header
    ("editorrules/entityrules.cpp", "platformgui/msgbox_gui.h", False),
    ("controls/memo.cpp", "editors/fshape.h", False),  # a control below a window
    ("model/entity.cpp", "diagram/shapes.h", False),
    ("platform/msgbox.cpp", "platformgui/msgbox_gui.h", False),
    ("diagram/shapes.cpp", "diagramgui/canvas.h", False),  # the page never includes its widget
    ("controls/memo.cpp", "diagramgui/canvas.h", False),
    ("diagramgui/canvas.cpp", "app/fmain.h", False),  # a widget stays below the windows
    ("diagramgui/canvas.cpp", "editors/fshape.h", False),
]

# (what, folder, its CMakeLists.txt (None: none), files added, whether the check must pass)
TREES = [
    ("a folder with sources of both libraries", "diagram",
     "target_sources(krcore PRIVATE shapes.cpp)\ntarget_sources(krgui PRIVATE canvas2.cpp)\n",
     ["diagram/canvas2.cpp"], False),
    ("an unranked folder", "misc", "target_sources(krcore PRIVATE tools.cpp)\n", ["misc/tools.cpp"], False),
    ("a folder that lists no sources", "reverse", "", ["reverse/lexer.cpp"], False),
    ("a folder without CMakeLists.txt", "dictrules", None, ["dictrules/dictfiles.cpp"], False),
    ("a krcore folder ranked above a krgui one", "app", "target_sources(krcore PRIVATE fmain.cpp ferd.cpp)\n", [],
     False),
    ("a krgui folder ranked below a krcore one", "common", "target_sources(krgui PRIVATE reg.cpp)\n",
     ["common/reg.cpp"], False),
    ("a new ranked folder of the right library", "reversegui", "target_sources(krgui PRIVATE fsetup.cpp)\n",
     ["reversegui/fsetup.cpp"], True),
]


def make_tree(root, folder=None, cmake=None, extra=(), file=None, include=None):
    src = os.path.join(root, "src")
    tree = dict(CMAKE)
    if folder is not None:
        tree[folder] = cmake
    for name, text in tree.items():
        os.makedirs(os.path.join(src, name), exist_ok=True)
        if text is not None:
            with open(os.path.join(src, name, "CMakeLists.txt"), "w", encoding="utf-8") as f:
                f.write(text)
    for rel in FILES + list(extra):
        with open(os.path.join(src, rel), "w", encoding="utf-8") as f:
            if rel == file:
                f.write(f'#include "{include}"\n')
    return src


def run(check, **tree):
    with tempfile.TemporaryDirectory() as root:
        src = make_tree(root, **tree)
        return subprocess.run([sys.executable, check, src], capture_output=True, text=True)


def main():
    check = sys.argv[1]
    failed = 0
    total = 0
    r = run(check)
    total += 1
    if r.returncode != 0:
        failed += 1
        print(f"FAIL the good tree: expected pass, got rc {r.returncode}\n{r.stdout}{r.stderr}")
    for file, include, ok in CASES:
        total += 1
        r = run(check, file=file, include=include)
        if (r.returncode == 0) != ok:
            failed += 1
            print(f"FAIL {file} -> {include}: expected {'pass' if ok else 'fault'}, got rc {r.returncode}\n"
                  f"{r.stdout}{r.stderr}")
    for what, folder, cmake, extra, ok in TREES:
        total += 1
        r = run(check, folder=folder, cmake=cmake, extra=extra)
        if (r.returncode == 0) != ok:
            failed += 1
            print(f"FAIL {what}: expected {'pass' if ok else 'fault'}, got rc {r.returncode}\n{r.stdout}{r.stderr}")
    print(f"{total - failed} of {total} cases as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
