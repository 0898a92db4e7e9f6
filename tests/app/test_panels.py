"""The workspace's panels in a real window: Ctrl+Alt+I shows the inspector beside the chat
with its tabs and the invitation to open a project, its divider moves by keyboard, the
sidebar hides from the toolbar, and Ctrl+` opens the command output below the chat, which
resizes by keyboard and closes with its ×."""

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
    ui.find(main, None, "Development task")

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

    # Ctrl+Alt+I again hides the inspector.
    ui.key("ctrl+alt+i")
    ui.wait_gone(main, "push button", "Open project…", showing=True)
    ui.screenshot("panels closed", main)
    returncode, _ = app.terminate()
    assert returncode == 0


AGENT_MODEL = "devstral-small-2:24b"


def test_the_inspector_reviews_reverts_and_previews_an_agent_task():
    demo = ui.profile_path("home") / "demo"
    demo.mkdir()
    (demo / "notes.md").write_text("Buy milk.\n")
    ui.set_engine_models([f"{AGENT_MODEL}\t24B\tQ4_K_M"])
    ui.set_default("selectedLocalModel", AGENT_MODEL)
    ui.set_default("projectCommandApprovalMode", "fullAccess")
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Work")
    ui.open_project(main, "demo")
    ui.wait_for(lambda: len(list(demo.iterdir())) > 1, what="the project's starter files")

    # The engine's task edits notes.md, creates out.txt and runs a command.
    ui.engine_agent_steps([
        {"tool": "read_file", "arguments": {"path": "notes.md"}},
        {"tool": "write_file", "arguments": {"path": "notes.md", "content": "Buy milk and bread.\n"}},
        {"tool": "write_file", "arguments": {"path": "out.txt", "content": "The output.\n"}},
        {"tool": "run_command", "arguments": {"command": "printf 'line one\\n'"}},
        {"reply": "Done."},
    ])
    field = ui.find(main, None, "Development task")
    field.focus()
    ui.type_text("Edit the notes")
    ui.key("Return")
    ui.wait_for(lambda: ui.status_text(main).startswith("Finished"), what="the task to finish", timeout=60)

    # Changes: two, notes.md first; Before, then Revert.
    ui.key("ctrl+alt+i")
    ui.find(main, "push button", "Changes 2").press()
    ui.find(main, "push button", "Before").press()
    ui.find(main, "push button", "Revert").press()
    ui.wait_for(lambda: ui.status_text(main) == "Reverted notes.md.", what="the revert's status line")
    assert (demo / "notes.md").read_text() == "Buy milk.\n"
    ui.find(main, "push button", "Changes 1")
    ui.screenshot("inspector-changes", main)

    # Files: find out.txt and preview it.
    ui.find(main, "push button", "Files").press()
    search = ui.find(main, None, "Find a file…")
    search.focus()
    ui.type_text("out")
    ui.find(main, "push button", "out.txt").press()
    ui.wait_for(lambda: any("The output." in element.text for element in main.find_all("text")),
                what="the preview of out.txt")
    ui.screenshot("inspector-files", main)
    ui.find(main, "push button", "Back to files").press()

    # The command output of the run.
    ui.key("ctrl+grave")
    ui.wait_for(lambda: any("line one" in element.text for element in main.find_all("text")),
                what="the command's output in the terminal")
    ui.screenshot("terminal", main)
    ui.find(main, "push button", "Close terminal").press()
    returncode, _ = app.terminate()
    assert returncode == 0
