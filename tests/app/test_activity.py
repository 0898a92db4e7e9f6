"""The agent's approvals and questions on screen: the approval menu in the composer, the
command approval alert (Escape declines, "Run command" runs), the question card (an
option, a typed answer and Return), and a reply's live and settled activity."""

import json
import re

import tessal_atspi as ui

# What the engine lets through to the review though it is drawn as a line break or as
# nothing: a paragraph separator, a line separator, the Hangul filler and the blank
# Braille pattern (format characters, such as tags, it refuses itself).
HIDDEN_TAIL = "\u2029\u2028\u3164\u2800"
MODEL = "devstral-small-2:24b"


def agent_requests():
    return [request for request in ui.engine_requests("/api/chat") if '"tools"' in request["body"]]


def test_approvals_and_questions_are_answered_on_screen():
    demo = ui.profile_path("home") / "demo"
    demo.mkdir()
    ui.set_engine_models([f"{MODEL}\t24B\tQ4_K_M"])
    ui.set_default("selectedLocalModel", MODEL)
    ui.set_default("projectCommandApprovalMode", "approveForMe")
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Work")

    ui.open_project(main, "demo")
    ui.find(main, None, "Work").press()

    # The project button names the project; its menu lists the source folder, checked.
    project = ui.find(main, "push button", "Select source folder")
    assert project.description == "demo", project.description
    project.press()
    ui.find(main, "menu item", "Source folders")
    assert "checked" in ui.find(main, "menu item", "demo").states
    ui.find(main, "menu item", "Open project")
    ui.screenshot("project menu", main)
    ui.key("Escape")
    ui.wait_gone(main, "menu item", "Source folders")

    # The approval menu: "Approve for me", checked in its panel, then "Ask for approval".
    access = ui.find(main, "push button", "Approve for me")
    assert access.description == "How should Tessal actions be approved?", access.description
    ui.hover(access)
    ui.find(main, None, "How should Tessal actions be approved?")
    ui.screenshot("approval menu tool tip", main)
    access.press()
    ui.wait_for(lambda: "checked" in ui.find(main, "radio button", "Approve for me").states,
                what="the mode in effect checked")
    assert "checked" not in ui.find(main, "radio button", "Ask for approval").states
    ui.screenshot("approval menu", main)
    ui.find(main, "radio button", "Ask for approval").press()
    ui.find(main, "push button", "Ask for approval")

    ui.engine_agent_steps([
        {"tool": "run_command", "arguments": {"command": "git status" + HIDDEN_TAIL}},
        {"tool": "run_command", "arguments": {"command": "ls -la"}},
        {"tool": "run_command", "arguments": {"command": "touch out.txt"}},
        {"tool": "request_user_input", "arguments": {"questions": [
            {"id": "tone", "question": "Which greeting tone?",
             "options": [{"label": "Formal", "description": "Good day"},
                         {"label": "Casual", "description": "Hi there"}]},
            {"id": "colour", "question": "Which colour?", "options": []}]}},
        {"reply": "All done."},
    ])
    ui.send_task(main, "Check the project")

    # 1. The review of "git status" with a hidden tail: each of its characters is written as
    # its escape; Escape declines it.
    ui.find(main, None, "Review local command", timeout=60)
    # The review's text, not the command's line in the inspector or the status line.
    details = ui.find(main, None, lambda name: name is not None and name.startswith("git status") and "Project: " in name)
    assert "Your approval setting requires a review before this project command runs." in details.name
    assert "Project: " in details.name and "demo" in details.name, details.name
    assert details.name.startswith("git status" + "".join("\\u{%X}" % ord(c) for c in HIDDEN_TAIL)), details.name
    assert not any(c in HIDDEN_TAIL for c in details.name), details.name
    ui.screenshot("approval-alert-hidden-tail", main)
    before = len(agent_requests())
    ui.key("Escape")
    ui.wait_for(lambda: len(agent_requests()) > before, what="the declined command's reply", timeout=60)

    # The review of "ls -la": Escape with the keyboard in the read-only details declines it
    # too, as on the buttons.
    listing = ui.find(main, None, lambda name: name is not None and name.startswith("ls -la"), timeout=60)
    for _ in range(2):
        ui.key("Tab")
    ui.wait_for(lambda: "focused" in listing.states, what="the details focused")
    before = len(agent_requests())
    ui.key("Escape")
    ui.wait_for(lambda: len(agent_requests()) > before, what="the reply declined from the details", timeout=60)

    # 2. The review of "touch out.txt": Return does nothing, "Run command" runs it.
    ui.find(main, None, lambda name: name is not None and name.startswith("touch out.txt"), timeout=60)
    ui.key("Return")
    assert not (demo / "out.txt").exists()
    ui.screenshot("approval-alert", main)
    # Tab cycles Cancel, "Run command" and the details; Shift+Tab goes back the same way.
    review = ui.find(main, None, lambda name: name is not None and name.startswith("touch out.txt"))
    run = ui.find(main, "push button", "Run command")
    for combination, element in (("Tab", run), ("Tab", review), ("shift+Tab", run)):
        ui.key(combination)
        ui.wait_for(lambda element=element: "focused" in element.states, what=f"{combination} to {element.name[:20]}")
        if element is review:
            ui.screenshot("approval-details-focused", main)
    ui.find(main, "push button", "Run command").press()
    ui.wait_for(lambda: (demo / "out.txt").exists(), what="out.txt", timeout=60)

    # 3. The questions: option 2, then "blue" and Return.
    ui.find(main, None, "Casual", timeout=60).press()
    answer = ui.find(main, "text", "Which colour?")
    answer.focus()
    ui.type_text("blue")
    ui.screenshot("question-card", main)
    before = len(agent_requests())
    ui.key("Return")
    ui.wait_for(lambda: len(agent_requests()) > before, what="the answers' request", timeout=60)
    body = agent_requests()[-1]["body"]
    assert "Casual" in body and "blue" in body, body[-2000:]
    ui.find(main, None, "All done.", timeout=60)
    ui.screenshot("answered", main)

    # 4. Full access, and a task whose first and last rounds wait for the test: the reply
    # works live ("Working for …" counting, the current tool group, "Thinking"), then settles.
    ui.find(main, "push button", "Ask for approval").press()
    ui.find(main, "radio button", "Full access").press()
    ui.find(main, "push button", "Full access")
    ui.engine_agent_steps([
        {"tool": "read_file", "arguments": {"path": "out.txt"}, "pause": True},
        {"tool": "run_command", "arguments": {"command": "ls"}},
        {"reply": "Checked the files.", "pause": True},
    ])

    def round_waiting(tool_results):
        """Whether the round that comes after `tool_results` tool results waits for the test."""
        try:
            messages = json.loads(ui.engine_agent_paused() or "{}").get("messages", [])
        except ValueError:
            return False  # still being written
        return bool(messages) and sum(message.get("role") == "tool" for message in messages) == tool_results
    ui.send_task(main, "Check the files")
    ui.wait_for(lambda: round_waiting(0), what="the first round waiting", timeout=60)
    working = ui.find(main, "push button", re.compile(r"^Working for \d"), timeout=60)
    first = working.name
    ui.wait_for(lambda: working.name != first, what="the elapsed time counting up", timeout=30)
    ui.find(main, "push button", "Thinking")
    ui.engine_resume_agent()
    # The group holds the newest entry once the command ran, while the last round waits.
    ui.wait_for(lambda: round_waiting(2), what="the last round waiting", timeout=60)
    ui.find(main, "push button", "Read files, ran commands", description="collapsed\nShow activity details",
            timeout=60)
    ui.screenshot("activity-live", main)
    ui.engine_resume_agent()
    ui.find(main, None, "Checked the files.", timeout=60)
    ui.wait_gone(main, "push button", re.compile(r"^Working for "))
    ui.wait_gone(main, "push button", "Thinking")
    worked = ui.find_all(main, "push button", re.compile(r"^Worked for \d"))
    assert len(worked) == 2, worked
    assert len(ui.find_all(main, "push button", "View activity")) == 2
    ui.screenshot("activity-done", main)

    returncode, _ = app.terminate()
    assert returncode == 0
    history = json.loads(ui.storage_path("conversations.json").read_text())
    texts = [message["content"] for chat in history for message in chat["messages"]]
    assert any("Which colour?" in text for text in texts), texts
    assert any("blue" in text for text in texts), texts
