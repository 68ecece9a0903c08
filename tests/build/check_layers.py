#!/usr/bin/env python3
"""Fails when the folders of src/ break the layers.

Every folder under src/ belongs to one library, read from the
target_sources(krcore|krgui ...) of its CMakeLists.txt: krcore (no widgets) or
krgui (controls and windows). A folder listing sources of both, or none, is a
fault. Every folder has its rank in RANKS below (a folder missing there is a
fault), and every krcore folder ranks below every krgui folder. A file may
include files of its own folder and of folders of a lower rank; folders of the
same rank never include one another.

usage: check_layers.py SRC-DIR
"""
import os
import re
import sys

# From the bottom. krcore first, then krgui with app/ on top.
RANKS = {
    # krcore
    "platform": 0,
    "common": 1,
    "model": 2,
    "forward": 3,
    "diagram": 3,
    "db": 4,
    "dictrules": 4,
    "report": 4,
    "compare": 5,
    "reverse": 5,
    "editorrules": 5,
    "datagen": 5,
    "migrate": 5,
    "dbsize": 5,
    "appcore": 6,
    # krgui
    "platformgui": 10,
    "controls": 11,
    "diagramgui": 12,
    "dbgui": 12,
    "dictionary": 13,
    "winparts": 14,
    "editors": 15,
    "comparegui": 15,
    "datagengui": 15,
    "reversegui": 16,
    "dbsizegui": 16,
    "migrategui": 16,
    "insertgui": 16,
    "app": 17,
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
TARGET_SOURCES = re.compile(r"target_sources\s*\(\s*(krcore|krgui)\b([^)]*)\)", re.DOTALL)


def folder_of(rel):
    parts = rel.split("/")
    return parts[0] if len(parts) > 1 else ""


def folder_libraries(src, folder):
    """The libraries the folder's CMakeLists.txt lists sources for."""
    cml = os.path.join(src, folder, "CMakeLists.txt")
    if not os.path.isfile(cml):
        return set()
    with open(cml, encoding="utf-8") as f:
        text = re.sub(r"#[^\n]*", "", f.read())
    libs = set()
    for lib, body in TARGET_SOURCES.findall(text):
        if any(word not in ("PRIVATE", "PUBLIC", "INTERFACE") for word in body.split()):
            libs.add(lib)
    return libs


def check_folders(src):
    """(library of each folder, faults of the folders themselves)."""
    libs, faults = {}, []
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    for folder in folders:
        if folder not in RANKS:
            faults.append(f"{folder}/: has no rank in the layers")
        found = folder_libraries(src, folder)
        if len(found) == 1:
            libs[folder] = found.pop()
        elif not found:
            faults.append(f"{folder}/: its CMakeLists.txt lists no sources of krcore or krgui")
        else:
            faults.append(f"{folder}/: holds sources of both krcore and krgui")
    core = [f for f in libs if libs[f] == "krcore" and f in RANKS]
    gui = [f for f in libs if libs[f] == "krgui" and f in RANKS]
    for c in core:
        for g in gui:
            if RANKS[c] >= RANKS[g]:
                faults.append(f"{c}/: a krcore folder ranks at or above the krgui folder {g}/")
    return libs, faults


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    src = os.path.abspath(sys.argv[1])
    libs, faults = check_folders(src)

    files = []
    for dirpath, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".hpp", ".cpp")):
                files.append(os.path.relpath(os.path.join(dirpath, name), src).replace(os.sep, "/"))
    files.sort()

    for rel in files:
        folder = folder_of(rel)
        if not folder or folder not in RANKS:
            continue  # the precompiled headers of each library; an unranked folder is reported above
        with open(os.path.join(src, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for inc in INCLUDE.findall(text):
            local = os.path.normpath(os.path.join(os.path.dirname(rel), inc)).replace(os.sep, "/")
            if os.path.isfile(os.path.join(src, local)):
                target = local
            elif os.path.isfile(os.path.join(src, inc)):
                target = inc
            else:
                continue  # not ours
            to = folder_of(target)
            if to == folder or to not in RANKS:
                continue
            if libs.get(folder) == "krcore" and libs.get(to) == "krgui":
                faults.append(f"{rel}: a krcore file includes {target}, which belongs to krgui")
            elif RANKS[to] >= RANKS[folder]:
                faults.append(f"{rel}: includes {target} ({to}/ is not below {folder}/)")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) in the layers", file=sys.stderr)
        return 1
    print(f"{len(files)} files in {len(libs)} folders, every include points down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
