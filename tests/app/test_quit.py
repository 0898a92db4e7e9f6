"""Quitting while the agent waits for a command approval: Ctrl+Q quits from the
approval alert, so does the Tessal menu's Quit clicked with the pointer, and neither Ctrl+Q nor SIGTERM lets the decline on the way out start one
more model request; a quit right after a reply saves the reply whole; Ctrl+Q pressed at
once after a sheet's Return, a menu's choice or a deletion quits, and the last save holds
what came before it."""

import json
import subprocess

import tessal_atspi as ui

from gi.repository import Atspi

MODEL = "devstral-small-2:24b"
STOPPED = "Development stopped when Tessal quit."


def agent_requests():
    return [request for request in ui.engine_requests("/api/chat") if '"tools"' in request["body"]]


def start_with_a_waiting_approval(folder):
    """Starts the application on the project `folder` of HOME and sends a task whose
    first command waits for approval; returns the application once the alert shows."""
    (ui.profile_path("home") / folder).mkdir(exist_ok=True)
    ui.set_engine_models([f"{MODEL}\t24B\tQ4_K_M"])
    ui.set_default("selectedLocalModel", MODEL)
    ui.set_default("projectCommandApprovalMode", "askForApproval")
    ui.engine_agent_steps([
        {"tool": "run_command", "arguments": {"command": "touch out.txt"}},
        {"reply": "Should never be asked for."},
    ])
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Work")
    ui.open_project(main, folder)
    ui.find(main, None, "Work").press()
    ui.send_task(main, "Touch a file")
    ui.find(main, None, "Review local command", timeout=60)
    return app, main


def stopped_on_quit():
    history = json.loads(ui.storage_path("conversations.json").read_text())
    return [message for chat in history for message in chat["messages"] if message["content"].startswith(STOPPED)]


def test_ctrl_q_quits_from_the_approval_alert():
    app, main = start_with_a_waiting_approval("demo")
    asked = len(agent_requests())
    ui.screenshot("approval-alert", main)
    ui.key("ctrl+q")
    assert app.wait_exit(30) == 0
    assert len(agent_requests()) == asked, agent_requests()[-1]["body"][-1500:]
    assert not (ui.profile_path("home") / "demo" / "out.txt").exists()
    assert len(stopped_on_quit()) == 1


def test_the_menu_quits_from_the_approval_alert():
    app, main = start_with_a_waiting_approval("demo")
    asked = len(agent_requests())
    ui.click(ui.find(main, "menu bar", "Tessal"))
    quit_item = ui.find(app.application(), "menu item", "Quit", showing=True)
    ui.screenshot("menu-over-approval", main)
    ui.click(quit_item)
    assert app.wait_exit(30) == 0
    assert len(agent_requests()) == asked
    assert len(stopped_on_quit()) == 1


def test_quitting_with_an_approval_waiting_sends_no_request():
    for attempt in range(3):
        app, _ = start_with_a_waiting_approval("demo")
        asked = len(agent_requests())
        returncode, _ = app.terminate(30)
        assert returncode == 0
        assert len(agent_requests()) == asked, (attempt, agent_requests()[-1]["body"][-1500:])
        assert len(stopped_on_quit()) == attempt + 1


def test_a_quit_right_after_a_reply_saves_it_whole():
    """Nothing runs once the reply is done: the quit waits for nothing, and the saved
    history still holds the reply to its last piece."""
    ui.set_default("selectedLocalModel", "tiny:1b")
    reply = " ".join(f"piece{n}" for n in range(400)) + " THE END"
    ui.engine_reply(reply, pieces_per_second=400)
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Chat").press()
    ui.send_task(main, "Tell me everything")
    ui.wait_for(lambda: ui.status_text(main).startswith("Reply ready"), timeout=60, what="the reply's end")
    ui.key("ctrl+q")
    assert app.wait_exit(30) == 0
    history = json.loads(ui.storage_path("conversations.json").read_text())
    replies = [message["content"] for chat in history for message in chat["messages"]
               if message["role"] == "assistant"]
    assert replies == [reply], replies


def start_on_the_chat_menus_fixture():
    tool = ui.session.engine.engine_executable.parent / "tessal_sidebar_fixture"
    subprocess.run([str(tool), str(ui.storage_path()), str(ui.profile_path("home") / "projects"), "chat-menus"],
                   check=True, capture_output=True, text=True)
    ui.set_default("selectedLocalModel", "tiny:1b")
    app = ui.start_app()
    return app, app.window("Tessal")


def open_chat_menu(app, main, title):
    area = ui.find(main, "push button", title).geometry
    Atspi.generate_mouse_event(area.x + area.width // 2, area.y + area.height // 2, "b3c")
    return app.application()


def saved_chats():
    return {chat["title"]: chat for chat in json.loads(ui.storage_path("conversations.json").read_text())}


def test_ctrl_q_right_after_return_in_a_sheet_quits_with_the_sheets_change():
    """The sheet closes on Return while the Ctrl+Q typed after it is already on its way to
    it: the quit is not dropped, and the rename is saved."""
    for attempt in range(3):
        app, main = start_on_the_chat_menus_fixture()
        ui.find(open_chat_menu(app, main, "Alpha"), "menu item", "Rename", showing=True).press()
        sheet = app.window("Rename chat")
        field = ui.find(sheet, "text", "Name")
        ui.wait_for(lambda: "focused" in field.states, what="the name focused")
        ui.key("ctrl+a")
        ui.type_text(f"Renamed {attempt}")
        ui.wait_for(lambda: field.text == f"Renamed {attempt}", what="the new name typed")
        ui.keys_at_once("Return", "ctrl+q")
        assert app.wait_exit(30) == 0, attempt
        assert f"Renamed {attempt}" in saved_chats(), (attempt, list(saved_chats()))


def test_ctrl_q_right_after_a_menu_choice_keeps_the_choice():
    """Pin, Mark as unread and Delete, each followed at once by Ctrl+Q: the quit's last
    saves hold every one of them."""
    for attempt in range(2):
        app, main = start_on_the_chat_menus_fixture()
        ui.find(open_chat_menu(app, main, "Alpha"), "menu item", "Pin", showing=True).press()
        ui.keys_at_once("ctrl+q")
        assert app.wait_exit(30) == 0
        pinned = json.loads(ui.storage_path("sidebar.json").read_text())["pinnedItems"]
        assert {"conversation": {"_0": saved_chats()["Alpha"]["id"]}} in pinned, (attempt, pinned)

        app, main = start_on_the_chat_menus_fixture()
        ui.find(open_chat_menu(app, main, "Alpha"), "menu item", "Mark as unread", showing=True).press()
        ui.keys_at_once("ctrl+q")
        assert app.wait_exit(30) == 0
        assert saved_chats()["Alpha"].get("isUnread") is True, attempt

        app, main = start_on_the_chat_menus_fixture()
        ui.find(open_chat_menu(app, main, "Alpha"), "menu item", "Delete chat", showing=True).press()
        ui.find(main, "push button", "Delete").press()
        ui.keys_at_once("ctrl+q")
        assert app.wait_exit(30) == 0
        assert "Alpha" not in saved_chats(), attempt
