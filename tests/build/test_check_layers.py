#!/usr/bin/env python3
"""Cases of check_layers.py on small source trees made in a temporary folder.

usage: test_check_layers.py CHECK-SCRIPT
"""
import os
import subprocess
import sys
import tempfile

CMAKE = {
    "platform": "target_sources(krcore PRIVATE msgbox.cpp)\ntarget_sources(krgui PRIVATE msgbox_gui.cpp)\n",
    "controls": "target_sources(krgui PRIVATE memo.cpp)\n",
    "model": "target_sources(krcore PRIVATE entity.cpp)\n",
    "diagram": "target_sources(krcore PRIVATE shapes.cpp)\ntarget_sources(krgui PRIVATE canvas.cpp)\n",
    "editors": "target_sources(krgui PRIVATE fshape.cpp)\n",
    "app": "target_sources(krgui PRIVATE fmain.cpp)\n",
}
FILES = ["platform/msgbox.h", "platform/msgbox.cpp", "platform/msgbox_gui.h", "platform/msgbox_gui.cpp",
         "controls/memo.h", "controls/memo.cpp", "model/entity.h", "model/entity.cpp", "diagram/shapes.h",
         "diagram/shapes.cpp", "diagram/canvas.h", "diagram/canvas.cpp", "editors/fshape.h", "editors/fshape.cpp",
         "app/fmain.h", "app/fmain.cpp"]

# (file, the include added to it, whether the check must pass)
CASES = [
    ("editors/fshape.cpp", "controls/memo.h", True),  # a dialog uses controls
    ("editors/fshape.cpp", "diagram/shapes.h", True),
    ("editors/fshape.h", "controls/memo.h", True),
    ("app/fmain.cpp", "editors/fshape.h", True),  # windows include one another
    ("controls/memo.cpp", "platform/msgbox_gui.h", True),  # the platform's gui part stays low
    ("diagram/shapes.cpp", "editors/fshape.h", False),  # krcore never includes a window
    ("diagram/shapes.h", "controls/memo.h", False),
    ("controls/memo.cpp", "editors/fshape.h", False),  # a control below a window
    ("model/entity.cpp", "diagram/shapes.h", False),
    ("platform/msgbox.cpp", "platform/msgbox_gui.h", False),
    ("diagram/canvas.cpp", "controls/memo.h", True),  # the canvas widget beside its page uses controls
    ("diagram/canvas.h", "controls/memo.h", True),
    ("diagram/canvas.cpp", "diagram/shapes.h", True),
    ("app/fmain.cpp", "diagram/canvas.h", True),
    ("diagram/shapes.cpp", "diagram/canvas.h", False),  # the page never includes its widget
    ("controls/memo.cpp", "diagram/canvas.h", False),
    ("diagram/canvas.cpp", "app/fmain.h", False),  # a widget beside its page stays below the windows
    ("diagram/canvas.h", "app/fmain.h", False),
    ("diagram/canvas.cpp", "editors/fshape.h", False),
]


def run_case(check, file, include):
    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, "src")
        for folder, text in CMAKE.items():
            os.makedirs(os.path.join(src, folder))
            with open(os.path.join(src, folder, "CMakeLists.txt"), "w", encoding="utf-8") as f:
                f.write(text)
        for rel in FILES:
            with open(os.path.join(src, rel), "w", encoding="utf-8") as f:
                if rel == file:
                    f.write(f'#include "{include}"\n')
        return subprocess.run([sys.executable, check, src], capture_output=True, text=True)


def main():
    check = sys.argv[1]
    failed = 0
    for file, include, ok in CASES:
        r = run_case(check, file, include)
        if (r.returncode == 0) != ok:
            failed += 1
            print(f"FAIL {file} -> {include}: expected {'pass' if ok else 'fault'}, got rc {r.returncode}\n"
                  f"{r.stdout}{r.stderr}")
    print(f"{len(CASES) - failed} of {len(CASES)} cases as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
