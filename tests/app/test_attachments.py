"""Attachments in a real window: a folder through "+", an image pasted from the clipboard
with its preview saved, a window of another program captured, and a send that carries the
images and the folder block."""

import subprocess
import zlib

import tessal_atspi as ui

# The scripted engine lists this model with tool calling, so a Work task runs.
MODEL = "devstral-small-2:24b"


def png_bytes(width, height, rgb):
    """A plain PNG of one colour."""
    def chunk(kind, data):
        return (len(data).to_bytes(4, "big") + kind + data
                + zlib.crc32(kind + data).to_bytes(4, "big"))
    row = b"\x00" + bytes(rgb) * width
    header = width.to_bytes(4, "big") + height.to_bytes(4, "big") + b"\x08\x02\x00\x00\x00"
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def test_folders_images_and_screenshots_reach_the_request():
    app, main, project = ui.start_on_agent_project("attach-project", MODEL)
    # The folder chooser opens in the project's folder, where the fixture lies.
    fixture = project / "fixture"
    fixture.mkdir()
    (project / "<b>R&D<i>x").mkdir()
    (fixture / ".env").write_text("SECRET=1\n")
    (fixture / "node_modules").mkdir()
    (fixture / "node_modules" / "x.js").write_text("x\n")
    (fixture / "README").write_text("r" * 5000)
    ui.open_project(main, project.name)

    # 1. A folder through "+": one file included (README, cut), .env skipped.
    ui.find(main, "push button", "Add actions").press()
    ui.find(main, "menu item", "Attach a folder…").press()
    # The dialog lists names as plain text: a folder named like markup reads as it is.
    ui.find(main, None, "<b>R&D<i>x")
    ui.find(main, None, "Parent folder")
    ui.screenshot("folder-chooser", main)
    # The dialog's list takes a pointer click, not a press, to select.
    ui.click(ui.find(main, None, "fixture"))
    ui.click(ui.find(main, "push button", "Attach a folder…"))
    ui.find(main, None, "1 file included · 1 skipped")
    ui.find(main, None, "Some contents were omitted to fit the analysis limit.")
    ui.screenshot("folder-card", main)

    # 2. An image on the clipboard, pasted with Ctrl+Shift+V, previewed and saved.
    image = png_bytes(64, 48, (200, 30, 30))
    clip = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/png", "-i"],
                            stdin=subprocess.PIPE)
    clip.communicate(image)
    ui.find(main, None, "Work")
    ui.key("ctrl+shift+v")
    ui.find(main, None, "Preview Pasted screenshot")
    ui.wait_for(lambda: ui.status_text(main)
                == "Image attached. Describe what to inspect, compare, explain, or build, then send.",
                what="the image's status line")
    ui.find(main, None, "Preview Pasted screenshot").press()
    preview = app.window("Pasted screenshot")
    ui.screenshot("paste-preview", preview)
    # "Save image…" opens in the pictures folder and writes where the dialog says.
    pictures = ui.profile_path("home") / "Pictures"
    pictures.mkdir(exist_ok=True)
    ui.find(preview, "push button", "Save image…").press()
    ui.find(preview, None, "Pictures")
    ui.click(ui.find(preview, "push button", "Save"))
    ui.wait_for(lambda: (pictures / "Pasted screenshot.png").exists(), what="the image saved in Pictures")
    assert (pictures / "Pasted screenshot.png").read_bytes().startswith(b"\x89PNG")
    ui.find(preview, "push button", "Close").press()

    # 3. A window of another program captured through the picker.
    xlogo = subprocess.Popen(["xlogo", "-geometry", "320x240"])
    try:
        ui.find(main, "push button", "Add actions").press()
        ui.find(main, "menu item", "Capture a screenshot").press()
        picker = app.window("Capture a screenshot")
        source = ui.find(picker, None, lambda name: name.startswith("XLogo") or name == "xlogo")
        ui.find(picker, None, "Display 1")
        ui.screenshot("picker", picker)
        source.press()
        ui.click(ui.find(picker, "push button", "Capture"))
        ui.wait_for(lambda: len(main.find_all(None, lambda name: name.startswith("Preview "))) == 2,
                    what="the second thumbnail")
    finally:
        xlogo.terminate()

    # 4. The send takes both images and the folder into the message; the drafts empty.
    # (The scripted engine's models do not advertise vision, so the images are read as
    # text on this computer and the red square and the logo hold none: the task then
    # stops, which is the point after which the drafts must be gone.)
    ui.send_task(main, "What is in these?")
    ui.wait_gone(main, None, "1 file included · 1 skipped", timeout=60)
    message = ui.find(main, "panel", "YOU")
    ui.find(message, None, "Preview Pasted screenshot")
    ui.find(message, None, lambda name: name.startswith("Preview XLogo") or name == "Preview xlogo")
    assert not main.find_all(None, lambda name: name.startswith("Remove ")), "a remove button outside the composer"
    ui.screenshot("sent", main)
    returncode, _ = app.terminate()
    assert returncode == 0
