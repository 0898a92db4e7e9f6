"""Tessal's local Office helper.

    python3 -I -B tessal_office.py <status|convert|render|recalculate> <folder>
        [--resource-cache <path>] [--pages 1,2,...]

Reads "input.<ext>" from <folder>, writes its results into <folder>/output/ and answers
with one line on standard output: "TESSAL_OFFICE_RESULT " followed by a JSON object
{"ok", "code", "files", "warnings"}. LibreOffice runs headless with a private profile
inside <folder>; everything it prints goes to <folder>/office.log, never to standard
output, so that the answer stays within what the caller keeps.
"""

import glob
import json
import math
import os
import re
import shutil
import subprocess
import sys

MARKER = "TESSAL_OFFICE_RESULT "
PREVIEW_WIDTH = 1600
MAXIMUM_DIMENSION = 3200
OFFICE_TIMEOUT = 100  # seconds; the caller stops everything at 120

# Recalculate every formula when a workbook is loaded, whatever the file says.
RECALCULATION_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
"""


class Failure(Exception):
    def __init__(self, code, warning=None):
        super().__init__(code)
        self.code = code
        self.warning = warning


def answer(ok, code, files=None, warnings=None):
    result = {"ok": ok, "code": code, "files": files or [], "warnings": warnings or []}
    sys.stdout.write(MARKER + json.dumps(result, separators=(",", ":")) + "\n")
    sys.stdout.flush()


def require_modules():
    try:
        import docx  # noqa: F401
        import openpyxl  # noqa: F401
    except Exception:
        raise Failure("missing_module")


def office_program():
    for name in ("soffice", "libreoffice"):
        found = shutil.which(name, path="/usr/bin:/bin:/usr/local/bin:/usr/lib/libreoffice/program")
        if found:
            return found
    for found in sorted(glob.glob("/opt/libreoffice*/program/soffice")):
        if os.access(found, os.X_OK):
            return found
    raise Failure("missing_office")


def run_logged(folder, arguments):
    with open(os.path.join(folder, "office.log"), "ab") as log:
        try:
            completed = subprocess.run(arguments, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                       timeout=OFFICE_TIMEOUT, cwd=folder)
        except (OSError, subprocess.TimeoutExpired):
            raise Failure("operation_failed")
    return completed.returncode


def office_convert(folder, source, target_format, settings=None):
    """Converts `source` with LibreOffice into <folder>/work; returns the new file's path."""
    profile = os.path.join(folder, "profile")
    if settings is not None:
        os.makedirs(os.path.join(profile, "user"), mode=0o700, exist_ok=True)
        with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w", encoding="utf-8") as file:
            file.write(settings)
    work = os.path.join(folder, "work")
    os.makedirs(work, mode=0o700, exist_ok=True)
    program = office_program()
    code = run_logged(folder, [
        program, "-env:UserInstallation=file://" + profile, "--headless", "--invisible", "--norestore",
        "--nologo", "--nodefault", "--nolockcheck", "--convert-to", target_format, "--outdir", work, source,
    ])
    stem = os.path.splitext(os.path.basename(source))[0]
    extension = target_format.split(":", 1)[0]
    produced = os.path.join(work, stem + "." + extension)
    if code != 0 or not os.path.isfile(produced) or os.path.getsize(produced) == 0:
        raise Failure("operation_failed")
    return produced


def input_file(folder):
    names = [name for name in os.listdir(folder) if name.startswith("input.")]
    if len(names) != 1:
        raise Failure("operation_failed")
    return os.path.join(folder, names[0])


def output_folder(folder):
    output = os.path.join(folder, "output")
    os.makedirs(output, mode=0o700, exist_ok=True)
    return output


def pdf_pages(folder, pdf):
    """The page count and, per page, its crop box size in points as shown (rotation applied)."""
    info = subprocess.run(["pdfinfo", "-box", "-f", "1", "-l", "100000", pdf], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=OFFICE_TIMEOUT, cwd=folder)
    if info.returncode != 0:
        raise Failure("operation_failed")
    boxes, rotations, count = {}, {}, 0
    for line in info.stdout.splitlines():
        match = re.match(r"Page\s+(\d+)\s+CropBox:\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)", line)
        if match:
            left, bottom, right, top = (float(value) for value in match.groups()[1:])
            boxes[int(match.group(1))] = (abs(right - left), abs(top - bottom))
        match = re.match(r"Page\s+(\d+)\s+rot:\s+(-?\d+)", line)
        if match:
            rotations[int(match.group(1))] = int(match.group(2)) % 360
        match = re.match(r"Pages:\s+(\d+)", line)
        if match:
            count = int(match.group(1))
    sizes = {}
    for page, (width, height) in boxes.items():
        if rotations.get(page, 0) in (90, 270):
            width, height = height, width
        sizes[page] = (width, height)
    return count, sizes


def pixel_size(width, height):
    if not (width > 0 and height > 0 and math.isfinite(width) and math.isfinite(height)):
        raise Failure("operation_failed")
    scale = min(PREVIEW_WIDTH / width, MAXIMUM_DIMENSION / height)
    pixel_width, pixel_height = math.ceil(width * scale), math.ceil(height * scale)
    if pixel_width > MAXIMUM_DIMENSION or pixel_height > MAXIMUM_DIMENSION:
        raise Failure("operation_failed")
    return max(1, pixel_width), max(1, pixel_height)


def convert(folder, pages):
    require_modules()
    produced = office_convert(folder, input_file(folder), "pdf")
    shutil.move(produced, os.path.join(output_folder(folder), "document.pdf"))
    return ["document.pdf"], []


def recalculate(folder, pages):
    require_modules()
    produced = office_convert(folder, input_file(folder), "xlsx:Calc MS Excel 2007 XML", RECALCULATION_SETTINGS)
    import openpyxl
    try:
        openpyxl.load_workbook(produced).close()
    except Exception:
        raise Failure("operation_failed")
    shutil.move(produced, os.path.join(output_folder(folder), "workbook.xlsx"))
    return ["workbook.xlsx"], []


def render(folder, pages):
    require_modules()
    source = input_file(folder)
    pdf = source if source.lower().endswith(".pdf") else office_convert(folder, source, "pdf")
    count, sizes = pdf_pages(folder, pdf)
    pages = pages or [1]
    if any(page < 1 or page > count or page not in sizes for page in pages):
        raise Failure("operation_failed")
    output = output_folder(folder)
    files = []
    for page in pages:
        width, height = pixel_size(*sizes[page])
        name = "page-%04d" % page
        code = run_logged(folder, [
            "pdftoppm", "-png", "-cropbox", "-f", str(page), "-l", str(page), "-scale-to-x", str(width),
            "-scale-to-y", str(height), "-singlefile", pdf, os.path.join(output, name),
        ])
        if code != 0 or not os.path.isfile(os.path.join(output, name + ".png")):
            raise Failure("operation_failed")
        files.append(name + ".png")
    return files, []


def status(folder, pages):
    require_modules()
    office_program()
    if not shutil.which("pdftoppm", path="/usr/bin:/bin:/usr/local/bin"):
        return [], ["pdftoppm (poppler-utils) is missing, so Office pages cannot be rendered."]
    return [], []


OPERATIONS = {"status": status, "convert": convert, "render": render, "recalculate": recalculate}


def parse(arguments):
    if len(arguments) < 2 or arguments[0] not in OPERATIONS:
        return None
    operation, folder, rest = arguments[0], arguments[1], arguments[2:]
    pages = []
    while rest:
        option = rest.pop(0)
        if option == "--resource-cache" and rest:
            rest.pop(0)  # belongs to another Office runtime; nothing here uses it
        elif option == "--pages" and rest:
            try:
                pages = [int(page) for page in rest.pop(0).split(",")]
            except ValueError:
                return None
        else:
            return None
    return operation, folder, pages


def main(arguments):
    parsed = parse(arguments)
    if parsed is None:
        answer(False, "invalid_arguments")
        return 2
    operation, folder, pages = parsed
    try:
        files, warnings = OPERATIONS[operation](os.path.abspath(folder), pages)
    except Failure as failure:
        answer(False, failure.code, warnings=[failure.warning] if failure.warning else [])
        return 1
    except Exception:
        answer(False, "operation_failed")
        return 1
    answer(True, "ok", files, warnings)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
