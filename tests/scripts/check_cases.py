"""The table runner that the tests of scripts/check-* share.

Each row of a table is a small tree written into a temporary folder, the check run over
it, and the text its report must hold (None where the tree must pass). With --output, a
JUnit report of one case a row goes to BUILD/test-results/<suite>.xml, as the other test
entries leave theirs.
"""

import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

SCRIPTS = pathlib.Path(__file__).resolve().parents[2] / "scripts"


def write_tree(root, files):
    """Writes `files` under `root`: each path to its text ({root} in it made the root), or
    to None for an empty folder."""
    for each, content in files.items():
        path = pathlib.Path(root, each)
        if content is None:
            path.mkdir(parents=True, exist_ok=True)
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(content.replace("{root}", root), encoding="utf-8")


def verdict(expected, returncode, output):
    """None when a run that ended with `returncode` and wrote `output` answered as expected
    (passed where `expected` is None, else failed naming it), else what went wrong."""
    if expected is None:
        if returncode != 0:
            return f"expected to pass, failed:\n{output}"
        return None
    if returncode == 0:
        return f"expected {expected!r} to be reported, the check passed"
    if expected not in output:
        return f"expected {expected!r} in the output:\n{output}"
    return None


def check_tree(check, files, expected, arguments=lambda root: [root]):
    """None when `check` over a tree of `files` answered as expected, else what went wrong.

    `files` maps each path in the tree to its text, or to None for an empty folder;
    `arguments` gives the check's arguments for the tree's root."""
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        result = subprocess.run([sys.executable, str(SCRIPTS / check), *arguments(root)], capture_output=True,
                                text=True, timeout=50)
        report = result.stderr.replace(os.sep, "/").replace(root + "/", "")
    return verdict(expected, result.returncode, report)


def write_report(output, suite, results):
    root = ElementTree.Element("testsuites")
    element = ElementTree.SubElement(root, "testsuite", name=suite, tests=str(len(results)),
                                     failures=str(sum(1 for _, problem, _ in results if problem)))
    for name, problem, seconds in results:
        case = ElementTree.SubElement(element, "testcase", classname=suite, name=name, time=f"{seconds:.3f}",
                                      status="run")
        if problem:
            failure = ElementTree.SubElement(case, "failure", message=problem.splitlines()[0])
            failure.text = problem
    path = pathlib.Path(output, "test-results", f"{suite}.xml")
    path.parent.mkdir(parents=True, exist_ok=True)
    ElementTree.ElementTree(root).write(path, encoding="utf-8", xml_declaration=True)


def main(suite, cases, run_case):
    """Runs `run_case` (None or what went wrong) on each case, named by its first field."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", help="the build folder that takes the JUnit report")
    arguments = parser.parse_args()
    results = []
    for case in cases:
        started = time.monotonic()
        problem = run_case(case)
        results.append((case[0], problem, time.monotonic() - started))
        print(f"{'FAILED' if problem else 'ok'}: {case[0]}")
        if problem:
            print("    " + problem.replace("\n", "\n    "))
    if arguments.output:
        write_report(arguments.output, suite, results)
    failed = sum(1 for _, problem, _ in results if problem)
    print(f"{len(results) - failed} of {len(results)} cases as expected.")
    return 1 if failed else 0
