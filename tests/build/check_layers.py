#!/usr/bin/env python3
"""Fails when an include in src/ points up the layers.

Folders from the bottom: platform, common, model, then forward and diagram
(together krcore), controls, then the windows (every other folder). A file may
include its own folder and the folders below it; window folders may include
one another. Besides, no file of krcore (a source listed in
target_sources(krcore ...) or its header) may include a file of krgui: the
folders controls/ and app/, a source listed for krgui or its header, or a
header alone in a folder whose sources are all krgui's. A krgui source (and
its header) in a krcore folder above platform/, such as the canvas widget kept
beside the page it shows, ranks between controls/ and the window folders: it
may use controls but never includes a window folder such as app/.

usage: check_layers.py SRC-DIR
"""
import os
import re
import sys

RANKS = {"platform": 0, "common": 1, "model": 2, "forward": 3, "diagram": 3, "controls": 4}
WINDOW_RANK = 5
WIDGET_RANK = 4.5  # a krgui file beside krcore ones in a lower folder
GUI_FOLDERS = {"controls", "app"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
TARGET_SOURCES = re.compile(r"target_sources\s*\(\s*(krcore|krgui)\b([^)]*)\)", re.DOTALL)


def folder_of(rel):
    parts = rel.split("/")
    return parts[0] if len(parts) > 1 else ""


def rank(folder):
    return RANKS.get(folder, WINDOW_RANK)


def file_rank(rel, lib):
    """The rank a file includes from and is included at."""
    folder = folder_of(rel)
    if lib == "krgui" and folder not in GUI_FOLDERS and RANKS["platform"] < rank(folder) < rank("controls"):
        return WIDGET_RANK
    return rank(folder)


def stem(rel):
    return os.path.splitext(rel)[0]


def read_targets(src):
    """Maps the stem of every listed source (folder/name) to its library."""
    targets = {}
    for folder in sorted(os.listdir(src)):
        cml = os.path.join(src, folder, "CMakeLists.txt")
        if not os.path.isfile(cml):
            continue
        with open(cml, encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for lib, body in TARGET_SOURCES.findall(text):
            for word in body.split():
                if word in ("PRIVATE", "PUBLIC", "INTERFACE"):
                    continue
                targets[stem(folder + "/" + word)] = lib
    return targets


def library_of(rel, targets, folder_libs):
    if stem(rel) in targets:
        return targets[stem(rel)]
    folder = folder_of(rel)
    if folder in GUI_FOLDERS:
        return "krgui"
    if rank(folder) < rank("controls"):
        return "krcore"
    # A header alone in a window folder goes with the folder's sources.
    libs = folder_libs.get(folder, set())
    return "krgui" if libs == {"krgui"} else "krcore"


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    src = os.path.abspath(sys.argv[1])
    targets = read_targets(src)
    folder_libs = {}
    for s, lib in targets.items():
        folder_libs.setdefault(folder_of(s), set()).add(lib)

    files = []
    for dirpath, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".hpp", ".cpp")):
                files.append(os.path.relpath(os.path.join(dirpath, name), src).replace(os.sep, "/"))
    files.sort()

    faults = []
    for rel in files:
        folder = folder_of(rel)
        if not folder:
            continue  # the precompiled headers of each library
        with open(os.path.join(src, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        lib = library_of(rel, targets, folder_libs)
        for inc in INCLUDE.findall(text):
            local = os.path.normpath(os.path.join(os.path.dirname(rel), inc)).replace(os.sep, "/")
            if os.path.isfile(os.path.join(src, local)):
                target = local
            elif os.path.isfile(os.path.join(src, inc)):
                target = inc
            else:
                continue  # not ours
            to = folder_of(target)
            to_lib = library_of(target, targets, folder_libs)
            if file_rank(target, to_lib) > file_rank(rel, lib):
                what = "a widget file" if file_rank(target, to_lib) > rank(to) else f"{to}/"
                faults.append(f"{rel}: includes {target} ({what} is above {folder}/)")
            elif lib == "krcore" and to_lib == "krgui":
                faults.append(f"{rel}: a krcore file includes {target}, which belongs to krgui")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) point up the layers", file=sys.stderr)
        return 1
    print(f"{len(files)} files, every include points down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
