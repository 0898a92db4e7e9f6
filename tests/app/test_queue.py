"""Messages typed while a reply runs wait under "Queued messages" and go out one per
completed reply, and while a queued message's reply streams over the empty composer Queue
is drawn off until something is typed; a queued message moves up from its menu and by a mouse drag; "Steer"
hands one to a running task, which takes it after its current step; the
"Model, effort, and speed" popover's slider moves by keyboard; a reply's suggested
question fills the empty composer with Tab."""

import json
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

import tessal_atspi as ui  # noqa: E402

MODEL = "tiny:1b"
AGENT_MODEL = "devstral-small-2:24b"
# The composer's send button when it is on (AppPalette.controlAccent).
ACCENT = (51, 156, 255)


def start():
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    main = app.window("Tessal")
    return app, main


def saved_chats():
    path = ui.storage_path("conversations.json")
    if not path.exists():
        return []
    try:
        return json.loads(path.read_text())
    except ValueError:
        return []


def saved_queue(title):
    for chat in saved_chats():
        if chat.get("title") == title:
            return [entry["content"] for entry in chat.get("queuedMessages", [])]
    return None


def queue_row_labels(main):
    """The queued messages' labels, top to bottom as they stand on screen."""
    rows = main.find_all("label", lambda name: name in ("A", "B", "C"))
    return sorted(rows, key=lambda row: row.geometry.y)


def queue_rows(main):
    return [row.name for row in queue_row_labels(main)]


def users(main):
    """The user messages of the transcript (the sidebar names chats after them too)."""
    transcript = ui.find(main, "list", "Messages")
    return [item.name for item in transcript.find_all(None, lambda name: name in ("first", "second", "third"))]


def drag(source, target):
    """Presses on the middle of `source`, moves in small steps and lets go on `target`."""
    start, end = source.geometry, target.geometry
    x0, y0 = start.x + start.width // 3, start.y + start.height // 2
    x1, y1 = end.x + end.width // 3, end.y + end.height // 2
    Atspi.generate_mouse_event(x0, y0, "abs")
    time.sleep(0.1)
    Atspi.generate_mouse_event(x0, y0, "b1p")
    time.sleep(0.1)
    for step in range(1, 21):
        Atspi.generate_mouse_event(x0 + (x1 - x0) * step // 20, y0 + (y1 - y0) * step // 20, "abs")
        time.sleep(0.03)
    time.sleep(0.2)
    Atspi.generate_mouse_event(x1, y1, "b1r")
    time.sleep(0.3)


def slider_value(element):
    return Atspi.Value.get_current_value(element.accessible.get_value_iface())


def test_follow_ups_queue_move_and_go_out_in_order():
    app, main = start()
    ui.find(main, None, "Chat").press()
    ui.engine_reply("Reply done.", held=True)
    ui.send_task(main, "first")
    ui.wait_for(lambda: ui.find(main, "push button", "Stop task"), what="the reply running")
    ui.send_task(main, "second")
    ui.send_task(main, "third")
    ui.find(main, None, "Queued messages")
    ui.wait_for(lambda: len(main.find_all("push button", "Steer")) == 2, what="two queued rows")
    assert ui.find(main, None, ui.COMPOSER_FIELD).text == ""
    ui.screenshot("queue", main)

    ui.engine_release_replies()
    ui.wait_for(lambda: saved_queue("first") == [] and not main.find_all("push button", "Stop task"),
                what="both queued messages sent and the queue saved empty", timeout=30)
    assert users(main)[-2:] == ["second", "third"], users(main)
    # One reply request per turn, each ending with its own message.
    requests = [json.loads(json.loads(line)["body"]) for line in ui.session.engine_log.read_text().splitlines()
                if '"/api/chat"' in line]
    order = [request["messages"][-1]["content"] for request in requests
             if "suggested follow-up" not in json.dumps(request)]
    assert order == ["first", "second", "third"], order

    # A new chat: three queued behind a held reply, the third moved up from its menu,
    # then the first dragged onto the last row.
    ui.key("ctrl+n")
    ui.find(main, None, "Chat").press()
    ui.engine_reply("Another reply.", held=True)
    ui.session.engine_script.with_suffix(".released").unlink(missing_ok=True)
    ui.send_task(main, "hold on")
    ui.wait_for(lambda: ui.find(main, "push button", "Stop task"), what="the second reply running")
    for text in ("A", "B", "C"):
        ui.send_task(main, text)
    ui.wait_for(lambda: queue_rows(main) == ["A", "B", "C"], what="three rows")
    options = sorted(main.find_all("push button", "Message options"), key=lambda button: button.geometry.y)
    options[2].press()
    # The open menu is named after the button that opened it.
    ui.wait_for(lambda: [element for element in ui.find_all(app.application(), None, "Message options")
                         if element.role != "push button"], what="the options menu named")
    ui.find(app.application(), "menu item", "Move up", showing=True).press()
    ui.wait_for(lambda: queue_rows(main) == ["A", "C", "B"], what="C moved up")
    ui.wait_for(lambda: saved_queue("hold on") == ["A", "C", "B"], what="the order saved")
    rows = queue_row_labels(main)
    drag(rows[0], rows[2])
    ui.wait_for(lambda: queue_rows(main) == ["C", "B", "A"], what="A dragged onto the last row")
    ui.wait_for(lambda: saved_queue("hold on") == ["C", "B", "A"], what="the dragged order saved")
    ui.screenshot("queue-reorder", main)

    # "Edit message": once the menu has closed the composer's field has the focus, and
    # what is typed edits the queued message.
    options = sorted(main.find_all("push button", "Message options"), key=lambda button: button.geometry.y)
    options[0].press()
    ui.find(app.application(), "menu item", "Edit message", showing=True).press()
    field = ui.find(main, None, ui.COMPOSER_FIELD)
    ui.wait_for(lambda: field.text == "C", what="the queued text in the field")
    ui.wait_for(lambda: "focused" in field.states, what="the field focused for the edit")
    ui.key("End")
    ui.type_text("!")
    ui.key("Return")
    ui.wait_for(lambda: saved_queue("hold on") == ["C!", "B", "A"], what="the edited message saved")
    ui.engine_release_replies()
    ui.wait_for(lambda: saved_queue("hold on") == [], what="the queue delivered", timeout=30)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_a_follow_ups_reply_over_an_empty_composer_leaves_queue_off():
    app, main = start()
    ui.find(main, None, "Chat").press()
    ui.engine_reply("Reply done.", held=True)
    ui.send_task(main, "first")
    ui.wait_for(ui.engine_held_reply_taken, what="the first reply held")
    ui.send_task(main, "second")
    ui.wait_for(lambda: main.find_all("push button", "Steer"), what="the queued row")
    # The follow-up's reply streams word by word once the first one ends, and waits after
    # its second word until the checks below are done; the first one ("Reply done.", two
    # pieces) goes on to its end.
    ui.engine_reply(" ".join(f"word{index}" for index in range(24)), held=True, held_after=2)
    ui.engine_release_replies(2)
    ui.wait_for(lambda: users(main)[-1:] == ["second"] and not main.find_all("push button", "Steer"),
                what="the queued message sent", timeout=30)
    ui.wait_for(lambda: main.find_all("push button", "Stop task"), what="its reply streaming")
    field = ui.find(main, None, ui.COMPOSER_FIELD)
    assert field.text == ""
    # Queue is drawn off over the empty composer (its accent fill is the sign it is on),
    # and Ctrl+Return queues nothing.
    queue = ui.find(main, "push button", "Queue message (Return)")
    ui.wait_for(lambda: not ui.shows_colour(queue, ACCENT), what="Queue drawn off")
    ui.screenshot("queue-off-while-the-follow-up-streams", main)
    field.focus()
    ui.key("ctrl+Return")
    # A typed follow-up turns it on, Ctrl+Return queues it, and the emptied composer turns
    # it off again.
    ui.type_text("third")
    ui.wait_for(lambda: ui.shows_colour(queue, ACCENT), what="Queue drawn on for the typed follow-up")
    ui.screenshot("queue-on-for-a-typed-follow-up", main)
    ui.key("ctrl+Return")
    ui.wait_for(lambda: main.find_all("push button", "Steer"), what="the typed follow-up queued")
    assert field.text == ""
    ui.wait_for(lambda: not ui.shows_colour(queue, ACCENT), what="Queue drawn off again")
    assert main.find_all("push button", "Stop task"), "the reply ended before the checks"
    ui.engine_release_replies()
    ui.wait_for(lambda: saved_queue("first") == [] and not main.find_all("push button", "Stop task"),
                what="the queue delivered", timeout=40)
    assert users(main) == ["first", "second", "third"], users(main)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_steer_hands_a_queued_message_to_the_running_task():
    app, main, _ = ui.start_on_agent_project("steered", AGENT_MODEL)
    ui.open_project(main, "steered")
    # The second round waits until the test lets it answer; the third answers the update.
    ui.engine_agent_steps([
        {"tool": "read_file", "arguments": {"path": "notes.md"}},
        {"pause": True, "tool": "write_file", "arguments": {"path": "README.md", "content": "# Steered\n"}},
        {"reply": "Added the README as well."},
    ])
    ui.find(main, None, "Work").press()
    ui.send_task(main, "Tidy the notes")
    ui.wait_for(ui.engine_agent_paused, what="the task's second round waiting", timeout=60)
    ui.send_task(main, "also add a README")
    ui.find(main, "push button", "Steer").press()
    ui.wait_for(lambda: main.find_all("push button", "Applying…"), what="the row applying")
    ui.wait_for(lambda: ui.status_text(main) == "Your update will be applied after the current step.",
                what="the pending update in the status line")
    ui.screenshot("steer", main)
    ui.engine_resume_agent()
    ui.wait_for(lambda: ui.find(main, None, "Added the README as well."), what="the agent's answer", timeout=60)
    rounds = [r["body"] for r in ui.engine_requests("/api/chat") if '"tools"' in r["body"]]
    assert "also add a README" in rounds[-1], "the last round did not carry the update"
    assert "also add a README" not in ui.engine_agent_paused()
    assert not main.find_all("push button", "Steer") and not main.find_all("push button", "Applying…")
    assert saved_queue("Tidy the notes") == []
    # The update stands just before the agent's answer.
    transcript = ui.find(main, "list", "Messages")
    names = [item.name for item in transcript.find_all(
        None, lambda name: name in ("Tidy the notes", "also add a README", "Added the README as well."))]
    assert names.index("also add a README") < names.index("Added the README as well."), names
    assert names.index("Tidy the notes") < names.index("also add a README"), names
    ui.screenshot("steered", main)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_the_effort_slider_moves_by_keyboard():
    app, main = start()
    ui.find(main, "push button", "Model, effort, and speed").press()
    slider = ui.find(app.application(), "slider", "Effort")
    assert slider_value(slider) == 1
    slider.focus()
    ui.key("Right")
    ui.wait_for(lambda: slider_value(slider) == 2, what="High")
    ui.find(app.application(), None, "High")
    ui.key("End")
    ui.wait_for(lambda: slider_value(slider) == 5, what="Ultra")
    ui.find(app.application(), None, "Ultra")
    # A screen reader sets the value itself: the effort follows.
    assert Atspi.Value.set_current_value(slider.accessible.get_value_iface(), 3)
    ui.wait_for(lambda: slider_value(slider) == 3, what="the set place")
    ui.find(app.application(), None, "Extra High")
    ui.find(app.application(), "push button", "Reset to Auto").press()
    ui.wait_for(lambda: slider_value(slider) == 1, what="Auto")
    ui.find(app.application(), None, "Auto")
    # On the local engine neither speed can be chosen; Standard is the one in effect.
    assert "checked" in ui.find(app.application(), "check box", "Standard").states
    assert "checked" not in ui.find(app.application(), "check box", "Fast").states
    ui.find(app.application(), None, "Fast is available with supported OpenAI models.")
    ui.screenshot("effort", main)
    ui.key("Escape")
    returncode, _ = app.terminate()
    assert returncode == 0


def test_a_suggested_question_fills_the_empty_composer_with_tab():
    app, main = start()
    ui.find(main, None, "Chat").press()
    ui.engine_reply("Here is the answer.", follow_ups=["What about tests?", "And docs?"])
    ui.send_task(main, "Explain it")
    field = ui.find(main, None, ui.COMPOSER_FIELD)
    ui.wait_for(lambda: "What about tests?" in (field.description or ""), what="the suggestion offered", timeout=30)
    field.focus()
    ui.key("Tab")
    ui.wait_for(lambda: field.text == "What about tests?", what="the suggestion in the draft")
    time.sleep(0.5)
    # The engine logs a request once its answer is written, so a count taken now could
    # still miss the suggestions' own request; look for the suggestion being sent instead.
    assert not [r for r in ui.engine_requests("/api/chat") if "What about tests?" in r["body"]], "a request went out"
    ui.screenshot("suggestion", main)
    returncode, _ = app.terminate()
    assert returncode == 0
