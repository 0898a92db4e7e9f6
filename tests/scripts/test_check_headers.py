#!/usr/bin/env python3
"""cmake/TessalHeaderCheck.cmake over small projects of a header or two.

    test_check_headers.py [--output BUILD] [--compiler CXX]

Each row is the headers of a project whose one target checks src/Sample/*.h, and the text
that the configuration's or the build's output must hold (None where both pass). A row
that passes is built a second time, which must find nothing to do
(tests/scripts/check_cases.py runs the table).
"""

import os
import pathlib
import subprocess
import sys
import tempfile

from check_cases import main, verdict, write_tree

SUITE = "Scripts.check-headers"
MODULES = pathlib.Path(__file__).resolve().parents[2] / "cmake"
PROJECT = f"""cmake_minimum_required(VERSION 3.25)
project(HeaderCheck CXX)
set(CMAKE_CXX_STANDARD 20)
set(TESSAL_BUILD_TESTS ON)
include("{MODULES.as_posix()}/TessalHeaderCheck.cmake")
file(GLOB headers "${{PROJECT_SOURCE_DIR}}/src/Sample/*.h")
tessal_check_headers(sample HEADERS ${{headers}})
tessal_check_every_header()
"""
COMPLETE = "#pragma once\n#include <string>\n\nstruct Named {\n    std::string name;\n};\n"

# (name, {path: text}, the text the output must hold or None when it passes)
CASES = [
    ("a complete header", {"src/Sample/Named.h": COMPLETE}, None),
    ("a header that includes another it needs", {
        "src/Sample/Named.h": COMPLETE,
        "src/Sample/Tagged.h": '#pragma once\n#include "Sample/Named.h"\n\nstruct Tagged {\n    Named named;\n};\n',
    }, None),
    ("a type it does not declare", {
        "src/Sample/Model.h": "#pragma once\n\nclass Model {\n    const Conversation* selected() const;\n};\n",
    }, "src/Sample/Model.h:4:11: error: unknown type name 'Conversation'"),
    ("a standard header it forgot", {
        "src/Sample/Names.h": "#pragma once\n#include <string>\n\nstd::vector<std::string> names();\n",
    }, "src/Sample/Names.h:4:6: error: no template named 'vector'"),
    ("a type a header before it would declare", {
        "src/Sample/Named.h": COMPLETE,
        "src/Sample/Pair.h": "#pragma once\n\nstruct Pair {\n    Named first, second;\n};\n",
    }, "src/Sample/Pair.h:4:5: error: unknown type name 'Named'"),
    ("a header no target checks", {"src/Sample/Named.h": COMPLETE, "src/Other/Loose.h": COMPLETE},
     "src/Other/Loose.h"),
]


def run_case(case, compiler):
    _, files, expected = case
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, {"CMakeLists.txt": PROJECT, **files})
        build = os.path.join(root, "build")
        steps = [["cmake", "-S", root, "-B", build, "-G", "Ninja", f"-DCMAKE_CXX_COMPILER={compiler}"],
                 ["cmake", "--build", build]]
        output = ""
        for step in steps:
            result = subprocess.run(step, capture_output=True, text=True, timeout=50)
            output += result.stdout + result.stderr
            if result.returncode != 0:
                break
        output = output.replace(root + "/", "")
        problem = verdict(expected, result.returncode, output)
        if expected is None and problem is None:
            again = subprocess.run(["cmake", "--build", build], capture_output=True, text=True, timeout=50)
            if "no work to do" not in again.stdout:
                return f"a second build checked again:\n{again.stdout}{again.stderr}"
    return problem


if __name__ == "__main__":
    compiler = "clang++"
    if "--compiler" in sys.argv:
        index = sys.argv.index("--compiler")
        compiler = sys.argv[index + 1]
        del sys.argv[index:index + 2]
    sys.exit(main(SUITE, CASES, lambda case: run_case(case, compiler)))
