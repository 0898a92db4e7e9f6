"""A reply is read as formatted text while it streams: a heading, bullets and a code
block with its language and a Copy button; a message of two lines; a long reply that
keeps its end in view and is stopped halfway; a reply that names images and a file
link fetches nothing and opens nothing; a long chat opened as the window's first shows
its end, and again after a new chat; the keys of a reader scroll it, and Tab through its
buttons keeps each in view; a reader who pages up while a reply streams stays where they
are until End, and a resized window keeps a followed end in view; a screen reader tells
the replies apart, and a link's tool tip shows its address as the address field does."""

import http.server
import json
import threading
import time
import uuid

import tessal_atspi as ui
from gi.repository import Atspi, GLib

MODEL = "tiny:1b"


def start(environment=None):
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app(environment=environment)
    main = app.window("Tessal")
    return app, main


def field(main):
    return ui.find(main, None, ui.COMPOSER_FIELD)


def clear_and_type(main, text):
    input_field = field(main)
    input_field.focus()
    ui.key("ctrl+a")
    ui.key("Delete")
    ui.type_text(text)
    ui.wait_for(lambda: input_field.text == text, what=f"the draft {text!r}")


def top_level_button(main, name):
    """A button among the window's own children or theirs, the lists left out: walking the
    whole window while hundreds of lines stream in takes longer than the reply."""
    level = [main.accessible]
    for _ in range(3):
        below = []
        for parent in level:
            for index in range(parent.get_child_count()):
                child = parent.get_child_at_index(index)
                if child is None:
                    continue
                role = child.get_role_name()
                if role == "push button" and child.get_name() == name:
                    return ui.Element(child)
                if role not in ("list", "push button", "label"):
                    below.append(child)
        level = below
    return None


def wait_ready(main):
    ui.wait_for(lambda: ui.status_text(main).startswith("Reply ready"), timeout=60, what="the reply's final status line")


def test_a_formatted_reply_a_two_line_message_a_long_reply_and_a_hostile_one():
    probe = ui.session.profile / "stall-probe.txt"
    names = ui.NameChanges()
    app, main = start({"TESSAL_STALL_PROBE": str(probe)})
    ui.find(main, None, "Chat").press()

    # 1. Headings, bullets and a fenced block with its language and Copy.
    ui.engine_reply("## Steps\n\n- Open a terminal\n- Run the command\n\n```sh\necho hello\nls -la\n```\n",
                    pieces_per_second=40)
    ui.send_task(main, "Show me a shell example")
    wait_ready(main)
    ui.find(main, "heading", "Steps")
    ui.find(main, None, "Open a terminal")
    ui.find(main, None, "SH")
    copy = ui.find(main, "push button", "Copy")
    before = names.count(copy)
    copy.press()
    # The confirmation ("Copied", read in the view tests) lasts a second and a half, which a
    # loaded machine may spend on one look at the tree: the button reports its name changed
    # and changed back, and is named Copy again.
    ui.screenshot("markdown reply", main)
    ui.wait_for(lambda: names.count(copy) >= before + 2, what="the Copy button's confirmation and its end")
    names.close()
    ui.find(main, "push button", "Copy")

    # 2. Shift+Return breaks the line; Ctrl+Return sends through the send button.
    ui.engine_reply("Two lines received.")
    field(main).focus()
    ui.type_text("line one")
    ui.key("shift+Return")
    ui.type_text("line two")
    # Qt's text interface reports a line break of the field as U+2029.
    ui.wait_for(lambda: field(main).text.replace("\u2029", "\n") == "line one\nline two",
                what=lambda: f"a draft of two lines (the field holds {field(main).text!r})")
    ui.key("ctrl+Return")
    ui.find(main, None, "line one\nline two")
    wait_ready(main)
    ui.screenshot("multiline", main)

    # 3. A 40 KB reply at 100 pieces per second follows the end; Stop when 400 of its 2,000
    # pieces have come (it waits there for the stop).
    words = []
    size = 0
    n = 0
    while size < 40_000:
        word = f"w{n}" + ("\n" if n % 12 == 11 else " ")
        words.append(word)
        size += len(word)
        n += 1
    ui.engine_reply("".join(words), piece_size=20, pieces_per_second=100, held=True, held_after=400)
    clear_and_type(main, "Tell me a very long story")
    started = time.time()
    ui.key("Return")
    ui.wait_for(lambda: ui.engine_held_pieces_sent() == 400, timeout=60, what="400 pieces of the long reply")
    ui.wait_for(lambda: top_level_button(main, "Stop task"), timeout=20, what="the stop button").press()
    stopped = time.time()
    ui.wait_for(lambda: ui.status_text(main) == "Response stopped. Any partial reply has been saved.",
                what="the stop's status line")
    # The newest line is in view: the last line of the partial reply is on screen.
    shown = main.find_all(None, lambda name: name.startswith("w") and " w" in name, showing=True)
    assert shown, "no line of the long reply on screen"
    ui.screenshot("stopped long", main)

    # The mouse wheel over the reply, turned fast, scrolls back to its earlier lines.
    def first_line_shown():
        lines = main.find_all(None, lambda name: name.startswith("w") and " w" in name, showing=True)
        return min(int(line.name.split()[0][1:]) for line in lines) if lines else None
    before = first_line_shown()
    area = ui.find(main, "list", "Messages").geometry
    for _ in range(12):
        Atspi.generate_mouse_event(area.x + area.width // 2, area.y + area.height // 2, "b4c")
    ui.wait_for(lambda: (first_line_shown() or before) < before,
                what=f"lines of the long reply before w{before} in view")
    ui.screenshot("long reply scrolled back by the wheel", main)
    # The probe notes each second's longest stall once the second has passed.
    ui.wait_for(lambda: any(line.split()[0].isdigit() and int(line.split()[0]) > stopped * 1000 + 1000
                            for line in probe.read_text().splitlines() if line.strip()),
                what="the stall probe's note of the second after the stop")
    stalls = []
    for line in probe.read_text().splitlines():
        stamp, longest = line.split()
        if started * 1000 <= int(stamp) <= stopped * 1000 + 1000:
            stalls.append(int(longest))
    report = (f"longest GUI-thread stall while streaming: {max(stalls) if stalls else 'n/a'} ms "
              f"({len(stalls)} s measured)\n")
    (ui.session.screenshots_root / ui.session.test / "stall.txt").write_text(report)
    print(report, end="")

    # 4. Images and a file link in a reply: no request reaches the beacon, no link opens.
    requests = []

    class Beacon(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            requests.append(self.path)
            self.send_response(204)
            self.end_headers()

        def log_message(self, *arguments):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Beacon)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    ui.engine_reply(f"Look: ![x](http://127.0.0.1:{port}/b)\n<img src=http://127.0.0.1:{port}/c>\n"
                    f"[open](file:///etc/passwd)\n")
    ui.send_task(main, "Show me a picture")
    wait_ready(main)
    # The file link is shown as its label only: plain text, with nothing to click.
    ui.find(main, None, "open")
    time.sleep(1)
    server.shutdown()
    assert requests == [], requests
    ui.find(main, None, lambda name: name.startswith("<img src=http://127.0.0.1"))
    ui.screenshot("hostile reply", main)

    # 5. A line of more spans than a rich line may have shows as typed, its marks and all.
    ui.engine_reply("**x** " * 130 + "\n")
    ui.send_task(main, "Bold everything")
    wait_ready(main)
    ui.find(main, None, lambda name: name.startswith("**x** **x** **x**"))
    ui.screenshot("a line of too many spans", main)
    returncode, _ = app.terminate()
    assert returncode == 0


def long_reply():
    words, size, n = [], 0, 0
    while size < 40_000:
        word = f"word{n}" + ("\n" if n % 12 == 11 else " ")
        words.append(word)
        size += len(word)
        n += 1
    return "".join(words)


def long_chat():
    """1,000 messages, a third of the replies with a code block, five replies of 40 KB
    (the last message among them)."""
    big = long_reply()
    messages = []
    for index in range(1000):
        reply = index // 2
        if index % 2 == 0:
            content, role = f"Question {reply}: how does this part work?", "user"
        elif reply % 100 == 99:
            content, role = big, "assistant"
        elif reply % 3 == 0:
            content, role = (f"## Answer {reply}\n\nHere is how:\n\n```cpp\nint main()\n{{\n    return {reply};\n}}\n```"
                             "\n\n- one\n- two"), "assistant"
        else:
            content, role = f"A plain answer with **bold** for {reply}.", "assistant"
        messages.append({"id": str(uuid.uuid4()).upper(), "role": role, "content": content})
    return {"id": str(uuid.uuid4()).upper(), "title": "A long chat", "updatedAt": 700000000.0, "mode": "Chat",
            "messages": messages}


def test_a_long_chat_opened_first_shows_its_end():
    chat = long_chat()
    short = {"id": str(uuid.uuid4()).upper(), "title": "A short chat", "updatedAt": 699000000.0, "mode": "Chat",
             "messages": [{"id": str(uuid.uuid4()).upper(), "role": "user", "content": "Hello?"},
                          {"id": str(uuid.uuid4()).upper(), "role": "assistant", "content": "Hello, how can I help?"}]}
    ui.storage_path().mkdir(parents=True, exist_ok=True)
    ui.storage_path("conversations.json").write_text(json.dumps([chat, short]))
    app, main = start()
    last_line = long_reply().rstrip("\n").split("\n")[-1].strip()
    first_question = "Question 0: how does this part work?"

    def opened_at_its_end(what):
        ui.find(main, "push button", "A long chat").press()
        # The last reply's last line on screen, the chat's first question not.
        ui.find(main, None, lambda name: name.strip() == last_line, showing=True, timeout=30)
        assert not main.find_all(None, first_question, showing=True), what
        # Only the rows near the screen exist: a screen either side of it, far from the
        # chat's thousands of rows.
        rows = ui.find(main, "list", "Messages").accessible.get_child_count()
        assert 0 < rows < 200, (what, rows)
        ui.screenshot(what, main)

    # 1. The first chat the window opens.
    opened_at_its_end("a long chat opened first")
    # The wheel reaches the reply's earlier lines.
    area = ui.find(main, "list", "Messages").geometry
    for _ in range(6):
        Atspi.generate_mouse_event(area.x + area.width // 2, area.y + area.height // 2, "b4c")
    ui.wait_for(lambda: not main.find_all(None, lambda name: name.strip() == last_line, showing=True),
                what="the long reply scrolled back by the wheel")

    # The keyboard reaches the transcript by a click: on the reply's margin the list takes
    # the keys, on a line of text the line does and hands up the keys it has no use for.
    def last_line_shown():
        return bool(main.find_all(None, lambda name: name.strip() == last_line, showing=True))

    def focused_control():
        # The list reads as focused while a control inside it is: the innermost counts.
        focused = [element for element in ui.find(main, "list", "Messages").find_all(showing=True)
                   if "focused" in element.states]
        return focused[-1] if focused else None

    messages = ui.find(main, "list", "Messages")
    area = messages.geometry
    Atspi.generate_mouse_event(area.x + 12, area.y + area.height // 2, "b1c")
    ui.wait_for(lambda: focused_control() is not None and focused_control().role == "list",
                what="the Messages list focused by a click on its margin")
    ui.key("End")
    ui.wait_for(last_line_shown, what="End to the chat's last line")
    ui.key("Page_Up")
    ui.wait_for(lambda: not last_line_shown(), what="PageUp away from the last line")
    ui.screenshot("page up from the end", main)
    ui.key("ctrl+End")
    ui.wait_for(last_line_shown, what="Ctrl+End to the chat's last line")
    ui.key("ctrl+Home")
    ui.find(main, None, first_question, showing=True)
    ui.screenshot("ctrl+home to the top", main)
    ui.key("Page_Down")
    ui.wait_for(lambda: not main.find_all(None, first_question, showing=True), what="PageDown from the top")
    ui.key("Home")
    ui.find(main, None, first_question, showing=True)
    ui.key("Down")
    ui.wait_for(lambda: ui.find(main, None, first_question).geometry.y < area.y + 33,
                what="Down moving the first question up")
    ui.click(ui.find(main, None, first_question, showing=True))
    ui.key("End")
    ui.wait_for(last_line_shown, what="End from a line of text")

    # Tab from the top runs through the replies' buttons; each is scrolled into view as it
    # takes the focus, also those that start below the fold.
    ui.key("ctrl+Home")
    ui.find(main, None, first_question, showing=True)
    Atspi.generate_mouse_event(area.x + 12, area.y + area.height // 2, "b1c")
    reached = []
    for _ in range(10):
        ui.key("Tab")
        control = ui.wait_for(focused_control, what="a control of the transcript focused by Tab")
        box = control.geometry
        assert area.y <= box.y and box.y + box.height <= area.y + area.height, \
            f"{control.name} is out of sight: {box} in {area}"
        reached.append(control.name)
    assert {"Copy", "Copy response"} <= set(reached), reached
    assert not main.find_all(None, first_question, showing=True), "Tab never left the first screen"
    ui.screenshot("tab through the replies' buttons", main)

    # 2. A new chat takes the transcript away; the long chat opened again shows at its end,
    # without the keyboard it had.
    ui.key("ctrl+n")
    ui.wait_gone(main, "list", "Messages")
    opened_at_its_end("a long chat opened after a new chat")
    assert focused_control() is None, focused_control()

    # 3. The short chat, then the long one again, into the transcript that exists.
    ui.find(main, "push button", "A short chat").press()
    ui.find(main, None, "Hello, how can I help?", showing=True)
    opened_at_its_end("a long chat opened after a short one")

    # 4. A send made from the chat's top brings its end into view: the question and the reply.
    area = ui.find(main, "list", "Messages").geometry
    Atspi.generate_mouse_event(area.x + 12, area.y + area.height // 2, "b1c")
    ui.key("ctrl+Home")
    ui.find(main, None, first_question, showing=True)
    ui.engine_reply("Noted, from the top of the chat.")
    ui.send_task(main, "A question asked from the top")
    ui.find(main, None, "Noted, from the top of the chat.", showing=True, timeout=30)
    ui.find(main, None, "A question asked from the top", showing=True)
    assert not main.find_all(None, first_question, showing=True)
    ui.screenshot("a send from the top shows the end", main)
    returncode, _ = app.terminate()
    assert returncode == 0


def rows_on_screen(main, prefix):
    """The reply's numbered lines on screen ("<prefix> N ..."): their tops by number. A line
    the view builds again between its listing and its reading is read in a new listing."""
    for attempt in range(20):
        shown = {}
        try:
            for line in main.find_all(None, lambda name: name.startswith(prefix + " "), showing=True):
                try:
                    shown[int(line.name.split()[1])] = line.geometry.y
                except (ValueError, IndexError):
                    pass
        except GLib.Error:
            if attempt == 19:
                raise
            continue
        return shown


def numbered_reply(prefix, count):
    return "".join(f"{prefix} {n} of the reply, which goes on and on\n\n" for n in range(count))


def test_a_reply_read_away_from_its_end_stays_where_the_reader_put_it():
    app, main = start()
    ui.find(main, None, "Chat").press()

    # 1. While a reply streams, a click on the margin and PageUp twice: the lines under the
    # reader stay where they are until the reply has ended; End then shows its last line.
    # The reply (142 pieces) waits after 60 pieces, far enough in that two pages up stand
    # inside it, not at its top, until the view is at rest where the reader put it.
    ui.engine_reply(numbered_reply("row", 150), piece_size=46, pieces_per_second=40, held=True, held_after=60)
    ui.send_task(main, "Tell me a long story")
    ui.wait_for(lambda: ui.engine_held_pieces_sent() == 60, timeout=30, what="the reply's first 60 pieces")
    ui.wait_for(lambda: max(rows_on_screen(main, "row") or {0: 0}) >= 60, timeout=30,
                what="the reply's 60th line at the end")
    messages_area = ui.find(main, "list", "Messages").geometry
    newest = max(rows_on_screen(main, "row"))
    Atspi.generate_mouse_event(messages_area.x + 12, messages_area.y + messages_area.height // 2, "b1c")
    ui.key("Page_Up")
    ui.key("Page_Up")

    def moved_up():
        shown = rows_on_screen(main, "row")
        return shown and max(shown) < newest - 4
    ui.wait_for(moved_up, what="PageUp twice away from the reply's end")
    # The keys' eased moves come to rest.
    previous = {}

    def at_rest():
        nonlocal previous
        shown = rows_on_screen(main, "row")
        rested = shown and shown == previous
        previous = shown
        return rested
    ui.wait_for(at_rest, what="the view at rest after PageUp")
    tracked = sorted(previous)[len(previous) // 2]
    top = previous[tracked]
    ui.screenshot("paged up while the reply streams", main)
    drift = []

    def note_drift():
        drift.append(abs(rows_on_screen(main, "row").get(tracked, top + 10_000) - top))
    # Ten pieces at a time, each step looked at once the engine has sent it, while the reply
    # still streams; then the rest, and a last look once the reply has ended.
    for sent in range(70, 140, 10):
        ui.engine_release_replies(sent)
        ui.wait_for(lambda: ui.engine_held_pieces_sent() == sent, timeout=30, what=f"the reply's piece {sent}")
        note_drift()
    assert not ui.status_text(main).startswith("Reply ready"), "the reply ended before the last step"
    ui.engine_release_replies()
    wait_ready(main)
    note_drift()
    assert max(drift) <= 2, f"row {tracked} moved by {drift}"
    ui.screenshot("still where the reader put it when the reply ends", main)
    ui.key("End")
    ui.wait_for(lambda: 149 in rows_on_screen(main, "row"), what="End to the reply's last line")

    # 2. A new reply brings its end into view; held after its first piece (no piece to move
    # the view), a smaller window still shows its last line, and so does a larger one.
    ui.engine_reply(numbered_reply("line", 40), piece_size=4000, held=True)
    ui.send_task(main, "And another one")
    ui.wait_for(lambda: 39 in rows_on_screen(main, "line"), timeout=30, what="the held reply's last line")
    for width, height in ((1200, 700), (1100, 620), (1200, 860)):
        ui.resize_active_window(width, height)
        ui.wait_for(lambda: ui.find(main, "list", "Messages").geometry.height != messages_area.height,
                    what=f"the transcript resized to {width}x{height}")
        messages_area = ui.find(main, "list", "Messages").geometry
        ui.wait_for(lambda: 39 in rows_on_screen(main, "line"),
                    what=f"the held reply's last line in a {width}x{height} window")
        ui.screenshot(f"held reply in a {width}x{height} window", main)
    ui.engine_release_replies()
    wait_ready(main)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_replies_are_told_apart_and_a_links_address_shows_as_the_address_field_does():
    app, main = start()
    ui.find(main, None, "Chat").press()
    replies = ["The first answer is about rivers.", "The second answer is about mountains.",
               "Look at [first-link](https://bank.test\u2215login.evil.test/) and "
               "[second-link](https://b\u0430nk.test/lo\u0338gin/\u202eabc) please."]
    for number, reply in enumerate(replies):
        ui.engine_reply(reply)
        ui.send_task(main, f"Question {number}")
        wait_ready(main)

    # Each reply's group carries its words, each copy button its opening words, as a reader
    # says them: a link by its label, never its Markdown.
    spoken = replies[:2] + ["Look at first-link and second-link please."]
    messages = ui.find(main, "list", "Messages")
    groups = [group.description for group in messages.find_all(None, "Tessal")]
    assert groups == spoken, groups
    copies = messages.find_all("push button", "Copy response")
    described = [button.description for button in copies]
    assert described == spoken, described

    # A link's tool tip says where it goes as the address field would: the pointer moved
    # along the line of the two links shows both tips, and no other.
    line = ui.find(main, None, lambda name: name.startswith("Look at"), showing=True)
    area = line.geometry
    expected = {"https://bank.xn--testlogin-og4e.evil.test/", "https://xn--bnk-6cd.test/lo%CC%B8gin/%E2%80%AEabc"}
    seen = set()
    for x in range(area.x + 2, area.x + area.width, 8):
        Atspi.generate_mouse_event(x, area.y + area.height // 2, "abs")
        try:
            tips = ui.wait_for(lambda: [tip.name for tip in main.find_all("tool tip")], timeout=0.3,
                               what="a tool tip")
        except ui.NotFound:
            continue
        if not set(tips) <= seen:
            ui.screenshot(f"the tool tip {tips[0]}", main)
        seen.update(tips)
        if expected <= seen:
            break
    assert seen == expected, seen
    returncode, _ = app.terminate()
    assert returncode == 0
