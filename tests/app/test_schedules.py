"""Scheduled tasks in the window: the rail's clock opens the sheet, a daily Chat task is
added and run at once into a new chat; an Agent task that was due while Tessal was
closed runs once at start, its command review takes the window from the sheet, the rail
and the Tessal menu bring the sheet back with the pointer, and Stop ends it; a file that
cannot be read is kept and offers no Add."""

import datetime
import json
import os
import re
import time
import uuid
import zoneinfo

import tessal_atspi as ui
from gi.repository import Atspi

from gi.repository import Atspi

MODEL = "devstral-small-2:24b"
REFERENCE = 978307200  # 2001-01-01 in Unix seconds


def stored_tasks():
    path = ui.storage_path("scheduled-tasks.json")
    return json.loads(path.read_text())["tasks"] if path.exists() else []


def history():
    path = ui.storage_path("conversations.json")
    return json.loads(path.read_text()) if path.exists() else []


def open_sheet(main):
    ui.find(main, None, "Scheduled tasks").press()
    return ui.find(main, None, "Add scheduled task")


def test_a_daily_chat_task_is_added_and_run_now():
    ui.set_engine_models([f"{MODEL}\t24B\tQ4_K_M"])
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    main = app.window("Tessal")

    # 1. The empty sheet, then a daily Chat task saved from the editor.
    open_sheet(main).press()
    ui.find(main, None, "Make time for recurring work")
    editor = app.window("Add scheduled task")
    # Saving without a title says so in sight, beside the buttons.
    ui.find(editor, "push button", "Save schedule").press()
    refused = ui.find(editor, None, "Enter a title of up to 160 characters for this schedule.")
    window, sentence = ui.geometry(editor), ui.geometry(refused)
    assert window.y <= sentence.y and sentence.y + sentence.height <= window.y + window.height, (window, sentence)
    ui.screenshot("schedule-refused", editor)
    ui.find(editor, "text", "Title").focus()
    ui.type_text("Morning note")
    ui.find(editor, "text", "Prompt").focus()
    ui.type_text("Say good morning")
    # Tab leaves the prompt without typing a tab, Shift+Tab comes back, and each control
    # that Tab reaches below the fold is scrolled into sight above the buttons.
    ui.key("Tab")
    ui.wait_for(lambda: "focused" in ui.find(editor, "combo box", "Mode").states, what="Mode reached by Tab")
    assert ui.find(editor, "text", "Prompt").text == "Say good morning", ui.find(editor, "text", "Prompt").text
    ui.key("shift+Tab")
    ui.wait_for(lambda: "focused" in ui.find(editor, "text", "Prompt").states, what="the prompt by Shift+Tab")
    ui.key("Tab")
    buttons = ui.geometry(ui.find(editor, "push button", "Save schedule"))
    reached = []
    for _ in range(24):
        previous = reached[-1] if reached else None
        ui.key("Tab")
        element = ui.wait_for(lambda: next((e for e in editor.find_all(showing=True)
                                            if "focused" in e.states and e.role != "list item"
                                            and e.name != previous), None), what="the next control")
        reached.append(element.name)
        if element.name in ("Cancel", "Save schedule"):
            break
        box = ui.geometry(element)
        assert box.y + box.height <= buttons.y, f"{element.name} is out of sight: {box} above {buttons}"
    for control in ("Repeat", "Enabled", "Use current project and model", "Cancel"):
        assert control in reached, (control, reached)
    ui.screenshot("schedule-tab-below-the-fold", editor)
    ui.find(editor, "combo box", "Mode").press()
    ui.find(editor, "list item", "Chat").press()
    ui.find(editor, "combo box", "Repeat").press()
    ui.find(editor, "list item", "Daily").press()
    # The boxes read their choices; arrowing in an open box reads the highlighted row as
    # focused and selected.
    mode = ui.find(editor, "combo box", "Mode")
    ui.wait_for(lambda: [c.name for c in mode.children()] == ["Chat"], what="Mode reading Chat")
    ui.wait_for(lambda: [c.name for c in ui.find(editor, "combo box", "Repeat").children()] == ["Daily"],
                what="Repeat reading Daily")
    mode.focus()
    ui.key("space")
    ui.key("Up")

    def highlighted():
        return [e.name for e in editor.find_all("list item") if {"focused", "selected"} <= e.states]
    ui.wait_for(lambda: highlighted() == ["Plan"], what="Plan highlighted")
    ui.screenshot("mode-arrowed", editor)
    ui.key("Down")
    ui.wait_for(lambda: highlighted() == ["Chat"], what="Chat highlighted")
    ui.key("Return")
    ui.wait_gone(editor, "list item", "Agent")
    # The first run's hour and minute set as a screen reader sets them, through their value.
    for name, number in (("Hour", 7), ("Minute", 45)):
        box = ui.find(editor, "spin button", name)
        assert Atspi.Value.set_current_value(box.accessible.get_value_iface(), number)
    ui.find(editor, "push button", "Save schedule").press()
    card = ui.find(main, None, "Morning note")
    ui.find(main, None, "Ready")
    ui.find(main, None, "Next run")
    tasks = ui.wait_for(stored_tasks, what="the saved task")
    assert tasks[0]["definition"]["title"] == "Morning note"
    assert tasks[0]["schedule"]["recurrence"] == "daily"
    assert tasks[0]["definition"]["context"]["mode"] == "chat"
    schedule = tasks[0]["schedule"]
    first = datetime.datetime.fromtimestamp(REFERENCE + schedule["startsAt"],
                                            zoneinfo.ZoneInfo(schedule["timeZoneIdentifier"]))
    assert (first.hour, first.minute) == (7, 45), first
    ui.screenshot("schedule-card", main)

    # 2. Run now: the run's chat gets the engine's answer, and the card its outcome.
    ui.engine_reply("Good morning to you!", pieces_per_second=20)
    ui.find(main, "push button", "Run now").press()
    ui.find(main, None, "Completed", timeout=60)
    ui.find(main, None, "Last run")
    ui.find(main, "push button", "Open result")
    chat = ui.wait_for(lambda: [c for c in history() if c.get("title") == "Morning note"], what="the run's chat")
    assert history()[0]["title"] == "Morning note"
    assert chat[0]["messages"][1]["content"] == "Good morning to you!"
    ui.screenshot("schedule-ran", main)
    ui.find(main, "push button", "Open result").press()
    ui.wait_gone(main, None, "Add scheduled task")
    ui.find(main, None, "Good morning to you!")
    ui.screenshot("result-opened", main)
    # The sidebar's own row opens the sheet too, and shows itself selected while it is open.
    rail, row = ui.find_all(main, "push button", "Scheduled tasks")
    row.press()
    ui.find(main, "push button", "Add scheduled task")
    ui.wait_for(lambda: "selected" in row.states, what="the sidebar row selected")
    ui.screenshot("sidebar-row", main)
    ui.key("Escape")
    ui.wait_gone(main, "push button", "Add scheduled task")

    # 3. The bell: the run's reply under "Priority", marked "Completed"; its row opens the
    # chat, and "Mark all as read" takes the dot away for good.
    bell = ui.find(main, "push button", "Notifications")
    ui.wait_for(lambda: bell.description == "1 unread notification", what="the bell's unread count")
    bell.press()
    ui.find(main, None, "Priority")
    # The list under the panel leaves the accessibility tree with its rows.
    ui.wait_gone(main, "list", "Projects and chats", showing=True)
    row = ui.find(main, "push button", re.compile(r"^Morning note, Completed, "))
    row.press()
    ui.find(main, None, "Good morning to you!")
    ui.wait_for(lambda: bell.description == "0 unread notifications", what="the row marked read")
    ui.screenshot("notifications", main)
    # The button says what it does in words, on a target of 28 pixels at least.
    mark_all = ui.find(main, "push button", "Mark all as read").geometry
    assert mark_all.width >= 28 and mark_all.height >= 28, mark_all
    returncode, _ = app.terminate()
    assert returncode == 0
    read_file = ui.storage_path("notification-read.json")
    assert oct(read_file.stat().st_mode & 0o777) == "0o600"
    assert len(json.loads(read_file.read_text())["readIDs"]) == 1

    app = ui.start_app()
    main = app.window("Tessal")
    bell = ui.find(main, "push button", "Notifications")
    ui.wait_for(lambda: bell.description == "0 unread notifications", what="the read mark after relaunch")
    returncode, _ = app.terminate()
    assert returncode == 0


def test_an_overdue_agent_task_runs_at_start_and_asks_for_approval():
    nightly = ui.profile_path("home") / "nightly"
    nightly.mkdir()
    ui.set_engine_models([f"{MODEL}\t24B\tQ4_K_M"])
    ui.set_default("selectedLocalModel", MODEL)
    ui.set_default("projectCommandApprovalMode", "askForApproval")
    now = time.time() - REFERENCE
    task = {
        "id": str(uuid.uuid4()).upper(),
        "definition": {"title": "Nightly check", "prompt": "Touch the marker",
                       "context": {"workspacePath": str(nightly), "projectPath": str(nightly), "mode": "agent",
                                   "model": {"model": MODEL, "automaticallySelect": False, "effort": "auto"}}},
        "schedule": {"startsAt": now - 86400 - 600, "recurrence": "daily", "timeZoneIdentifier": "UTC"},
        "progress": {"isEnabled": True, "nextRunAt": now - 600},
    }
    # Three paused tasks above it, so that its card is below the sheet's fold.
    paused = [{
        "id": str(uuid.uuid4()).upper(),
        "definition": {"title": f"Paused {index}", "prompt": "Wait",
                       "context": {"mode": "chat",
                                   "model": {"model": MODEL, "automaticallySelect": False, "effort": "auto"}}},
        "schedule": {"startsAt": now + 86400, "recurrence": "daily", "timeZoneIdentifier": "UTC"},
        "progress": {"isEnabled": False},
    } for index in range(3)]
    path = ui.storage_path("scheduled-tasks.json")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps({"tasks": paused + [task], "version": 1}, sort_keys=True, separators=(",", ":")))
    os.chmod(path, 0o600)
    ui.engine_agent_steps([
        {"tool": "run_command", "arguments": {"command": "touch marker.txt"}, "pause": True},
        {"reply": "Touched."},
    ])
    app = ui.start_app()
    main = app.window("Tessal")

    # 3. It runs once at start: the sheet shows it running until the command asks.
    ui.wait_for(ui.engine_agent_paused, what="the agent's request", timeout=60)
    open_sheet(main)
    ui.find(main, "push button", "Stop")
    ui.find(main, None, "Running")
    ui.engine_resume_agent()
    ui.find(main, None, lambda name: name is not None and name.startswith("touch marker.txt"), timeout=60)
    ui.wait_gone(main, None, "Add scheduled task")
    details = ui.find(main, None, lambda name: name is not None and "Project: " in name and "nightly" in name)
    assert "touch marker.txt" in details.name
    ui.screenshot("schedule-approval", main)

    # 4. With the pointer, while the review waits: the Tessal menu's "Scheduled tasks"
    # brings the sheet in front of the review, and Escape takes it back.
    ui.click(ui.find(main, "menu bar", "Tessal"))
    ui.click(ui.find(app.application(), "menu item", "Scheduled tasks", showing=True))
    ui.find(main, "push button", "Add scheduled task", showing=True)
    ui.wait_gone(main, None, lambda name: name is not None and name.startswith("touch marker.txt"), showing=True)
    ui.key("Escape")
    ui.find(main, None, lambda name: name is not None and name.startswith("touch marker.txt"), showing=True)

    # 5. The rail's clock, clicked, opens the sheet; the wheel scrolls to the running card,
    # and its Stop, clicked: the review goes and the chat reads the stop.
    ui.click(ui.find(main, "push button", "Scheduled tasks"))
    add = ui.find(main, "push button", "Add scheduled task", showing=True)
    stop = ui.find(ui.find(main, "panel", "Nightly check"), "push button", "Stop")
    sheet_bottom = add.geometry.y + 560
    for _ in range(20):
        if stop.geometry.y + stop.geometry.height < sheet_bottom:
            break
        area = add.geometry
        Atspi.generate_mouse_event(area.x + 200, area.y + 200, "b5c")
        time.sleep(0.05)
    assert stop.geometry.y + stop.geometry.height < sheet_bottom, stop.geometry.y
    # The wheel flicks the list; a press while it moves only stops it.
    def settled():
        before = stop.geometry.y
        time.sleep(0.1)
        return stop.geometry.y == before
    ui.wait_for(settled, what="the list at rest")
    ui.screenshot("schedule-stop-scrolled", main)
    ui.click(stop)
    ui.find(main, None, "Stopped", timeout=60)
    chat = ui.wait_for(lambda: [c for c in history() if c.get("title") == "Nightly check"
                                and c["messages"][1].get("activity", {}).get("state") == "stopped"],
                       what="the stopped run's chat", timeout=30)
    assert chat[0]["messages"][1]["content"] == "Stopped. Review any completed edits before running again."
    ui.wait_gone(main, None, lambda name: name is not None and name.startswith("touch marker.txt"))
    assert not (nightly / "marker.txt").exists()

    # 6. The stopped run's chat says so once, as its answer.
    ui.key("Escape")
    ui.wait_gone(main, "push button", "Add scheduled task")
    ui.find(main, "push button", "Nightly check").press()
    stop_text = "Stopped. Review any completed edits before running again."
    ui.find(main, None, lambda name: name is not None and stop_text in name, showing=True)
    ui.screenshot("stopped-chat", main)
    shown = ui.find_all(main, None, lambda name: name is not None and stop_text in name, showing=True)
    assert len(shown) == 1, [element.role for element in shown]
    assert stored_tasks()[3]["progress"]["lastRun"]["state"] == "stopped"
    returncode, _ = app.terminate()
    assert returncode == 0

    # 7. In Turkish the card reads the stop, made in English, in Turkish.
    ui.set_default("TessalLanguage", "tr")
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, "push button", "Zamanlanmış görevler").press()
    ui.find(main, None, "Durduruldu. Yeniden çalıştırmadan önce tamamlanan düzenlemeleri gözden geçirin.")
    assert not ui.find_all(main, None, stop_text)
    ui.screenshot("stopped-card-turkish", main)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_tasks_that_cannot_be_read_are_kept_and_offer_no_add():
    task = {
        "id": str(uuid.uuid4()).upper(),
        "definition": {"title": "Zone gone", "prompt": "Hi",
                       "context": {"mode": "chat",
                                   "model": {"model": MODEL, "automaticallySelect": False, "effort": "auto"}}},
        "schedule": {"startsAt": time.time() - REFERENCE + 3600, "recurrence": "daily",
                     "timeZoneIdentifier": "R&D<b>"},
        "progress": {"isEnabled": True},
    }
    path = ui.storage_path("scheduled-tasks.json")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps({"tasks": [task], "version": 1}, sort_keys=True, separators=(",", ":")))
    os.chmod(path, 0o600)
    stored = path.read_bytes()
    app = ui.start_app()
    main = app.window("Tessal")

    # 7. The sheet says the tasks could not be read and offers neither Add nor the empty state.
    ui.find(main, "push button", "Scheduled tasks").press()
    refusal = ui.find(main, None, lambda name: name is not None and name.startswith(
        "Scheduled tasks could not be loaded. The original file has been preserved."))
    # It names the task and the zone, and what can be done, since the sheet offers nothing.
    assert "The task \u201CZone gone\u201D uses the time zone \u201CR&D<b>\u201D" in refusal.name, refusal.name
    assert refusal.name.endswith("then open Tessal again."), refusal.name
    ui.find(main, "push button", "Close")
    assert not ui.find_all(main, "push button", "Add scheduled task", showing=True)
    assert not ui.find_all(main, None, "Make time for recurring work", showing=True)
    ui.screenshot("schedules-unreadable", main)
    returncode, _ = app.terminate()
    assert returncode == 0
    assert path.read_bytes() == stored
