"""The agent drives another application: in Work mode the scripted engine lists the
desktop's applications (the consent review shows and is allowed), inspects the "Target"
test application, clicks its button (reviewed with one plain question and its details
under a disclosure, with the on-screen feedback), types into
its field (reviewed), asks for a key that is declined, lists its windows and captures
one, which stays with the reply after a relaunch."""

import json
import os
import re
import subprocess

import tessal_atspi as ui

MODEL = "devstral-small-2:24b"


def start_target():
    """Starts the DesktopTarget test application; returns its process and log file."""
    run = ui._session()
    log = run.profile / "target.log"
    log.touch()
    executable = run.engine.engine_executable.with_name("desktop_target")
    process = subprocess.Popen([str(executable), "--log", str(log)], stdin=subprocess.DEVNULL,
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
    return process, log


def shown_review(app):
    """The tool name of the review the sheet shows now, or None."""
    for window in app.windows():
        if window.name == "Review computer action" and "showing" in window.states:
            for label in ui.find_all(window, None, re.compile(r"^Computer & browser · ")):
                return label.name.split(" · ", 1)[1]
    return None


def answer(app, tool, allow):
    """Waits for the review of `tool` and allows or declines it."""
    ui.wait_for(lambda: shown_review(app) == tool, what=f"the review of {tool}", timeout=30)
    sheet = app.window("Review computer action")
    ui.find(sheet, "push button", "Allow this action" if allow else "Decline").press()
    ui.wait_for(lambda: shown_review(app) != tool, what=f"the review of {tool} to close")


def screen_read(step):
    """Saves the screen as `step`; False while the action marks' windows come or go
    under the capture."""
    try:
        ui.screenshot(step)
        return True
    except subprocess.CalledProcessError:
        return False


def agent_requests():
    return [json.loads(request["body"]) for request in ui.engine_requests("/api/chat") if '"tools"' in request["body"]]


def last_tool_result():
    for message in reversed(agent_requests()[-1]["messages"]):
        if message.get("role") == "tool":
            return message.get("content", "")
    return ""


def test_the_agent_clicks_types_and_captures_another_application():
    # Target first, so that Tessal's window is the one with the focus.
    target, log = start_target()
    app, main, demo = ui.start_on_agent_project("demo", MODEL)
    ui.open_project(main, "demo")
    application = f"pid:{target.pid}"
    element = {"application_id": application, "snapshot_id": "$last.snapshot_id"}
    inspect = {"tool": "tessal_mac_inspect", "arguments": {"application_id": application}}
    ui.engine_agent_steps([
        {"tool": "tessal_mac_apps", "arguments": {}},
        inspect,
        {"tool": "tessal_mac_click", "arguments": {**element, "element_id": "$element:Press me"}},
        inspect,
        {"tool": "tessal_mac_type_text", "arguments": {**element, "element_id": "$element:Name", "text": "hello"}},
        inspect,
        {"tool": "tessal_mac_press_key", "arguments": {**element, "key": "return"}},
        {"tool": "tessal_mac_windows", "arguments": {"application_id": application}},
        {"tool": "tessal_mac_screenshot", "arguments": {"source_id": "$last.source_id"}},
        {"reply": "Pressed the button in Target."},
    ])
    ui.find(main, None, "Work").press()
    ui.send_task(main, "Press the button in Target")

    # 1. The consent review.
    ui.wait_for(lambda: shown_review(app) == "tessal_mac_apps", what="the consent review", timeout=30)
    # The whole screen: the sheet's extents on the bus are not where the window manager put it.
    ui.screenshot("desktop-consent")
    # The desktop review's own words, not a connected service's.
    consent = app.window("Review computer action")
    ui.find(consent, None, "Agent asks to use an app on this computer. Review what it will do.")
    assert not consent.find_all(None, "This tool may change the connected service. Review what Agent is asking it to do.")
    answer(app, "tessal_mac_apps", True)

    # 2. The click names its control; allowed, Target logs one press and the badge shows.
    ui.wait_for(lambda: shown_review(app) == "tessal_mac_click", what="the click's review", timeout=30)
    # One plain question leads it; its details wait under a closed disclosure.
    review = app.window("Review computer action")
    ui.find(review, None, re.compile(r"^Click \u201cPress me\u201d in .+\?$"), showing=True)
    details = ui.find(review, "push button", "Show details", showing=True)
    assert not [box for box in review.find_all(None, "Review computer action", showing=True)
                if "native_target" in (box.text or "")], "the details start closed"
    # The status line names the tool in a user's words, not by its model-facing description.
    ui.find(main, None, re.compile(r"Clicking in the app"), timeout=10, showing=True)
    assert not main.find_all(None, re.compile(r"^Using Click a numbered"), showing=True)
    ui.screenshot("desktop-click-review")
    details.press()
    ui.find(review, "push button", "Hide details", timeout=10, showing=True)
    ui.wait_for(lambda: any("native_target" in (box.text or "")
                            for box in review.find_all(None, "Review computer action", showing=True)),
                what="the details open", timeout=10)
    answer(app, "tessal_mac_click", True)
    ui.wait_for(lambda: log.read_text().splitlines().count("press") == 1, what="Target's one press")
    # The badge, outline and pointer go after 1.2 s; the screen reads again without them.
    ui.wait_for(lambda: screen_read("desktop-after-click"), what="the screen without the overlay", timeout=5)

    # 3. The text entry into "Name" is reviewed; allowed, Target logs the text.
    answer(app, "tessal_mac_type_text", True)
    ui.wait_for(lambda: "text hello" in log.read_text().splitlines(), what="the text in Target's log", timeout=30)
    ui.wait_for(lambda: screen_read("desktop-typed"), what="the screen with the typed text", timeout=5)

    # The key is declined and never sent.
    answer(app, "tessal_mac_press_key", False)
    ui.wait_for(lambda: "The native action was declined." in last_tool_result(),
                what="the declined sentence in the next request", timeout=30)
    assert not any(line.startswith("key") for line in log.read_text().splitlines())

    # 4. Capture consent, then one image under the reply.
    answer(app, "tessal_mac_windows", True)
    ui.find(main, None, "Pressed the button in Target.", timeout=30)
    ui.screenshot("desktop-screenshot", main)

    returncode, _ = app.terminate()
    assert returncode == 0
    history = json.loads(ui.storage_path("conversations.json").read_text())
    replies = [message for chat in history for message in chat["messages"] if message["role"] == "assistant"]
    assert len(replies[-1].get("capturedImages", [])) == 1
    app = ui.start_app()
    app.window("Tessal")
    history = json.loads(ui.storage_path("conversations.json").read_text())
    replies = [message for chat in history for message in chat["messages"] if message["role"] == "assistant"]
    assert len(replies[-1].get("capturedImages", [])) == 1


def start_program(*command):
    """Starts an installed GTK application from Debian; returns its process once it is on
    the accessibility bus with a window."""
    run = ui._session()
    process = subprocess.Popen(list(command), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True,
                               env={**os.environ, "GDK_BACKEND": "x11", "GSETTINGS_BACKEND": "memory"})
    run.helpers.append(process)

    def with_window():
        desktop = ui.Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            child = desktop.get_child_at_index(index)
            if child is not None and child.get_process_id() == process.pid and child.get_child_count() > 0:
                return True
        return False
    ui.wait_for(with_window, what=f"{command[0]} on the accessibility bus", timeout=30)
    return process


def bus_text_of(pid, role):
    """The text of the first element of `role` in the application of `pid`, or None."""
    desktop = ui.Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        child = desktop.get_child_at_index(index)
        if child is None or child.get_process_id() != pid:
            continue
        for element in ui.find_all(ui.Element(child), role):
            return element.text
    return None


def test_the_agent_lists_inspects_gtk_applications_and_types_into_gedit():
    # A real GTK 3 editor and a GTK 4 calculator from Debian beside Tessal.
    gedit = start_program("gedit", "--new-window")
    calculator = start_program("gnome-calculator")
    app, main, demo = ui.start_on_agent_project("demo", MODEL)
    ui.open_project(main, "demo")
    listing = {"tool": "tessal_mac_apps", "arguments": {}}
    editor = "org.gnome.gedit"
    ui.engine_agent_steps(
        [listing] * 2 + [
            {"tool": "tessal_mac_inspect", "arguments": {"application_id": "org.gnome.Calculator"}},
            {"tool": "tessal_mac_inspect", "arguments": {"application_id": editor}},
            {"tool": "tessal_mac_type_text", "arguments": {"application_id": editor, "snapshot_id": "$last.snapshot_id",
                                                            "element_id": "$element:Text area", "text": "hello"}},
            {"reply": "Typed hello in gedit."},
        ])
    ui.find(main, None, "Work").press()
    # Worded as a user writes it, naming the editor: the desktop tools are offered for it.
    ui.send_task(main, "Open gedit and type hello")

    # The consent once; then listings and two inspections while Tessal keeps answering on
    # the bus, and the text entry's review.
    ui.wait_for(lambda: shown_review(app) == "tessal_mac_apps", what="the consent review", timeout=30)
    answer(app, "tessal_mac_apps", True)
    ui.wait_for(lambda: shown_review(app) == "tessal_mac_type_text", what="the text entry's review", timeout=90)
    assert app.window("Tessal").name == "Tessal"
    answer(app, "tessal_mac_type_text", True)
    ui.wait_for(lambda: "hello" in (bus_text_of(gedit.pid, "text") or ""), what="hello in gedit", timeout=30)
    ui.find(main, None, "Typed hello in gedit.", timeout=30)
    ui.screenshot("desktop-gedit-typed")
    results = [message.get("content", "") for request in agent_requests() for message in request["messages"]
               if message.get("role") == "tool"]
    # Each application is listed once, Tessal never; the calculator's keys are listed.
    apps = [text for text in results if '\\"applications\\"' in text][-1]
    assert apps.count('\\"org.gnome.gedit\\"') == 1, apps
    assert '\\"org.gnome.gedit\\",\\"name\\":\\"gedit\\",\\"is_running\\":true' in apps, apps
    assert "Tessal" not in apps, apps
    assert apps.count('\\"org.gnome.Calculator\\"') == 1, apps
    calculator_snapshot = next((text for text in results if "Calculator" in text and "Add" in text), "")
    assert "Button \u00B7 + + \u00B7 Add [+] {click}" in calculator_snapshot, calculator_snapshot
    assert "[disabled]" not in calculator_snapshot
    calculator.terminate()


def offered_tools(request):
    return {tool["function"]["name"] for tool in request.get("tools", [])}


def test_plain_requests_to_the_desktop_get_the_desktop_tools():
    # Worded as users write them, with the verb after the application or behind another
    # word; a project request that names an application stays without the desktop tools.
    earlier = len(agent_requests())
    # An application only its desktop entry names, in English and in Turkish.
    # (GIO lists an entry only when its program exists.)
    program = ui.profile_path("home") / "bin" / "scratchpad"
    program.parent.mkdir(parents=True, exist_ok=True)
    program.write_text("#!/bin/sh\nexit 0\n")
    program.chmod(0o755)
    entries = ui.profile_path("data") / "applications"
    entries.mkdir(parents=True, exist_ok=True)
    (entries / "org.example.Scratchpad.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Scratchpad\nName[tr]=Karalama Defteri\n"
        f"GenericName=Note Pad\nExec={program}\n")
    app, main, demo = ui.start_on_agent_project("demo", MODEL)
    ui.open_project(main, "demo")
    ui.find(main, None, "Work").press()
    cases = [("Add 2 and 3 in the calculator", True), ("gedit'i aç ve merhaba yaz", True),
             ("I need you to type hello in gedit", True), ("add a test for the calculator module", False),
             # The application as the owner of what is acted on, a two-word verb, "find",
             # and the application addressed before a colon (the Ukrainian wordings, which
             # the test keyboard cannot type, are the classifier's table's).
             ("Clear the calculator's display", True), ("Bring up the calculator and divide 100 by 4", True),
             ("gedit penceresinde merhaba kelimesini bul", True), ("gedit: type hello", True), ("Find the bug in the calculator module", False),
             # Whatever the verb, an application acted on: by its kind, its program, its
             # entry's name (misspelt too) or its Turkish name; a dotted name stays code.
             ("Maximize the gedit window", True), ("Reset the calculator to zero", True),
             ("Empty the scratchpad", True), ("Tidy up the scratchpda", True),
             ("Karalama defterini temizle", True), ("Type a docstring for Calculator.add", False)]
    for number, (request, desktop) in enumerate(cases, start=1):
        reply = f"Answer {number}."
        ui.engine_agent_steps([{"reply": reply}])
        ui.send_task(main, request)
        ui.find(main, None, reply, timeout=60)

        def first_request():
            for body in agent_requests()[earlier:]:
                asked = [message.get("content", "") for message in body["messages"] if message.get("role") == "user"]
                if asked and request in asked[-1]:
                    return body
            return None
        offered = offered_tools(ui.wait_for(first_request, what=f"the agent's request for {request!r}"))
        assert "read_file" in offered, offered
        assert ("tessal_mac_apps" in offered) == desktop, (request, sorted(offered))
    ui.screenshot("desktop-requests-answered", main)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_plan_mode_reads_the_desktop_and_refuses_to_control_it():
    # The engine's log holds the earlier walks' requests too.
    earlier = len(agent_requests())
    target, log = start_target()
    app, main, demo = ui.start_on_agent_project("demo", MODEL)
    ui.open_project(main, "demo")
    application = f"pid:{target.pid}"
    ui.engine_agent_steps([
        {"tool": "tessal_mac_apps", "arguments": {}},
        {"tool": "tessal_mac_inspect", "arguments": {"application_id": application}},
        {"tool": "tessal_mac_click", "arguments": {"application_id": application, "snapshot_id": "$last.snapshot_id",
                                                    "element_id": "$element:Press me"}},
        {"reply": "Target has one button."},
    ])
    ui.find(main, None, "Work").press()
    # Plan is chosen in the composer's model menu, by its item's name and description.
    ui.find(main, None, "Model, effort, and speed").press()
    ui.find(main, None, "Choose model").wait_enabled(timeout=60).press()
    plan = ui.find(main, "menu item", "Plan", timeout=10)
    assert plan.description == "Plan · Read-only reasoning · Switch to Agent to implement"
    plan.press()
    # The composer says so.
    field = ui.find(main, None, ui.COMPOSER_FIELD)
    ui.wait_for(lambda: field.description.startswith("Plan with Tessal"), what="the composer in Plan", timeout=10)
    ui.key("Escape")
    ui.wait_for(lambda: not main.find_all("dialog", "Model, effort, and speed", showing=True), what="the menu to close")
    ui.screenshot("plan-chosen", main)
    ui.send_task(main, "Press the button in Target")

    # Reading the desktop is asked for once and allowed; the click is refused without a review.
    answer(app, "tessal_mac_apps", True)
    ui.find(main, None, "Target has one button.", timeout=60)
    ui.screenshot("plan-desktop-refused", main)
    assert "Plan mode can inspect desktop apps but cannot open or control them." in last_tool_result(), [
        message.get("content", "") for request in agent_requests() for message in request["messages"]
        if message.get("role") == "tool"]
    assert "press" not in log.read_text().splitlines()
    # Every request of the run offers the reading tools alone.
    assert agent_requests()[earlier:], "the run sent its requests"
    for request in agent_requests()[earlier:]:
        offered = offered_tools(request)
        assert "read_file" in offered and "tessal_mac_inspect" in offered, offered
        assert not offered & {"edit_file", "write_file", "run_command", "create_folder"}, offered
