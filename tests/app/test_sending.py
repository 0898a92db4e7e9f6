"""A chat message is sent from the window's welcome and its reply streams in, in view; a
reply is stopped halfway; a long chat is compacted; Ctrl+N starts an empty chat in Work
mode, and back in Chat its first message shows only its own rows. Tab reaches the send
button, which then draws its focus ring; no transcript is listed behind the welcome."""

import json
import time
import types

import tessal_atspi as ui

MODEL = "tiny:1b"


def start():
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    main = app.window("Tessal")
    return app, main


def saved_history():
    path = ui.storage_path("conversations.json")
    return json.loads(path.read_text()) if path.exists() else []


ACCENT = (51, 156, 255)
WELCOME = "What\u2019s on your mind?"


def ring_drawn(button):
    """Whether the focus ring shows on the strip just above the round button, where its
    ring goes around the fill."""
    area = button.geometry
    strip = ui.Rect(area.x + area.width // 2 - 4, area.y - 3, 8, 2)
    return ui.shows_colour(types.SimpleNamespace(geometry=strip), ACCENT, tolerance=40)


def test_a_chat_reply_streams_stops_and_compacts():
    app, main = start()
    ui.find(main, None, "Chat").press()
    # The welcome: its heading, and no transcript for a screen reader or Tab to find, though
    # the window builds one behind it for the first send.
    ui.find(main, None, WELCOME, showing=True)
    assert not main.find_all("list", "Messages"), "a transcript listed behind the welcome"
    # Tab from the field reaches the send button, which draws its ring like every other
    # button; back in the field the ring goes.
    field = ui.find(main, None, ui.COMPOSER_FIELD)
    field.focus()
    ui.type_text("Hello")
    send = ui.find(main, "push button", "Send message (Return)", showing=True).wait_enabled(timeout=30)
    assert not ring_drawn(send)
    # The row's controls come first: +, the model button, dictation.
    for _ in range(8):
        ui.key("Tab")
        send.accessible.clear_cache()
        if "focused" in send.states:
            break
    assert "focused" in send.states, "Tab did not reach the send button"
    assert not main.find_all("list", "Messages"), "a transcript listed behind the welcome"
    ui.wait_for(lambda: ring_drawn(send), what="the send button's focus ring")
    ui.screenshot("send button focused", main)
    field.focus()
    ui.wait_for(lambda: not ring_drawn(send), what="the ring gone with the focus")
    ui.engine_reply("General Kenobi, you are a bold one.", pieces_per_second=20)
    ui.send_task(main, "Hello there")
    ui.wait_for(lambda: ui.status_text(main) == "Reply ready · On this computer",
                what="the reply's final status line")
    # The first send took the welcome away for the transcript, its reply in view.
    ui.find(main, None, "General Kenobi, you are a bold one.", showing=True)
    ui.find(main, None, "YOU", showing=True)
    ui.find(main, "list", "Messages", showing=True)
    assert not main.find_all(None, WELCOME), "the welcome left behind"
    # The sent draft left the field once the reply started.
    assert ui.find(main, None, ui.COMPOSER_FIELD).text == ""
    ui.screenshot("send chat", main)
    # The rows the send added: the message above its reply, and the reply's controls named
    # and working from the keyboard's and a screen reader's side, their tool tips on hover.
    you = ui.find(main, None, "YOU")
    assert ui.geometry(you).y < ui.geometry(ui.find(main, None, "General Kenobi, you are a bold one.")).y

    def elapsed():
        return ui.find(main, "push button", lambda name: name.startswith("Worked for"))

    assert elapsed().description == "Show task timeline", elapsed().description
    ui.hover(elapsed())
    ui.wait_for(lambda: main.find_all("tool tip", "Show task timeline"), what="the elapsed line's tool tip")
    elapsed().press()
    ui.wait_for(lambda: elapsed().description == "Hide task timeline", what="the task timeline unfolded")
    ui.screenshot("timeline unfolded", main)
    elapsed().press()
    ui.wait_for(lambda: elapsed().description == "Show task timeline", what="the task timeline folded")
    ui.find(main, "push button", "Copy response")
    history = ui.wait_for(lambda: [c for c in saved_history() if c.get("title") == "Hello there"],
                          what="the chat saved with its title")
    assert history[0]["mode"] == "Chat"

    # A long reply stopped after a few pieces keeps its partial text: it waits after three
    # pieces for the stop, and is let go on once stopped, at ten pieces a second.
    ui.engine_reply(" ".join(f"word{n}" for n in range(300)), pieces_per_second=10, held=True, held_after=3)
    ui.send_task(main, "Tell me a long story")
    ui.wait_for(lambda: main.find_all(None, lambda name: name.startswith("word0 word1 word2")),
                what="a few pieces of the long reply")
    ui.find(main, "push button", "Stop task").press()
    ui.wait_for(lambda: ui.status_text(main) == "Response stopped. Any partial reply has been saved.",
                what="the stop's status line")
    partial = main.find_all(None, lambda name: name.startswith("word0 word1 word2"))[0].name
    ui.engine_release_replies()
    time.sleep(1)
    assert main.find_all(None, lambda name: name.startswith("word0"))[0].name == partial, "a piece after the stop"
    ui.screenshot("stopped", main)

    ui.engine_reply("The user greeted the assistant and asked for a story.")
    # The first Return takes "/compact" from the command list, the second sends it.
    ui.send_task(main, "/compact")
    field = ui.find(main, None, ui.COMPOSER_FIELD)
    ui.wait_for(lambda: field.text == "/compact ", what="the command taken from the list")
    ui.key("Return")
    ui.find(main, None, "Context compacted. Earlier messages remain in chat history.")
    ui.screenshot("compacted", main)

    # Ctrl+N without a project: an empty chat in Chat, where a first message can go; in
    # Work, Return without a project sends nothing.
    ui.key("ctrl+n")
    ui.wait_gone(main, None, "YOU")
    ui.wait_gone(main, "list", "Messages")
    ui.find(main, None, WELCOME, showing=True)
    assert "checked" in ui.find(main, None, "Chat").states, ui.find(main, None, "Chat").states
    ui.find(main, None, "Chat message")
    work = ui.find(main, None, "Work")
    work.press()
    ui.wait_for(lambda: "checked" in work.states, what="Work chosen")
    # The send button stays off here, so the draft goes without waiting for it.
    field = ui.find(main, None, ui.COMPOSER_FIELD)
    field.focus()
    ui.type_text("Do something in a project")
    ui.wait_for(lambda: field.text == "Do something in a project", what="the draft")
    ui.key("Return")
    time.sleep(1)
    # The engine logs a request once its answer is written, which can come after the window
    # shows that answer, so look for this text being sent rather than count the lines.
    sent = [r for r in ui.engine_requests("/api/chat") if "Do something in a project" in r["body"]]
    assert not sent, "a request went out"
    assert ui.find(main, None, ui.COMPOSER_FIELD).text == "Do something in a project"
    ui.screenshot("new chat", main)
    # Back in Chat, the new chat's first message: the transcript shown again holds this
    # chat's rows only, its reply in view.
    chat = ui.find(main, None, "Chat")
    chat.press()
    ui.wait_for(lambda: "checked" in chat.states, what="Chat chosen")
    ui.engine_reply("A fresh chat, a fresh answer.")
    ui.send_task(main, "A new chat's first message")
    ui.find(main, None, "A fresh chat, a fresh answer.", showing=True, timeout=30)
    ui.find(main, None, "A new chat's first message", showing=True)
    assert not main.find_all(None, "General Kenobi, you are a bold one."), "the last chat's rows shown"
    assert not main.find_all(None, WELCOME), "the welcome left behind"
    ui.screenshot("first send of a second new chat", main)
    returncode, _ = app.terminate()
    assert returncode == 0
