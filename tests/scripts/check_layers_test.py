#!/usr/bin/env python3
"""The layer check on small trees written here: what it lets through and what it refuses."""
import subprocess
import sys
import tempfile
from pathlib import Path

SCRIPT = Path(sys.argv[1])

CASES = [
    # (files: path -> content, expected output lines)
    ("down and sideways pass",
     {"mainwindow/Form1.cpp": '#include "filelist/FileList.h"\n#include "shell/A.h"\n',
      "filelist/FileList.h": '#include "folders/FolderScan.h"\n',
      "reduce/engines/ooxml/E.cpp": '#include "reduce/Trim.h"\n#include "shell/A.h"\n',
      "reduce/engines/StandardEngines.cpp": '#include "reduce/engines/ooxml/E.h"\n',
      "cli/Main.cpp": '#include "reduce/engines/StandardEngines.h"\n#include <QString>\n'},
     []),
    ("an include from a layer above",
     {"shell/Util.cpp": '#include "shell/Util.h"\n#include "mainwindow/Form1.h"\n'},
     ["shell/Util.cpp:2: includes mainwindow/Form1.h, a layer above"]),
    ("the interface reaching into an engine",
     {"reduce/EngineChoice.cpp": '#include "reduce/engines/ooxml/PackageErrors.h"\n'},
     ["reduce/EngineChoice.cpp:1: includes reduce/engines/ooxml/PackageErrors.h, a layer above"]),
    ("an engine using another engine",
     {"reduce/engines/xls/X.cpp": '#include "reduce/engines/ooxml/ZipArchive.h"\n'},
     ["reduce/engines/xls/X.cpp:1: includes reduce/engines/ooxml/ZipArchive.h, which stays apart"]),
    ("an engine using the list of engines",
     {"reduce/engines/ooxml/E.cpp": '#include "reduce/engines/StandardEngines.h"\n'},
     ["reduce/engines/ooxml/E.cpp:1: includes reduce/engines/StandardEngines.h, a layer above"]),
    ("one front end using the other",
     {"cli/Main.cpp": '#include "app/Window.h"\n'},
     ["cli/Main.cpp:1: includes app/Window.h, which stays apart"]),
    ("UNO outside the office engine",
     {"reduce/engines/ooxml/E.cpp": "#include <com/sun/star/uno/Any.hxx>\n",
      "reduce/engines/libreoffice/L.cpp": "#include <com/sun/star/uno/Any.hxx>\n"},
     ["reduce/engines/ooxml/E.cpp:1: UNO outside reduce/engines/libreoffice: "
      "#include <com/sun/star/uno/Any.hxx>"]),
    ("a folder with no place",
     {"gadgets/G.cpp": '#include "shell/A.h"\n', "main.cpp": ""},
     ["gadgets/G.cpp: the folder gadgets has no place in the layers",
      "main.cpp: the folder . has no place in the layers"]),
]

failures = 0
for name, files, expected in CASES:
    with tempfile.TemporaryDirectory() as root:
        for relative, content in files.items():
            path = Path(root) / relative
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(content)
        run = subprocess.run([sys.executable, str(SCRIPT), root], capture_output=True, text=True)
        lines = run.stdout.splitlines()
        if lines != expected or run.returncode != (1 if expected else 0):
            failures += 1
            print(f"FAIL {name}: status {run.returncode}, printed {lines}, expected {expected}")
        else:
            print(f"PASS {name}")
sys.exit(1 if failures else 0)
