"""Handing a chat off to a project in a real window: a typed move request opens the sheet
instead of sending, "Open with draft" opens the destination with its project and the
request, the sheet fits its content as the folder picker shows and hides, a project folder
deleted meanwhile puts the user back with one banner, "Continue in" copies the chat, and
the agent's hand-off tools open the sheet after its reply."""

import json
import re
import subprocess
import time

import tessal_atspi as ui

from gi.repository import Atspi

MODEL = "devstral-small-2:24b"
MOVE = "Move this chat to the Billing project."


def write_fixture():
    tool = ui.session.engine.engine_executable.parent / "tessal_sidebar_fixture"
    projects = ui.profile_path("home") / "projects"
    output = subprocess.run([str(tool), str(ui.storage_path()), str(projects), "handoff"], check=True,
                            capture_output=True, text=True).stdout.split()
    return output  # billing, billing-archive, web


def right_click(element):
    area = element.geometry
    Atspi.generate_mouse_event(area.x + area.width // 2, area.y + area.height // 2, "b3c")
    time.sleep(0.1)


def menu_item(app, name):
    return ui.find(app.application(), "menu item", name, showing=True)


def chats():
    return json.loads(ui.storage_path("conversations.json").read_text())


def chat_requests():
    return ui.engine_requests("/api/chat")


def open_web_chat(main):
    ui.find(main, "push button", "Web chat").press()
    ui.wait_for(lambda: "selected" in ui.find(main, "push button", "Web chat").states, what="the Web chat selected")
    ui.wait_for(lambda: ui.status_text(main) != "Opening project…", what="Web's project loaded")


def test_a_chat_is_handed_off_continued_and_offered_by_the_agent():
    billing, archive, web = write_fixture()
    ui.set_engine_models([f"{MODEL}\t24B\tQ4_K_M"])
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    main = app.window("Tessal")
    open_web_chat(main)
    before = len(chat_requests())

    # 1. A typed move request opens the sheet on Billing instead of sending.
    ui.find(main, None, "Chat").press()
    ui.send_task(main, MOVE)
    sheet = app.window("Hand off to a project")
    ui.find(sheet, None, re.compile(r"^Project: Billing · ~/projects/billing$"))
    ui.find(sheet, None, "Conversation: New Work chat")
    # One source folder, the one chosen: its picker is left out.
    assert not ui.find_all(sheet, None, re.compile(r"^Source folder:"), showing=True)
    request = ui.find(sheet, "text", "Request")
    assert request.text == MOVE, request.text
    assert len(chat_requests()) == before, "the request reached the engine"
    # Tab leaves the request for the switch after it, Shift+Tab comes back; no tab is typed.
    request.focus()
    ui.key("Tab")
    ui.wait_for(lambda: "focused" in ui.find(sheet, None, "Start after opening").states,
                what="Start after opening reached by Tab")
    ui.key("shift+Tab")
    ui.wait_for(lambda: "focused" in request.states, what="the request by Shift+Tab")
    assert request.text == MOVE, request.text
    time.sleep(0.5)
    ui.screenshot("handoff-sheet", sheet)

    # 2. Open with draft: a new Billing chat with its project loaded and the request as its draft.
    ui.find(sheet, None, "Start after opening").press()
    ui.find(sheet, "push button", "Open with draft").press()
    sheet_closed = lambda: all(window.name != "Hand off to a project" for window in app.windows())
    ui.wait_for(sheet_closed, what="the sheet closed")
    composer = ui.find(main, None, ui.COMPOSER_FIELD)
    ui.wait_for(lambda: composer.text == MOVE, what="the request as the destination's draft")
    saved = chats()
    destination = next(chat for chat in saved if chat.get("projectPath") == billing)
    assert destination["mode"] == "Agent"
    assert destination["messages"][0]["content"].startswith("Context from another chat")
    web_chat = next(chat for chat in saved if chat["title"] == "Web chat")
    assert len(web_chat["messages"]) == 2, "the Web chat is unchanged"
    ui.wait_for(lambda: ui.status_text(main) != "Opening project…", what="Billing loaded")
    ui.screenshot("handoff-destination", main)
    # Sending it in Chat mode does not ask to hand it off again, and a request to move this
    # chat is never work on this computer: it goes out as the chat's own message.
    ui.find(main, None, "Chat").press()
    composer.focus()
    ui.key("Return")
    ui.wait_for(lambda: len(chat_requests()) == before + 1, what="the request sent to the engine", timeout=30)
    ui.find(main, None, "Hello from the scripted engine.", timeout=30)
    assert all(window.name not in ("Hand off to a project", "Computer & browser") for window in app.windows())

    # 3. Billing's folder deleted: the hand-off fails and the Web chat is back with its draft.
    subprocess.run(["rm", "-rf", billing], check=True)
    subprocess.run(["mkdir", "-p", billing], check=True)
    open_web_chat(main)
    right_click(ui.find(main, "push button", "Web chat"))
    menu_item(app, "Continue in").press()
    menu_item(app, "Hand off to a project").press()
    sheet = app.window("Hand off to a project")
    ui.find(sheet, None, re.compile(r"^Project: Billing · "))
    # Billing Archive's two folders show the folder picker; back on Billing the sheet
    # fits its one row of buttons again.
    fitted = ui.geometry(sheet).height
    ui.find(sheet, "combo box", re.compile(r"^Project: Billing · ")).press()
    ui.click(ui.find(app.application(), "list item", re.compile(r"^Billing Archive"), showing=True))
    ui.find(sheet, None, re.compile(r"^Source folder: "), showing=True)
    # Its Work chat, titled with a direction override and a line separator, is listed on
    # one line without the controls, as the sidebar shows it.
    ui.find(sheet, "combo box", re.compile(r"^Conversation: ")).press()
    ui.find(app.application(), "list item", "Demo evil fix", showing=True)
    ui.screenshot("handoff-chat-list", sheet)
    ui.click(ui.find(app.application(), "list item", "New Work chat", showing=True))
    ui.find(sheet, None, "Conversation: New Work chat")
    ui.wait_for(lambda: ui.geometry(sheet).height > fitted, what="the sheet grown for the folder picker")
    ui.find(sheet, "combo box", re.compile(r"^Project: Billing Archive · ")).press()
    ui.click(ui.find(app.application(), "list item", re.compile(r"^Billing · "), showing=True))
    ui.wait_gone(sheet, None, re.compile(r"^Source folder: "), showing=True)
    ui.wait_for(lambda: ui.geometry(sheet).height == fitted, what="the sheet fitted again")
    cancel = ui.find(sheet, "push button", "Cancel")
    bottom = ui.geometry(sheet).y + ui.geometry(sheet).height
    assert bottom - (cancel.geometry.y + cancel.geometry.height) <= 30, (bottom, cancel.geometry)
    ui.screenshot("handoff-fitted", sheet)
    field = ui.find(sheet, "text", "Request")
    field.focus()
    ui.key("ctrl+a")
    ui.type_text("Build the invoice page")
    ui.wait_for(lambda: field.text == "Build the invoice page", what="the typed request")
    time.sleep(0.3)
    subprocess.run(["rm", "-rf", billing], check=True)
    ui.find(sheet, "push button", "Hand off and start").press()
    ui.find(sheet, None, "The selected project or chat is no longer available.")
    ui.screenshot("handoff-failed", sheet)
    ui.find(sheet, "push button", "Cancel").press()
    ui.wait_for(sheet_closed, what="the sheet closed")
    ui.wait_for(lambda: "selected" in ui.find(main, "push button", "Web chat").states, what="the Web chat selected")
    assert sum(chat.get("projectPath") == billing for chat in chats()) == 1, "no second Billing chat stays"

    # 4. Continue in a new Work conversation: a copy with the same title, selected.
    right_click(ui.find(main, "push button", "Web chat"))
    menu_item(app, "Continue in").press()
    menu_item(app, "New Work conversation").press()
    ui.wait_for(lambda: sum(chat["title"] == "Web chat" for chat in chats()) == 2, what="the copy saved")
    ui.wait_for(lambda: len(ui.find_all(main, "push button", "Web chat")) == 2, what="the copy listed")
    ui.wait_for(lambda: any("selected" in b.states for b in ui.find_all(main, "push button", "Web chat")),
                what="the copy selected")
    ui.wait_for(lambda: ui.status_text(main) != "Opening project…", what="Web loaded for the copy")

    # 5. The agent lists the projects, prepares a hand-off and answers: the sheet opens after.
    ui.engine_agent_steps([
        {"tool": "tessal_list_project_chats", "arguments": {}},
        {"tool": "tessal_prepare_chat_handoff",
         "arguments": {"project_id": "project-2", "request": "Archive the old invoices"}},
        {"reply": "I prepared the hand-off."},
    ])
    ui.find(main, None, "Work").press()
    ui.send_task(main, "Continue this work in the archive project")
    sheet = app.window("Hand off to a project", timeout=60)
    ui.find(sheet, None, re.compile(r"^Project: Billing Archive · "))
    request = ui.find(sheet, "text", "Request")
    assert request.text == "Archive the old invoices", request.text
    ui.find(main, None, "I prepared the hand-off.")
    listing = [r for r in ui.engine_requests("/api/chat") if "tessal_list_project_chats" in r["body"]]
    assert listing, "the tools were offered"
    ui.screenshot("handoff-agent", sheet)
    ui.find(sheet, "push button", "Cancel").press()
