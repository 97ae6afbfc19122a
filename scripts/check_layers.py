#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a layer above its own.

Layers, lowest first; folders on one line are beside each other and may include one another,
except that engines never include one another and the two front ends never include each other.
"""
import re
import sys
from pathlib import Path

LAYERS = [
    ["shell"],                                  # shared utilities, no widgets
    ["reduce"],                                 # automation interface, trim, batch run
    ["reduce/engines/*"],                       # one folder per engine
    ["reduce/engines"],                         # every engine of the build, for the front ends
    ["widgets"],                                # window components every window shares
    ["folders", "filelist", "results"],         # the windows
    ["mainwindow"],                             # the main window above them
    ["app", "cli"],                             # the two front ends
]
# Folders that stay apart from the others of their layer: each engine, each front end.
APART = {"reduce/engines/*", "app", "cli"}
# Only the LibreOffice engine speaks UNO.
UNO_FOLDER = "reduce/engines/libreoffice"
UNO_INCLUDE = re.compile(r'#\s*include\s*<(com/sun/star|cppu|cppuhelper|rtl|osl|uno)/')
LOCAL_INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')


def unit_of(folder):
    """The layer and the folder's unit ("reduce/engines/ooxml") for a path's folder."""
    parts = folder.split("/")
    if len(parts) >= 3 and parts[0] == "reduce" and parts[1] == "engines":
        return "reduce/engines/*", "/".join(parts[:3])
    for key in ("reduce/engines", parts[0]):
        if (folder == key or folder.startswith(key + "/")) and rank_of(key) is not None:
            return key, key
    return None, None


def rank_of(layer_key):
    for rank, names in enumerate(LAYERS):
        if layer_key in names:
            return rank
    return None


def main(root):
    root = Path(root)
    problems = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".in") or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        folder = relative.rsplit("/", 1)[0] if "/" in relative else ""
        key, unit = unit_of(folder)
        if key is None:
            problems.append(f"{relative}: the folder {folder or '.'} has no place in the layers")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            if UNO_INCLUDE.search(line) and unit != UNO_FOLDER:
                problems.append(f"{relative}:{number}: UNO outside {UNO_FOLDER}: {line.strip()}")
            match = LOCAL_INCLUDE.search(line)
            if not match:
                continue
            target = match.group(1)
            if "/" not in target:
                continue  # generated or beside the file
            target_key, target_unit = unit_of(target.rsplit("/", 1)[0])
            if target_key is None:
                problems.append(f"{relative}:{number}: {target} is in no layer")
            elif rank_of(target_key) > rank_of(key):
                problems.append(f"{relative}:{number}: includes {target}, a layer above")
            elif target_unit != unit and key in APART and target_key in APART:
                problems.append(f"{relative}:{number}: includes {target}, which stays apart")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "src"))
