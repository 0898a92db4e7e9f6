"""The automation centre on a real desktop: opened from the rail's "Advanced tools" menu,
its permission row reads not granted until "Allow computer control…", then the
"Target" test application is listed, inspected (its numbered snapshot names "Press me")
and previewed once "Allow live preview" is pressed. An agent goal presses Target's button
after the user's review; a chat request for desktop work opens the centre, runs there and
ends in the chat with its trace. Closing the centre before a goal starts tells the chat
so, and the composer sends again. An app that closes at the press ends the goal with the
press done, not as a failure."""

import json
import pathlib
import re
import subprocess

import tessal_atspi as ui

MODEL = "tiny:1b"
CENTRE = "Computer & browser"
NOT_STARTED = "Computer work was not started. The control panel closed before the goal began."
COMPLETE = "AI reports task complete — verify the snapshot."
INSPECT = {"plan": {"kind": "inspect", "applicationID": "$application:desktop_target",
                    "explanation": "Read Target before acting in it."}}
CLICK = {"plan": {"kind": "click", "applicationID": "$application:desktop_target", "elementID": "$element:Press me",
                  "explanation": "Press the button named Press me."}}
DONE = {"plan": {"kind": "complete", "applicationID": "$application:desktop_target",
                 "explanation": "Target shows its button after the press."}}


def start_target(*options):
    """Starts the DesktopTarget test application and waits for it on the accessibility bus."""
    run = ui._session()
    log = run.profile / "target.log"
    log.touch()
    executable = run.engine.engine_executable.with_name("desktop_target")
    process = subprocess.Popen([str(executable), "--log", str(log), *options], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    run.helpers.append(process)

    def on_bus():
        desktop = ui.Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            child = desktop.get_child_at_index(index)
            if child is not None and child.get_process_id() == process.pid:
                return True
        return False
    ui.wait_for(on_bus, what="the Target application on the accessibility bus")
    return process


GOAL_IN_THE_APP = "Latest notes at http://127.0.0.1:9/notes"


def application(process):
    """The accessibility bus's element of the application that `process` runs."""
    desktop = ui.Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        child = desktop.get_child_at_index(index)
        if child is not None and child.get_process_id() == process.pid:
            return ui.Element(child)
    raise AssertionError(f"no application of process {process.pid} on the bus")


def start_app_on_model(language=None):
    """The app started with MODEL chosen, in `language` when one is given, and its main window."""
    if language:
        ui.set_default("TessalLanguage", language)
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    return app, app.window("Tessal")


def open_centre(app, main):
    ui.find(main, None, "Advanced tools").press()
    ui.find(main, None, "Computer & browser controls…").press()
    return app.window(CENTRE)


def presses(log):
    return log.read_text().splitlines().count("press")


def snapshot_text(centre):
    """The texts of the elements named "Current app state" (the section's title and the
    snapshot box), joined."""
    return "\n".join(box.text or "" for box in centre.find_all(None, "Current app state", showing=True))


def closed(app):
    return not [w for w in app.windows() if w.name == CENTRE and "showing" in w.states]


def close_centre(app, centre):
    ui.find(centre, "push button", "Close and stop monitoring").press()
    ui.wait_for(lambda: closed(app), what="the centre to close")


def back_to_tessal(app, main):
    """The agent leaves the app it worked in at the front; the user clicks back into Tessal."""
    ui.click(ui.find(main, None, ui.COMPOSER_FIELD))
    ui.wait_for(lambda: ui.active_window().pid == app.pid, what="Tessal's window active again")


def start_agent_goal(centre, mode, field_name, goal="Press the button in Target", routine=None):
    """Chooses the agent mode `mode`, turns routine actions off where `routine` names their
    check box (on by default), and starts `goal` from the goal field `field_name`."""
    ui.find(centre, "radio button", mode).press()
    if routine:
        box = ui.find(centre, "check box", routine)
        ui.wait_for(lambda: "checked" in box.states, what="routine actions on by default")
        box.press()
        ui.wait_for(lambda: "checked" not in box.states, what="routine actions off")
    field = ui.find(centre, "text", field_name)
    ui.click(field)
    ui.wait_for(lambda: "focused" in field.states, what="the goal field focused")
    ui.type_text(goal)
    ui.wait_for(lambda: field.text == goal, what="the goal typed")
    ui.key("ctrl+Return")


def review_and_execute(centre):
    """A button press is no routine step: the run waits for the user's review of it, and
    its button stands above the footer, in sight."""
    button = ui.find(centre, "push button", "Review this action", timeout=30, showing=True)

    def in_sight():
        # The footer spans the window under the app list and the column: of the texts left
        # of the column, it is the lowest.
        left = ui.geometry(button).x
        footer_top = max(ui.geometry(label).y for label in centre.find_all("label", None, showing=True)
                         if ui.geometry(label).x < left)
        return ui.geometry(button).y + ui.geometry(button).height <= footer_top
    ui.wait_for(in_sight, what="the review button above the footer", timeout=10)
    button.press()
    ui.find(centre, "push button", "Execute action", timeout=20, showing=True).press()


def test_the_centre_allows_control_inspects_previews_and_acts():
    start_target()
    app, main = start_app_on_model()

    # 1. Not granted until allowed; then Target is listed.
    centre = open_centre(app, main)
    ui.find(centre, None, "Your computer, with your permission")
    allow = ui.find(centre, "push button", "Allow computer control…")
    ui.find(centre, None, "Computer control")
    for title in ("CPU", "Memory currently free", "Disk free", "Thermal state"):
        ui.find(centre, None, lambda name, title=title: name.startswith(title + ": "))
    # A machine with no thermal zone gives no reading: the row says so instead of
    # "Measuring" for ever.
    if not list(pathlib.Path("/sys/class/thermal").glob("thermal_zone*/trip_point_*_type")):
        ui.find(centre, None, "Thermal state: Unavailable", timeout=20)
    # gnome-control-center is not installed here: no settings panel to open.
    assert not centre.find_all("push button", "Open Privacy Settings…", showing=True)
    allow.press()
    ui.find(centre, "push button", "Turn off", timeout=20)
    ui.wait_gone(centre, "push button", "Allow computer control…", showing=True)

    # On one line: it wrapped to "Turn / off" in a button a fraction of a pixel too narrow.
    # Read from the page as it settled: the button first found may be gone with the page
    # it was on.
    def turn_off_height():
        try:
            return ui.find(centre, "push button", "Turn off", showing=True).geometry.height
        except TypeError:
            return None

    height = ui.wait_for(turn_off_height, what="the Turn off button's height")
    assert height < 36, height
    # The test application as the accessibility bus names it.
    target = ui.find(centre, "push button", "desktop_target", timeout=20)
    ui.screenshot("centre-permission")

    # 2. Target inspected: the numbered snapshot names its button; then the preview.
    target.press()
    ui.find(centre, "push button", "Inspect app").wait_enabled().press()
    ui.wait_for(lambda: "Press me" in snapshot_text(centre), what="the snapshot naming Press me", timeout=20)
    assert "[" in snapshot_text(centre), "the snapshot numbers its elements"
    ui.find(centre, None, lambda name: name.startswith("Captured ") and "ago" in name)
    ui.find(centre, "push button", "Allow live preview").press()
    ui.find(centre, None, "Live computer preview", timeout=20, showing=True)
    ui.wait_gone(centre, "push button", "Allow live preview", showing=True)
    # Tessal's windows lie over Target's, whose covered part X11 shows without a compositor.
    ui.find(centre, None, "Another window covers part of this app.", timeout=20, showing=True)
    ui.screenshot("centre-snapshot")

    # 2a. Tab runs down the main column; each control it reaches below the fold, "Activate",
    # "Inspect app" and "Advanced controls" among them, is scrolled into sight.
    frame = ui.geometry(centre)
    ui.find(centre, "push button", "Activate").focus()
    reached = []
    for _ in range(40):
        element = ui.wait_for(lambda: next((e for e in centre.find_all(showing=True) if "focused" in e.states
                                            and e.role != "list item"), None), what="the focused control")
        if not reached or reached[-1] != element.name:
            reached.append(element.name)
            box = ui.geometry(element)
            assert frame.y <= box.y and box.y + box.height <= frame.y + frame.height, \
                f"{element.name} is out of sight: {box} in {frame}"
        if element.name == "Advanced controls":
            break
        ui.key("Tab")
    for control in ("Activate", "Inspect app", "Advanced controls"):
        assert control in reached, (control, reached)
    ui.screenshot("centre-advanced-in-sight")

    # 2b. A refused web address is answered beside its field, not in the banner far above.
    ui.find(centre, "check box", "Advanced controls").press()
    field = ui.find(centre, "text", "URL", timeout=10)
    field.focus()
    ui.wait_for(lambda: "focused" in field.states, what="the URL field focused")
    ui.type_text("javascript:alert(1)")
    ui.wait_for(lambda: field.text == "javascript:alert(1)", what="the address typed")
    ui.key("Return")
    refusal = "Enter a valid website address beginning with https:// or http://."
    answer = ui.find(centre, None, refusal, timeout=10)
    assert len(centre.find_all(None, refusal)) == 1, "said once, at the field"
    assert 0 <= ui.geometry(answer).y - ui.geometry(field).y < 120, (ui.geometry(answer), ui.geometry(field))
    ui.screenshot("centre-refused-address")
    ui.find(centre, "check box", "Advanced controls").press()

    # 3. An agent goal, routine actions off: its click waits for the user's review.
    log = ui._session().profile / "target.log"
    ui.engine_agent_steps([INSPECT, CLICK, DONE])
    start_agent_goal(centre, "Agent", "Your goal", routine="Routine actions automatically")
    review_and_execute(centre)
    ui.wait_for(lambda: presses(log) == 1, what="Target to log one press", timeout=20)
    ui.find(centre, None, COMPLETE, timeout=30)
    trail = "\n".join(line.name for line in ui.find(centre, "list", "Progress").children())
    assert "Approved action 1 was sent: click: Press the button named Press me." in trail, trail
    assert "Observed: " in trail, trail
    ui.screenshot("centre-agent")
    assert presses(log) == 1

    # Control taken back, the centre closed: everything stops.
    ui.find(centre, "push button", "Turn off").press()
    ui.find(centre, "push button", "Allow computer control…", timeout=20)
    close_centre(app, centre)

    returncode, _ = app.terminate()
    assert returncode == 0


def test_a_snapshot_asked_about_goes_out_as_a_plain_chat():
    # "Ask AI about snapshot" leaves the centre for a Chat draft holding the snapshot; its
    # send is a plain chat request (no tools, no web lookup, no desktop goal) whatever the
    # application shows, and the next message is routed as usual again.
    target = start_target()
    # What the application shows is its own: here a line that, typed by the user, would
    # send the message to the web.
    application(target).find("text", "Name").set_text(GOAL_IN_THE_APP)
    app, main = start_app_on_model()
    centre = open_centre(app, main)
    ui.find(centre, "push button", "Allow computer control…").press()
    ui.find(centre, "push button", "desktop_target", timeout=20).press()
    ui.find(centre, "push button", "Inspect app").wait_enabled().press()
    ui.wait_for(lambda: GOAL_IN_THE_APP in snapshot_text(centre), what="the snapshot holding the field's line",
                timeout=20)
    ui.find(centre, "push button", "Ask AI about snapshot →").press()
    ui.wait_for(lambda: closed(app), what="the centre to give way to the chat")

    field = ui.find(main, None, "Chat message", timeout=10)
    ui.wait_for(lambda: (field.text or "").startswith("Help me understand this read-only snapshot of "),
                what="the snapshot as the draft")
    assert "Press me" in field.text, field.text
    ui.wait_for(lambda: ui.status_text(main) == "This snapshot will be discussed without taking computer actions.",
                what="the read-only line")
    ui.screenshot("snapshot-draft", main)
    ui.engine_reply("Target shows one button, named Press me.")
    ui.find(main, "push button", "Send message (Return)").wait_enabled(timeout=30)
    field.focus()
    ui.key("Return")
    ui.find(main, None, "Target shows one button, named Press me.", timeout=30)
    # The chat's own request; the follow-up question's quotes it inside its JSON input.
    asked = '"role":"user","content":"Help me understand this read-only snapshot of '
    sent = ui.wait_for(lambda: [r for r in ui.engine_requests("/api/chat") if asked in r["body"]],
                       what="the snapshot's request")
    assert len(sent) == 1 and '"tools"' not in sent[0]["body"], sent
    assert closed(app), "no goal opened the centre"
    ui.screenshot("snapshot-answered", main)
    # Once only: the same address typed by the user goes to the web, which refuses it.
    ui.send_task(main, "What is at http://127.0.0.1:9/notes")
    ui.find(main, None, "Web access requires a public HTTPS website without credentials or a custom port.",
            timeout=30)

    returncode, _ = app.terminate()
    assert returncode == 0


def test_a_chat_request_runs_in_the_centre_and_reports_back():
    start_target()
    app, main = start_app_on_model()
    log = ui._session().profile / "target.log"
    centre = open_centre(app, main)
    ui.find(centre, "push button", "Allow computer control…").press()
    ui.find(centre, "push button", "desktop_target", timeout=20)
    close_centre(app, centre)

    # 4. In Chat mode the request opens the centre, runs there and ends in the chat
    # with the completion and its trace. A direction override in the goal stays inside
    # it: the trail's and the trace's own words after it read as written.
    ui.find(main, None, "Chat").press()
    ui.engine_agent_steps([INSPECT, CLICK, DONE])
    ui.send_task(main, "Press the button in Target \u202efdp.exe")
    centre = app.window(CENTRE, timeout=20)
    # While the first steps run, the chat's trace (under the centre) opens with the goal's line.
    traced = ui.find(main, None, lambda name: "Goal: " in name and ". App choice: " in name, timeout=30)
    assert "\u202e" not in traced.name.split("Goal: ", 1)[1], traced.name
    review_and_execute(centre)
    ui.wait_for(lambda: presses(log) == 1, what="the chat's goal to press Target's button", timeout=20)
    ui.find(main, None, COMPLETE, timeout=30)
    ui.find(main, None, "Agent trace", timeout=20)
    goal_line = [line.name for line in ui.find(centre, "list", "Progress").children()
                 if line.name.startswith("Goal: ")]
    assert goal_line and ". App choice: " in goal_line[0] and "\u202e" not in goal_line[0], goal_line
    ui.screenshot("centre-goal-trail", centre)
    close_centre(app, centre)
    back_to_tessal(app, main)
    ui.screenshot("chat-handoff", main)

    # 5. Without control allowed the goal waits; the centre closed before it starts,
    # the chat says so and the composer sends again.
    centre = open_centre(app, main)
    ui.find(centre, "push button", "Turn off").press()
    ui.find(centre, "push button", "Allow computer control…", timeout=20)
    close_centre(app, centre)
    ui.key("ctrl+n")
    ui.find(main, None, "Chat").press()
    ui.send_task(main, "Press the button in Target")
    centre = app.window(CENTRE, timeout=20)
    ui.find(centre, None, lambda name: name.startswith("Allow Tessal in Settings → Accessibility, refresh"),
            timeout=20)
    ui.screenshot("centre-goal-waiting")
    close_centre(app, centre)
    ui.find(main, None, NOT_STARTED, timeout=20)
    ui.screenshot("chat-not-started", main)
    ui.engine_reply("A chat reply.")
    ui.send_task(main, "Hello there")
    ui.find(main, None, "A chat reply.", timeout=30)

    returncode, _ = app.terminate()
    assert returncode == 0


def test_an_escape_typed_before_the_centre_is_mapped_closes_it():
    # The centre is made at the hand-off, whatever the goal's language, without waiting on
    # the window manager, which maps it (held here, as when it works through a backlog of
    # keyboard changes). An Escape typed before then reaches the centre once it has the
    # keyboard, and closes it: the goal never started, as the chat says.
    start_target()
    app, main = start_app_on_model()
    ui.find(main, None, "Chat").press()
    field = ui.find(main, None, "Chat message")
    field.focus()
    goal = "Натисни кнопку в Target, а потім перевір, чи з’явився напис у вікні"
    ui.set_clipboard(goal.encode(), target="UTF8_STRING")
    ui.key("ctrl+v")
    ui.wait_for(lambda: field.text == goal, what="the Ukrainian goal pasted")
    ui.find(main, "push button", "Send message (Return)").wait_enabled(timeout=30)
    with ui.window_manager_held():
        ui.key("Return")
        # Shown by the application, with the goal in its field, while the window manager has
        # not mapped it.
        centre = app.window(CENTRE, timeout=20)
        goal_field = ui.find(centre, "text", "Your goal", timeout=20)
        ui.wait_for(lambda: goal_field.text == goal, what="the goal in the centre's field")
        assert ui.x_window_states(CENTRE) == ["IsUnMapped"], ui.x_window_states(CENTRE)
        ui.key("Escape")
    ui.find(main, None, NOT_STARTED, timeout=20)
    ui.wait_for(lambda: closed(app) and not ui.x_window_states(CENTRE), what="the centre closed")
    ui.screenshot("closed before it was mapped", main)
    # The main window has the keyboard again: the next message is typed and sent there.
    ui.engine_reply("A chat reply.")
    ui.send_task(main, "Hello there")
    ui.find(main, None, "A chat reply.", timeout=30)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_a_first_chat_keeps_code_work_and_plans_its_desktop_goal_with_autos_model():
    # A fresh home: Auto is on, the stored choice is not installed, two chat models.
    start_target()
    ui.set_engine_models(["qwen3:8b", "llama3.2:latest"])
    app = ui.start_app()
    main = app.window("Tessal")
    log = ui._session().profile / "target.log"
    # The first start opens in Chat, where the first message can be sent.
    ui.find(main, None, "Chat message", timeout=20)
    ui.find(main, "push button", "Send message (Return)")
    ui.screenshot("first start in chat", main)

    # A request about code stays a chat: the engine answers it, no centre opens.
    ui.engine_reply("Rename the class and its uses in your editor.")
    ui.send_task(main, "Rename the Calculator class to Adder")
    ui.find(main, None, "Rename the class and its uses in your editor.", timeout=30)
    assert closed(app)
    ui.screenshot("code request answered in chat", main)

    # A question about an application stays a chat too.
    ui.engine_reply("Target is a small test window.")
    ui.send_task(main, "How does Target work?")
    ui.find(main, None, "Target is a small test window.", timeout=30)
    assert closed(app)

    # A desktop request opens the centre, which waits for control: named by its window's
    # title, with a verb of its own.
    ui.send_task(main, "Push the button in the Target window")
    centre = app.window(CENTRE, timeout=20)
    ui.find(centre, None, "Waiting for computer control permission. Your goal is ready to start.", timeout=20)
    # The main window's line for the waiting goal is read whole, wrapped.
    ui.wait_for(lambda: ui.status_text(main).endswith("then choose Start goal."), timeout=20,
                what="the waiting goal's line in the main window")
    bar = main.find_all("status bar")[0]
    assert ui.geometry(bar).height >= 26, ui.geometry(bar)
    ui.screenshot("waiting goal line", main)

    # Once control is allowed the goal says what comes next, and it plans with the model
    # Auto uses.
    ui.find(centre, "push button", "Allow computer control…").press()
    ui.find(centre, None, "Computer control is allowed. Choose Start goal to begin.", timeout=20)
    assert not centre.find_all(None, "No installed model can plan computer work. Download a model, or choose an "
                                     "installed one, in Manage Models.", showing=True)
    ui.screenshot("goal ready to start", centre)
    ui.engine_agent_steps([INSPECT, CLICK, DONE])
    start = ui.find(centre, "push button", "Start goal")
    start.wait_enabled(timeout=20)
    start.press()
    review_and_execute(centre)
    ui.wait_for(lambda: presses(log) == 1, what="the goal to press Target's button", timeout=20)
    planned = [json.loads(request["body"]) for request in ui.engine_requests("/api/chat")
               if "<snapshot>" in request["body"]]
    assert planned and {body["model"] for body in planned} == {"llama3.2:latest"}, [b["model"] for b in planned]
    ui.screenshot("goal planned with auto's model", centre)
    close_centre(app, centre)

    returncode, _ = app.terminate()
    assert returncode == 0


# Per language: the rail's menu and item, the centre's title, and what it says when no
# installed model can plan, with its button.
NO_PLANNING_MODEL = {
    "en": ("Advanced tools", "Computer & browser controls…", CENTRE,
           "No installed model can plan computer work. Download a model, or choose an installed one, in Manage "
           "Models.", "Manage Models…"),
    "tr": ("Gelişmiş araçlar", "Bilgisayar ve tarayıcı denetimleri…", "Bilgisayar ve tarayıcı",
           "Yüklü hiçbir model bilgisayar işini planlayamıyor. Modelleri Yönet’te bir model indirin veya yüklü bir "
           "model seçin.", "Modelleri Yönet…"),
    "uk": ("Розширені інструменти", "Керування комп’ютером і браузером…", "Комп’ютер і браузер",
           "Жодна встановлена модель не може спланувати роботу на комп’ютері. Завантажте модель або виберіть "
           "встановлену в розділі «Керувати моделями…».", "Керувати моделями…"),
}


def transient_for(window):
    """The X window that `window` (an X window id) names as its owner; 0 when none."""
    text = subprocess.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"], capture_output=True, text=True).stdout
    match = re.search(r"window id # (0x[0-9a-f]+)", text)
    return int(match.group(1), 16) if match else 0


def click_at(x, y):
    ui.Atspi.generate_mouse_event(x, y, "b1c")


def stacking():
    """The managed X windows from the bottom to the top."""
    text = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True, text=True).stdout
    return [int(window, 16) for window in re.findall(r"0x[0-9a-f]+", text)]


def test_with_no_model_to_plan_the_centre_says_so_in_each_language():
    # Auto is off and the model chosen by hand is not installed: the start stays off, and
    # the centre says why and offers the model manager.
    ui.set_engine_models(["qwen3:8b"])
    ui.set_default("selectedLocalModel", "missing:1b")
    ui.set_default("automaticModelSelection", False)
    for language, (menu, item, title, sentence, manage) in NO_PLANNING_MODEL.items():
        ui.set_default("TessalLanguage", language)
        app = ui.start_app()
        main = app.window("Tessal")
        ui.find(main, None, menu).press()
        ui.find(main, None, item).press()
        centre = app.window(title)
        ui.find(centre, None, sentence, timeout=20, showing=True)
        button = ui.find(centre, "push button", manage, showing=True)
        centre_window = ui.wait_for(lambda: ui.active_window().title == title and ui.active_window().id,
                                    what="the centre active")
        ui.screenshot(f"no planning model {language}", centre)
        button.press()
        ui.wait_for(lambda: [w for w in app.windows() if w.name not in ("Tessal", title)],
                    what="the model manager's window")
        # The model manager has the keyboard, above the centre: Escape closes it and the
        # centre has the keyboard again.
        models = [w.name for w in app.windows() if w.name not in ("Tessal", title)][0]
        ui.wait_for(lambda: ui.active_window().title == models, what="the model manager active")
        models_window = ui.active_window().id
        # Owned by the centre it was opened from: a click on the centre leaves it above.
        assert transient_for(models_window) == centre_window, (transient_for(models_window), centre_window)
        frame = ui.geometry(centre)
        click_at(frame.x + 20, frame.y + frame.height // 2)
        ui.wait_for(lambda: ui.active_window().title == title, what="the centre active after its click")
        order = stacking()
        assert order.index(models_window) > order.index(centre_window), order
        ui.screenshot(f"model manager over the centre {language}")
        sheet = ui.geometry(app.window(models))
        click_at(sheet.x + 6, sheet.y + 6)
        ui.wait_for(lambda: ui.active_window().title == models, what="the model manager active again")
        ui.key("Escape")
        ui.wait_for(lambda: not [w for w in app.windows() if w.name == models], what="the model manager closed")
        ui.wait_for(lambda: ui.active_window().title == title, what="the centre active again")
        returncode, _ = app.terminate()
        assert returncode == 0


def test_the_centre_reads_turkish_from_its_permission_to_its_progress():
    # The centre in Turkish: the accessibility path and the goal's status and progress,
    # which once read English, and every button and line at the centre's width.
    start_target()
    app, main = start_app_on_model("tr")
    ui.find(main, None, "Gelişmiş araçlar").press()
    ui.find(main, None, "Bilgisayar ve tarayıcı denetimleri…").press()
    centre = app.window("Bilgisayar ve tarayıcı")
    ui.find(centre, None, lambda name: name.endswith("(Ayarlar → Erişilebilirlik)."), showing=True)
    ui.screenshot("centre-turkish-permission", centre)
    ui.find(centre, "push button", "Bilgisayar denetimine izin ver…").press()
    ui.find(centre, "push button", "desktop_target", timeout=20).press()
    ui.find(centre, "push button", "Uygulamayı incele").wait_enabled().press()

    log = ui._session().profile / "target.log"
    ui.engine_agent_steps([INSPECT, CLICK, DONE])
    start_agent_goal(centre, "Ajan", "Hedefiniz", routine="Rutin eylemler otomatik")
    ui.find(centre, "push button", "Bu eylemi inceleyin", timeout=30, showing=True).press()
    ui.find(centre, None, lambda name: "\n\nEylemin hedefi: desktop_target\n" in name, timeout=20)
    ui.screenshot("centre-turkish-review", centre)
    ui.find(centre, "push button", "Eylemi yürüt", timeout=20, showing=True).press()
    ui.wait_for(lambda: presses(log) == 1, what="Target to log one press", timeout=20)
    ui.find(centre, None, "Yapay zekâ görevin bittiğini bildiriyor; anlık görüntüyü doğrulayın.", timeout=30)
    # The report names its kind in Turkish too.
    ui.find(centre, None, "YZ RAPORU · tamamlama")
    trail = "\n".join(line.name for line in ui.find(centre, "list", "İlerleme").children())
    for line in ("desktop_target bu bilgisayarda okundu. Denetim eylemi gerekmedi.", "Onay bekleniyor: ",
                 "Gözlenen: "):
        assert line in trail, trail
    ui.screenshot("centre-turkish-progress", centre)
    ui.find(centre, "push button", "Kapat ve izlemeyi durdur").press()
    returncode, _ = app.terminate()
    assert returncode == 0


def test_an_app_that_closes_after_the_action_ends_the_goal_with_the_action_done():
    process = start_target("--quit-after-press")
    app, main = start_app_on_model()
    log = ui._session().profile / "target.log"
    centre = open_centre(app, main)
    ui.find(centre, "push button", "Allow computer control…").press()
    ui.find(centre, "push button", "desktop_target", timeout=20).press()

    # 6. The press closes the app: what the run knows is the press, said as such.
    ui.engine_agent_steps([INSPECT, CLICK, DONE])
    start_agent_goal(centre, "Agent", "Your goal")
    review_and_execute(centre)
    ui.wait_for(lambda: presses(log) == 1, what="Target to log one press", timeout=20)
    process.wait(timeout=20)
    ended = ui.find(centre, None, lambda name: name.startswith("Clicked a control in desktop_target. Agent ended "),
                    timeout=30)
    assert not centre.find_all(None, "Agent stopped because its current app state could not be read.")
    ui.screenshot("centre-agent-app-closed")
    assert ended.name.endswith("check the result there.")
    close_centre(app, centre)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_a_click_planned_after_a_finished_goal_shows_its_proposal():
    # A goal that reads Target and reports it done, then One action: the click proposed
    # for the instruction fills the proposal box, whose rows change while it shows.
    target = start_target()
    app, main = start_app_on_model()
    centre = open_centre(app, main)
    ui.find(centre, "push button", "Allow computer control…").press()
    ui.find(centre, "push button", "desktop_target", timeout=20).press()
    ui.engine_agent_steps([INSPECT, DONE])
    start_agent_goal(centre, "Agent", "Your goal", goal="Read Target")
    ui.find(centre, None, COMPLETE, timeout=30)

    # One action names the application by its own identifier.
    ui.engine_agent_steps([{"plan": dict(CLICK["plan"], applicationID=f"pid:{target.pid}")}])
    ui.find(centre, "radio button", "One action").press()
    field = ui.find(centre, "text", "Your goal")
    ui.click(field)
    ui.wait_for(lambda: "focused" in field.states, what="the instruction field focused")
    ui.key("ctrl+a")
    ui.type_text("Press the button in Target")
    ui.wait_for(lambda: field.text == "Press the button in Target", what="the instruction typed")
    ui.key("ctrl+Return")
    ui.find(centre, None, "PROPOSAL · click", timeout=30, showing=True)
    ui.find(centre, None, "Element:", showing=True)
    ui.find(centre, None, "desktop_target", showing=True)
    ui.screenshot("centre-click-proposal", centre)
    assert app.running(), "the centre's window survives the proposal"
    close_centre(app, centre)
    returncode, _ = app.terminate()
    assert returncode == 0


def table(language):
    tables = pathlib.Path(__file__).resolve().parents[2] / "resources" / "Tessal_Tessal.bundle"
    return json.loads((tables / f"{language}.lproj" / "Localizable.json").read_text())


def test_a_language_switch_reaches_the_centre_already_open():
    # Settings stays open beside the centre. In Ukrainian a goal reads Target and reports it
    # done; switched to English, the trail's lines, the footer and the tiles' figures read
    # English at once, as a fresh opening would.
    start_target()
    app, main = start_app_on_model("en")
    settings = ui.open_settings(app)
    ui.find(settings, "push button", "General").press()
    ui.find(settings, "combo box", "Language", showing=True).press()
    ui.find(settings, None, "Українська", showing=True).press()
    uk = table("uk")
    ui.find(main, None, uk["sidebarAdvancedTools"], timeout=20).press()
    ui.find(main, None, uk["sidebarMacControls"]).press()
    centre = app.window(uk["appAutomationTitle"])
    ui.find(centre, "push button", uk["appAutomationAllowControl"]).press()
    ui.find(centre, "push button", "desktop_target", timeout=20).press()
    ui.engine_agent_steps([INSPECT, DONE])
    start_agent_goal(centre, uk["appAutomationAgent"], uk["appAutomationYourGoal"], goal="Read Target")
    ui.find(centre, None, uk["controlTaskCompleteVerify"], timeout=30)
    disk = ui.find(centre, None, lambda name: name.startswith(uk["appAutomationDiskFree"] + ": ")
                   and "ГБ" in name, timeout=20)
    ui.screenshot("centre-ukrainian", centre)

    ui.find(settings, "combo box", uk["languageTitle"], showing=True).press()
    ui.find(settings, None, "English", showing=True).press()
    trail = ui.find(centre, "list", "Progress", timeout=20)

    def lines():
        return [line.name for line in trail.children()]
    ui.wait_for(lambda: COMPLETE + " Evidence: Target shows its button after the press." in lines(),
                what="the completion line in English")
    assert any(line.startswith("Step 1 · balanced · tiny:1b.") for line in lines()), lines()
    assert any(line.startswith("Goal: Read Target. App choice: ") for line in lines()), lines()
    ui.find(centre, None, lambda name: name.startswith("Disk free: ") and name.endswith(" GB"), showing=True)
    if not list(pathlib.Path("/sys/class/thermal").glob("thermal_zone*/trip_point_*_type")):
        ui.find(centre, None, "Thermal state: Unavailable", showing=True)
    ui.find(centre, None, COMPLETE, showing=True)
    assert disk is not None
    ui.screenshot("centre-after-the-switch", centre)
    close_centre(app, centre)
    returncode, _ = app.terminate()
    assert returncode == 0
