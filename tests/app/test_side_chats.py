"""Side chats and conversation windows in real windows: a side chat answers while the main
chat's reply is held, is stopped with its button and by closing its window; a chat opened in
a window of its own follows it until it is deleted; quitting while a side chat answers ends
that answer as stopped. A Work request linking another chat carries its reference, and the
agent reads that chat's transcript."""

import json
import time

import tessal_atspi as ui

from gi.repository import Atspi

MODEL = "tiny:1b"
AGENT_MODEL = "devstral-small-2:24b"
EXIT_BUDGET_SECONDS = 3.5


def right_click(element):
    area = element.geometry
    Atspi.generate_mouse_event(area.x + area.width // 2, area.y + area.height // 2, "b3c")
    time.sleep(0.1)


def menu_item(app, name):
    return ui.find(app.application(), "menu item", name, showing=True)


def history():
    path = ui.storage_path("conversations.json")
    return json.loads(path.read_text()) if path.exists() else []


def chat_named(title):
    return next((chat for chat in history() if chat["title"] == title), None)


def last_state(chat):
    replies = [message for message in chat["messages"] if message["role"] == "assistant"]
    return replies[-1].get("activity", {}).get("state") if replies else None


def chat_requests():
    return ui.engine_requests("/api/chat")


def ask_side_chat(window, text):
    field = ui.find(window, None, "Ask Tessal anything")
    field.focus()
    ui.type_text(text)
    ui.wait_for(lambda: field.text == text, what=f"the side chat's draft {text!r}")
    ui.key("Return")


def test_side_chats_and_conversation_windows():
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Chat").press()

    # 1. Chat A's reply is held; a side chat from A answers meanwhile.
    ui.engine_reply("The release plan is ready.", held=True)
    ui.send_task(main, "Plan the release")
    ui.wait_for(ui.engine_held_reply_taken, what="A's request holding its reply")
    ui.engine_reply("A release is being planned.", pieces_per_second=20)
    right_click(ui.find(main, "push button", "Plan the release"))
    menu_item(app, "New side chat").press()
    side = app.window("Side chat · Plan the release")
    ui.find(side, None, "Read-only context from Plan the release. This chat runs separately from the original task.")
    # It opens centred over the main window, not at the screen's edge.
    outer, inner = ui.geometry(main), ui.geometry(side)
    assert abs((outer.x + outer.width // 2) - (inner.x + inner.width // 2)) <= 40, (outer, inner)
    assert abs((outer.y + outer.height // 2) - (inner.y + inner.height // 2)) <= 60, (outer, inner)
    ui.screenshot("side-chat-empty", side)
    ask_side_chat(side, "What is being planned?")
    ui.find(side, None, "A release is being planned.", timeout=30)
    side_chat = lambda: chat_named("Side chat · Plan the release")
    ui.wait_for(lambda: last_state(side_chat()) == "completed", what="the side chat's answer saved")
    ui.wait_for(lambda: last_state(chat_named("Plan the release")) == "working", what="A's reply still held")
    ui.screenshot("side-chat", side)

    # 2. An answer held after its first piece is stopped with the button; A's reply stays held.
    ui.engine_reply(" ".join(["word"] * 400), held=True)
    ask_side_chat(side, "Tell me more")
    # The side chat's sidebar row shows its own answer at work, and only while it runs.
    side_row_working = lambda: bool(ui.find(main, "push button", "Side chat · Plan the release").find_all(None, "Working"))
    ui.wait_for(side_row_working, what="the side chat's row working")
    ui.find(side, "push button", "Stop task").press()
    ui.wait_for(lambda: last_state(side_chat()) == "stopped", what="the side chat's answer stopped")
    ui.wait_for(lambda: not side_row_working(), what="the side chat's row no longer working")
    ui.find(side, None, "Side chat stopped")
    ui.wait_for(lambda: last_state(chat_named("Plan the release")) == "working", what="A's reply still held")
    # Closing the window during a third answer stops it.
    ask_side_chat(side, "And more")
    ui.wait_for(lambda: len(side_chat()["messages"]) == 6, what="the third question saved")
    ui.key("ctrl+w")
    ui.wait_for(lambda: last_state(side_chat()) == "stopped" and len(side_chat()["messages"]) == 6,
                what="the third answer stopped by closing the window")

    # 4. A chat in its own window follows it; deleting the chat makes the window say so.
    ui.engine_release_replies()
    ui.wait_for(lambda: last_state(chat_named("Plan the release")) == "completed", what="A's reply completed")
    ui.engine_reply("Noted.")
    ui.find(main, None, ui.COMPOSER_FIELD).focus()
    ui.key("ctrl+n")
    ui.find(main, None, "Chat").press()
    ui.send_task(main, "Chat B")
    ui.wait_for(lambda: chat_named("Chat B") and last_state(chat_named("Chat B")) == "completed",
                what="B's reply")
    right_click(ui.find(main, "push button", "Chat B"))
    menu_item(app, "Open in new window").press()
    window = app.window("Chat B")
    ui.find(window, None, "This window follows the conversation. Continue it in the main window.")
    ui.find(window, None, "Noted.")
    # "Open in main window" selects B there and raises the main window over this one.
    ui.find(window, "push button", "Open in main window").press()
    ui.wait_for(lambda: ui.active_window().title == "Tessal", what="the main window raised")
    right_click(ui.find(main, "push button", "Chat B"))
    menu_item(app, "Delete chat").press()
    ui.find(main, "push button", "Delete").press()
    ui.find(window, None, "This conversation is no longer available.")
    ui.screenshot("unavailable", window)

    # 5. Quit while a side chat answers (held after its first piece): the answer is saved as
    # stopped.
    ui.engine_reply(" ".join(["slow"] * 400), held=True)
    right_click(ui.find(main, "push button", "Plan the release"))
    menu_item(app, "New side chat").press()
    second = app.window("Side chat · Plan the release")
    ask_side_chat(second, "Once more")
    ui.find(second, "push button", "Stop task")
    returncode, seconds = app.terminate()
    assert returncode == 0, f"Tessal exited with {returncode} after SIGTERM"
    assert seconds <= EXIT_BUDGET_SECONDS, f"Tessal took {seconds:.2f} s to exit after SIGTERM"
    streaming = [chat for chat in history() if chat["title"] == "Side chat · Plan the release"
                 and any(message["content"] == "Once more" for message in chat["messages"])]
    assert streaming and last_state(streaming[0]) == "stopped", streaming


def test_the_agent_reads_a_linked_chat():
    # 3. A chat's link in a Work request: the request carries its reference, and the agent
    # reads its transcript through the tool.
    app, main, _ = ui.start_on_agent_project("demo", AGENT_MODEL)
    ui.open_project(main, "demo")
    ui.find(main, None, "Chat").press()
    ui.engine_reply("The release plan is ready.")
    ui.send_task(main, "Plan the release")
    ui.wait_for(lambda: chat_named("Plan the release") and last_state(chat_named("Plan the release")) == "completed",
                what="A's reply")
    linked = chat_named("Plan the release")["id"]
    ui.engine_agent_steps([
        {"tool": "tessal_read_linked_chat", "arguments": {"conversation_id": linked, "offset": 0}},
        {"reply": "The linked chat plans a release."},
    ])
    ui.find(main, None, ui.COMPOSER_FIELD).focus()
    ui.key("ctrl+n")
    ui.find(main, None, "Work").press()
    ui.send_task(main, f"Summarise tessal://chat/{linked}.")
    ui.find(main, None, "The linked chat plans a release.", timeout=60)
    agent = [json.loads(request["body"]) for request in chat_requests() if '"tools"' in request["body"]]
    assert len(agent) == 2, len(agent)
    offered = [tool["function"]["name"] for tool in agent[0]["tools"]]
    assert "tessal_read_linked_chat" in offered, offered
    prompt = json.dumps(agent[0]["messages"])
    assert "This is a bounded reference copied from another conversation." in prompt
    results = [message["content"] for message in agent[1]["messages"] if message.get("role") == "tool"]
    result = json.loads(results[-1])
    assert result["ok"], result
    page = json.loads(result["output"])
    assert page["snapshot"]["conversationID"] == linked, page
    assert page["snapshot"]["text"] == "user:\nPlan the release\n\nassistant:\nThe release plan is ready.", page
    assert "nextOffset" not in page
    ui.screenshot("linked-chat", main)
    returncode, _ = app.terminate()
    assert returncode == 0
