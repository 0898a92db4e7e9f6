"""The automation centre on a real desktop: opened from the rail's "Advanced tools" menu,
its permission row reads not granted until "Allow computer control…", then the
"Target" test application is listed, inspected (its numbered snapshot names "Press me")
and previewed once "Allow live preview" is pressed. A chat request for desktop work opens
the centre with the goal; closing the centre before the goal starts tells the chat so,
and the composer sends again."""

import subprocess

import tessal_atspi as ui

MODEL = "tiny:1b"
CENTRE = "Computer & browser"
NOT_STARTED = "Computer work was not started. The control panel closed before the goal began."


def start_target():
    """Starts the DesktopTarget test application and waits for it on the accessibility bus."""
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
    return process


def open_centre(app, main):
    ui.find(main, None, "Advanced tools").press()
    ui.find(main, None, "Computer & browser controls…").press()
    return app.window(CENTRE)


def snapshot_text(centre):
    """The texts of the elements named "Current app state" (the section's title and the
    snapshot box), joined."""
    return "\n".join(box.text or "" for box in centre.find_all(None, "Current app state", showing=True))


def test_the_centre_allows_control_inspects_and_previews_an_app():
    start_target()
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    main = app.window("Tessal")

    # 1. Not granted until allowed; then Target is listed.
    centre = open_centre(app, main)
    ui.find(centre, None, "Your computer, with your permission")
    allow = ui.find(centre, "push button", "Allow computer control…")
    ui.find(centre, None, "Computer control")
    for title in ("CPU", "Memory currently free", "Disk free", "Thermal state"):
        ui.find(centre, None, lambda name, title=title: name.startswith(title + ": "))
    # gnome-control-center is not installed here: no settings panel to open.
    assert not centre.find_all("push button", "Open Privacy Settings…", showing=True)
    allow.press()
    ui.find(centre, "push button", "Turn off", timeout=20)
    ui.wait_gone(centre, "push button", "Allow computer control…", showing=True)
    # The test application as the accessibility bus names it.
    target = ui.find(centre, "push button", "desktop_target", timeout=20)
    ui.screenshot("centre-permission")

    # 2. Target inspected: the numbered snapshot names its button; then the preview.
    target.press()
    inspect = ui.find(centre, "push button", "Inspect app")
    ui.wait_for(lambda: "enabled" in inspect.states, what="Inspect app enabled")
    inspect.press()
    ui.wait_for(lambda: "Press me" in snapshot_text(centre), what="the snapshot naming Press me", timeout=20)
    assert "[" in snapshot_text(centre), "the snapshot numbers its elements"
    ui.find(centre, None, lambda name: name.startswith("Captured ") and "ago" in name)
    ui.find(centre, "push button", "Allow live preview").press()
    ui.find(centre, None, "Live computer preview", timeout=20, showing=True)
    ui.wait_gone(centre, "push button", "Allow live preview", showing=True)
    ui.screenshot("centre-snapshot")

    # Control taken back, the centre closed: everything stops.
    ui.find(centre, "push button", "Turn off").press()
    ui.find(centre, "push button", "Allow computer control…", timeout=20)
    ui.find(centre, "push button", "Close and stop monitoring").press()
    ui.wait_for(lambda: not [w for w in app.windows() if w.name == CENTRE and "showing" in w.states],
                what="the centre to close")

    # 5. A chat request for desktop work opens the centre with its goal; closed before
    # the goal starts, the chat says so and the composer sends again.
    ui.find(main, None, "Chat").press()
    ui.send_task(main, "Press the button in Target")
    centre = app.window(CENTRE, timeout=20)
    ui.find(centre, None, lambda name: name.startswith("Allow Tessal in Settings → Accessibility, refresh"),
            timeout=20)
    ui.screenshot("centre-goal-waiting")
    ui.find(centre, "push button", "Close and stop monitoring").press()
    ui.find(main, None, NOT_STARTED, timeout=20)
    ui.screenshot("chat-not-started", main)
    ui.engine_reply("A chat reply.")
    ui.send_task(main, "Hello there")
    ui.find(main, None, "A chat reply.", timeout=30)

    returncode, _ = app.terminate()
    assert returncode == 0
