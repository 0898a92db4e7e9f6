#!/usr/bin/env python3
"""scripts/check-folders over trees that hold every folder the check orders, and a file.

    test_check_folders.py [--output BUILD]

Each row is a file (its path in the tree and its text) and the line the check must name,
or None where the tree must pass (tests/scripts/check_cases.py runs the table).
"""

import importlib.machinery
import importlib.util
import sys

from check_cases import SCRIPTS, check_tree, main

SUITE = "Scripts.check-folders"


def ordered_folders():
    """An empty folder for each folder of each module in the check's own order."""
    loader = importlib.machinery.SourceFileLoader("check_folders", str(SCRIPTS / "check-folders"))
    spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return {f"src/{name}/{folder}": None for name, folders in module.LAYERS.items() for folder in folders}


BASICS = "src/TessalApp/Basics/TessalAppText.h"
SENDING = "src/TessalApp/Sending/TessalSendingModel.h"
UP = "TessalApp/Sending/TessalSendingModel.h"

# (name, path, text, the line named or None when the tree passes)
CASES = [
    # A header of a later folder, named from an earlier one, each way a source names a header.
    ("an include", BASICS, f'#pragma once\n#include "{UP}"\n', 2),
    ("an include with spaces after the hash", BASICS, f'#  include <{UP}>\n', 1),
    ("moc's include inside the class", BASICS,
     f'class TessalAppText : public QObject {{\n    Q_OBJECT\n    Q_MOC_INCLUDE("{UP}")\n}};\n', 3),
    ("moc's include beside the class", BASICS, f'Q_MOC_INCLUDE( <{UP}> )\n', 1),
    ("include_next", BASICS, f'#include_next "{UP}"\n', 1),
    ("import", BASICS, f'#import "{UP}"\n', 1),
    ("a condition on the header", BASICS, f'#if __has_include("{UP}")\n#endif\n', 1),
    ("moc's include in another module", "src/TessalCore/Credentials/Keyring.h",
     'Q_MOC_INCLUDE("TessalCore/Agent/AgentLoop.h")\n', 1),
    ("moc's include by a relative path", SENDING, 'Q_MOC_INCLUDE("../Basics/TessalAppText.h")\n', 1),
    # What may name a header.
    ("moc's include of a folder below", SENDING,
     'class TessalSendingModel : public QObject {\n    Q_MOC_INCLUDE("TessalApp/Basics/TessalAppText.h")\n};\n', None),
    ("moc's include of its own folder", BASICS, 'Q_MOC_INCLUDE("TessalApp/Basics/TessalChatList.h")\n', None),
    ("names in comments and texts", BASICS,
     f'// Q_MOC_INCLUDE("{UP}")\n// #include "{UP}"\nconst char* text = "Q_MOC_INCLUDE(\\"{UP}\\")";\n', None),
    ("another module's header", BASICS, 'Q_MOC_INCLUDE("TessalConversation/Runs/TessalForegroundRun.h")\n', None),
]


def run(case):
    _, path, text, line = case
    return check_tree("check-folders", {**ordered_folders(), path: text}, None if line is None else f"{path}:{line}:")


if __name__ == "__main__":
    sys.exit(main(SUITE, CASES, run))
