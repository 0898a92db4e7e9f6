"""The workspace's panels in a real window: Ctrl+Alt+I shows the inspector beside the chat
with its tabs and the invitation to open a project, its divider moves by keyboard, the
sidebar hides from the toolbar, and Ctrl+` opens the command output below the chat, which
resizes by keyboard and closes with its ×. After an agent task the inspector reverts a
change and previews a created file, the command output follows a second task's command
and resizes by dragging, "View activity" opens the reply's activity, and the task
overview leads to the created file and shows a chat's images with their previews."""

import base64
import json
import struct
import time
import uuid
import zlib

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

import tessal_atspi as ui  # noqa: E402

MODEL = "tiny:1b"


def value(element):
    return Atspi.Value.get_current_value(element.accessible.get_value_iface())


def test_inspector_sidebar_and_terminal_open_resize_and_close():
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, ui.COMPOSER_FIELD)
    # The first start opens in Chat; the inspector is Work's.
    ui.find(main, None, "Work").press()

    # The inspector, from the keyboard.
    ui.key("ctrl+alt+i")
    ui.find(main, "push button", "Open project…")
    for tab in ("Files", "Changes", "Activity"):
        ui.find(main, "push button", tab)
    divider = ui.find(main, "slider", "Show file inspector")
    ui.wait_for(lambda: value(divider) == 330, what="the inspector at its ideal width")
    divider.focus()
    ui.key("Left")
    ui.key("Left")
    ui.wait_for(lambda: value(divider) == 290, what="the inspector narrowed by two steps")
    ui.key("Right")
    ui.wait_for(lambda: value(divider) == 310, what="the inspector widened by one step")
    ui.find(main, "push button", "Changes").press()
    ui.screenshot("inspector", main)

    # The sidebar hides from the toolbar and comes back.
    ui.find(main, "push button", "Hide sidebar").press()
    ui.wait_gone(main, "slider", "Projects", showing=True)
    ui.find(main, "push button", "Show sidebar").press()
    ui.find(main, "slider", "Projects")

    # The command output below the chat.
    ui.key("ctrl+grave")
    ui.find(main, None, "Command output will appear here when the agent runs a check.")
    terminal = ui.find(main, "slider", "Terminal")
    ui.wait_for(lambda: value(terminal) == 195, what="the terminal at its default height")
    terminal.focus()
    ui.key("Up")
    ui.wait_for(lambda: value(terminal) == 215, what="the terminal one step higher")
    ui.screenshot("terminal", main)
    ui.find(main, "push button", "Close terminal").press()
    ui.wait_gone(main, "slider", "Terminal", showing=True)
    # A hidden panel is out of the accessibility tree, not only off screen.
    ui.wait_gone(main, "push button", "Close terminal")
    ui.wait_gone(main, None, "Command output will appear here when the agent runs a check.")

    # Ctrl+Alt+I again hides the inspector, and takes its controls out of the tree (the
    # composer's context strip keeps a "Files" button of its own).
    files_shown = len(ui.find_all(main, "push button", "Files"))
    ui.key("ctrl+alt+i")
    ui.wait_gone(main, "push button", "Open project…", showing=True)
    for tab in ("Changes", "Open project…"):
        ui.wait_gone(main, "push button", tab)
    ui.wait_for(lambda: len(ui.find_all(main, "push button", "Files")) == files_shown - 1,
                what="the inspector's Files tab out of the tree")
    ui.screenshot("panels closed", main)
    returncode, _ = app.terminate()
    assert returncode == 0


AGENT_MODEL = "devstral-small-2:24b"


def drag_by(element, dx, dy):
    """Presses in the middle of `element`, moves by (dx, dy) in small steps and lets go."""
    area = element.geometry
    x0, y0 = area.x + area.width // 2, area.y + area.height // 2
    Atspi.generate_mouse_event(x0, y0, "abs")
    time.sleep(0.1)
    Atspi.generate_mouse_event(x0, y0, "b1p")
    time.sleep(0.1)
    for step in range(1, 21):
        Atspi.generate_mouse_event(x0 + dx * step // 20, y0 + dy * step // 20, "abs")
        time.sleep(0.03)
    time.sleep(0.2)
    Atspi.generate_mouse_event(x0 + dx, y0 + dy, "b1r")
    time.sleep(0.3)


def texts(window):
    return [element.text for element in window.find_all("text")]


def labels(element):
    return [label.name for label in element.find_all("label")]


def test_the_panels_review_an_agent_task_follow_its_commands_and_lead_to_its_files():
    app, main, demo = ui.start_on_agent_project("demo", AGENT_MODEL)
    ui.find(main, None, "Work")
    ui.open_project(main, "demo")
    ui.wait_for(lambda: len(list(demo.iterdir())) > 1, what="the project's starter files")

    # The engine's task edits notes.md and creates out.txt.
    ui.engine_agent_steps([
        {"tool": "read_file", "arguments": {"path": "notes.md"}},
        {"tool": "write_file", "arguments": {"path": "notes.md", "content": "Buy milk and bread.\n"}},
        {"tool": "write_file", "arguments": {"path": "out.txt", "content": "The output.\n"}},
        {"reply": "Done."},
    ])
    ui.send_task(main, "Edit the notes")
    ui.wait_for(lambda: ui.status_text(main).startswith("Finished"), what="the task to finish", timeout=60)

    # 1. The inspector, hidden first when a project opened it: Changes reads two; pick
    # notes.md, Before, then Revert.
    toggle = ui.find(main, "check box", "Show inspector")
    if "checked" in toggle.states:
        toggle.press()
        ui.wait_gone(main, "page tab list", "Inspector", showing=True)
    toggle.press()
    ui.wait_for(lambda: "checked" in toggle.states, what="the inspector shown")
    ui.find(main, "push button", "Changes 2").press()
    ui.find(main, "combo box", "Changed file").press()
    ui.find(ui.find(main, "list", "Changed file"), None, "notes.md").press()
    ui.wait_gone(main, "list", "Changed file", showing=True)
    ui.find(main, "push button", "Before").press()
    ui.wait_for(lambda: any("Buy milk." == text.strip() for text in texts(main)), what="the text before the task")
    ui.find(main, "push button", "Revert").press()
    ui.wait_for(lambda: ui.status_text(main) == "Reverted notes.md.", what="the revert's status line")
    assert (demo / "notes.md").read_text() == "Buy milk.\n"
    ui.find(main, "push button", "Changes 1")
    ui.screenshot("inspector-changes", main)

    # 2. Files: find out.txt and preview it.
    ui.find(main, "push button", "Files").press()
    search = ui.find(main, None, "Find a file…")
    search.focus()
    ui.type_text("out")
    ui.find(main, "push button", "out.txt").press()
    ui.wait_for(lambda: any("The output." in text for text in texts(main)), what="the preview of out.txt")
    ui.find(main, "push button", "Back to files").press()
    ui.wait_gone(main, "push button", "Back to files", showing=True)
    ui.screenshot("inspector-files", main)

    # 3. The command output of a second task, followed while it runs.
    ui.key("ctrl+grave")
    ui.find(main, None, "Command output will appear here when the agent runs a check.")
    ui.engine_agent_steps([
        {"tool": "run_command", "arguments": {"command": "printf 'line one\\n'"}},
        {"reply": "Printed."},
    ])
    ui.send_task(main, "Print a line")
    terminal_output = ui.find(main, "list", "Local command output", timeout=60)
    ui.wait_for(lambda: {"$ printf 'line one\\n'", "line one"} <= set(labels(terminal_output)),
                what="the command and its output in the terminal", timeout=60)
    ui.wait_for(lambda: ui.status_text(main).startswith("Finished"), what="the second task to finish", timeout=60)
    terminal = ui.find(main, "slider", "Terminal")
    ui.wait_for(lambda: value(terminal) == 195, what="the terminal at its default height")
    drag_by(terminal, 0, -100)
    ui.wait_for(lambda: value(terminal) == 295, what="the terminal 100 pixels higher")
    ui.screenshot("terminal", main)
    ui.find(main, "push button", "Close terminal").press()
    ui.wait_gone(main, "slider", "Terminal", showing=True)

    # 4. The reply's activity in the side panel, then the task overview's output.
    ui.find_all(main, "push button", "View activity", showing=True)[-1].press()
    ui.find(main, "push button", "Activity", showing=True)
    ui.find(main, "push button", "Subagents", showing=True)
    timeline = ui.find(main, "list", "Activity", showing=True)
    ui.find(timeline, "push button", "Running a local command")
    ui.find(timeline, None, "Printed.")
    ui.screenshot("activity-panel", main)
    ui.find(main, "push button", "Close activity").press()
    ui.wait_gone(main, "push button", "Subagents", showing=True)
    ui.find(main, "push button", "Task overview").press()
    overview = ui.find(main, "panel", "Task overview")
    ui.find(overview, None, "Outputs")
    ui.screenshot("task-overview", main)
    ui.find(overview, "push button", "out.txt").press()
    ui.wait_gone(main, None, "Outputs", showing=True)
    ui.wait_for(lambda: any("The output." in text for text in texts(main)), what="the preview of out.txt")
    ui.find(main, "push button", "Back to files")
    ui.screenshot("task-overview-output", main)
    returncode, _ = app.terminate()
    assert returncode == 0


def png(width, height, rgb):
    """The bytes of a PNG image of one colour."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def test_the_task_overview_shows_the_chats_images_with_their_previews():
    def image(name, data):
        return {"id": str(uuid.uuid4()).upper(), "name": name, "mimeType": "image/png",
                "data": base64.b64encode(data).decode()}
    images = [image("teal.png", png(160, 90, (0, 128, 128))), image("orange.png", png(60, 120, (230, 120, 20))),
              image("violet.png", png(40, 40, (120, 60, 200))), image("broken.png", b"not an image")]
    chat = {"id": str(uuid.uuid4()).upper(), "title": "Look at these", "updatedAt": 700000000.0, "mode": "Chat",
            "messages": [{"id": str(uuid.uuid4()).upper(), "role": "user", "content": "Look at these",
                          "images": images},
                         {"id": str(uuid.uuid4()).upper(), "role": "assistant", "content": "Four images."}]}
    ui.storage_path().mkdir(parents=True, exist_ok=True)
    ui.storage_path("conversations.json").write_text(json.dumps([chat]))
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, "push button", "Look at these").press()
    ui.find(main, None, "Four images.")

    ui.find(main, "push button", "Task overview").press()
    overview = ui.find(main, "panel", "Task overview")
    ui.find(overview, None, "Sources")
    # Newest first, three until View all.
    ui.find(overview, "push button", "broken.png")
    ui.find(overview, "push button", "violet.png")
    ui.find(overview, "push button", "orange.png")
    assert not ui.find_all(overview, "push button", "teal.png", showing=True)
    ui.find(overview, "push button", "View all").press()
    ui.find(overview, "push button", "teal.png").press()

    def opened(name):
        return "selected" in ui.find(overview, "push button", name).states

    # The preview is named by its row's button alone, which says it is the one open.
    ui.wait_for(lambda: opened("teal.png"), what="teal.png's preview open")
    assert not ui.find_all(overview, "image", "teal.png", showing=True), "the preview's name is said twice"
    ui.screenshot("task-overview-images", main)
    # An image that cannot be read has no preview, and another row closes the open one.
    ui.find(overview, "push button", "broken.png").press()
    ui.wait_for(lambda: opened("broken.png") and not opened("teal.png"),
                what="broken.png's row open and teal.png's closed")
    ui.screenshot("task-overview-broken-image", main)
    returncode, _ = app.terminate()
    assert returncode == 0
