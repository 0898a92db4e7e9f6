"""The application starts, shows its main window with the navigation rail and its project
folder chooser, opens its settings window, quits in order on SIGTERM, stays one process
per user, opens a chat link it is started with, and follows a switch of the interface
language at once."""

import json
import os
import pathlib
import subprocess
import time

import tessal_atspi as ui
from test_sidebar import write_fixture

# The termination handshake gives workers at most about 3.2 s before the process leaves.
EXIT_BUDGET_SECONDS = 3.5

RAIL = ["Workspace", "Scheduled tasks", "Plugins", "Advanced tools", "Manage Models…", "Settings"]


def test_main_window_shows_the_rail_and_sigterm_quits_in_order():
    app = ui.start_app()
    main = app.window("Tessal")
    for name in RAIL:
        ui.find(main, None, name)
    geometry = ui.geometry(main)
    assert geometry.width >= 720 and geometry.height >= 600, geometry
    ui.screenshot("main window", main)

    # Ctrl+Shift+O asks for a project folder: the chooser shows, and Escape cancels it
    # without opening a project.
    ui.key("ctrl+shift+o")
    chooser = ui.find(main, None, "Choose a workspace", showing=True)
    ui.find(chooser, "push button", "Open project")
    ui.screenshot("folder chooser", main)
    ui.key("Escape")
    ui.wait_gone(main, None, "Choose a workspace", showing=True)

    returncode, seconds = app.terminate()
    assert returncode == 0, (f"Tessal was killed by signal {-returncode} instead of quitting in order"
                             if returncode < 0 else f"Tessal exited with {returncode} after SIGTERM")
    assert seconds <= EXIT_BUDGET_SECONDS, f"Tessal took {seconds:.2f} s to exit after SIGTERM"
    history = ui.storage_path("conversations.json")
    assert history.exists(), "the history was not saved on the way out"
    assert json.loads(history.read_text()) == []


def test_a_start_removes_what_a_killed_write_left_and_keeps_the_history():
    """A kill between a temporary file's write and its rename leaves a hidden copy beside
    the history: the next start removes it, and nothing that is not one of ours."""
    app = ui.start_app()
    ui.find(app.window("Tessal"), None, "Workspace")
    returncode, _ = app.terminate()
    assert returncode == 0
    history = ui.storage_path("conversations.json")
    saved = json.loads(history.read_text())
    uuid = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
    hour_ago = time.time() - 3600
    left = [history.with_name(f".conversations.json.{uuid}.tmp"),
            ui.storage_path(f"Nested/Deeper/.tasks.json.{uuid}.tmp")]
    kept = [history.with_name(f".notes.{uuid.lower()}.tmp"), history.with_name(f"notes.{uuid}.tmp.bak")]
    for path in left + kept:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(history.read_text())
        os.chmod(path, 0o600)
        os.utime(path, (hour_ago, hour_ago))

    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Workspace")
    ui.wait_for(lambda: not any(path.exists() for path in left), what="the left temporaries removed")
    assert all(path.exists() for path in kept)
    assert json.loads(history.read_text()) == saved
    ui.screenshot("started after a killed write", main)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_ctrl_comma_opens_the_settings_window():
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Workspace")
    ui.key("ctrl+comma")
    settings = app.window("Settings")
    size = ui.geometry(settings)
    assert size.width >= 901 and size.height >= 700, size
    ui.screenshot("settings window", settings)
    ui.key("alt+F4")
    ui.wait_for(lambda: all(w.name != "Settings" for w in app.windows()), what="the settings window closed")

    # The rail's Settings shows the settings page inside the main window.
    ui.find(main, None, "Settings").press()
    ui.screenshot("settings inside the main window", main)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_a_second_start_raises_the_first_and_leaves():
    first = ui.start_app()
    first.window("Tessal")
    ui.cover_screen()
    second = ui.start_app("tessal://chat/6F9619FF-8B86-D011-B42D-00C04FC964FF")
    assert second.wait_exit(timeout=20) == 0
    ui.wait_for(lambda: ui.active_window().pid == first.pid, what="the first window raised")
    ui.screenshot("first window raised")
    assert first.running()
    returncode, _ = first.terminate()
    assert returncode == 0


def test_a_chat_link_given_at_start_opens_its_chat():
    tool = ui.session.engine.engine_executable.parent / "tessal_sidebar_fixture"
    subprocess.run([str(tool), str(ui.storage_path()), str(ui.profile_path("home") / "projects"), "chat-menus"],
                   check=True, capture_output=True)
    chats = {chat["title"]: chat["id"] for chat in json.loads(ui.storage_path("conversations.json").read_text())}
    app = ui.start_app(f"tessal://chat/{chats['Gamma']}")
    main = app.window("Tessal")
    ui.wait_for(lambda: "selected" in ui.find(main, "push button", "Gamma").states, what="Gamma opened by its link")
    ui.screenshot("linked chat", main)
    returncode, _ = app.terminate()
    assert returncode == 0

    # A link to no chat leaves the window as it was and says why.
    app = ui.start_app("tessal://chat/6F9619FF-8B86-D011-B42D-00C04FC964FF")
    main = app.window("Tessal")
    ui.find(main, None, "This chat link is invalid or the chat is unavailable.")
    ui.screenshot("unknown chat link", main)
    returncode, _ = app.terminate()
    assert returncode == 0


def english_only_texts(language):
    """The English table's texts without placeholders that no text of `language` reads alike, but
    the product's name, and the openings of its templates ("Worked for " of "Worked for %@")
    of eight characters or more."""
    tables = pathlib.Path(__file__).resolve().parents[2] / "resources" / "Tessal_Tessal.bundle"
    english, translated = (json.loads((tables / f"{name}.lproj" / "Localizable.json").read_text())
                           for name in ("en", language))
    translated_texts = {text for text in translated.values() if isinstance(text, str)}
    texts = {text for text in english.values()
             if isinstance(text, str) and "%" not in text and len(text) > 3 and text not in translated_texts
             and text != "Tessal"}
    openings = {text.split("%")[0] for text in english.values() if isinstance(text, str) and "%" in text}
    return texts, {opening for opening in openings
                   if len(opening) >= 8 and not any(text.startswith(opening) for text in translated_texts)}


def shown_texts(window):
    """The names and description lines of the window's elements on screen."""
    bit = int(ui.Atspi.StateType.SHOWING)
    shown = set()
    for _, _, _, values in ui._read_tree(window, ["name", "description", "states"]):
        states = values["states"]
        if len(states) > bit // 32 and states[bit // 32] >> (bit % 32) & 1:
            for text in (values["name"], values["description"]):
                shown.update(line for line in (text or "").splitlines() if line)
    return shown


def english_left(window, english):
    """The shown texts with a part (between " · ") that reads English."""
    texts, openings = english

    def english_part(part):
        return (part in texts or part.endswith(" connected") or part.endswith(" offline")
                or any(part.startswith(opening) for opening in openings))
    return sorted(text for text in shown_texts(window) if any(english_part(part) for part in text.split(" · ")))


def test_switching_the_language_leaves_no_english_text():
    # A chat of a project open and the local connection shown in the footer: after the
    # switch in Settings → General to Türkçe, then to Українська, nothing on the main window,
    # in Settings or in a sheet opened after it reads English.
    write_fixture()
    ui.set_default("TessalLanguage", "en")
    ui.set_default("selectedLocalModel", "tiny:1b")
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, "push button", "Beta plan").press()
    ui.find(main, None, "An answer about Beta plan.")
    ui.find(main, None, lambda name: name.startswith("On this computer connected"), timeout=30)
    english = english_only_texts("tr")
    assert english_left(main, english), "the English window reads as English"

    settings = ui.open_settings(app)
    ui.find(settings, "push button", "General").press()
    ui.find(settings, "combo box", "Language", showing=True).press()
    ui.find(settings, None, "Türkçe", showing=True).press()
    ui.find(main, None, "Çalışma alanı", timeout=20)
    left = []

    def all_turkish():
        left[:] = english_left(main, english) + english_left(settings, english)
        return not left
    try:
        ui.wait_for(all_turkish, what="no English left", timeout=20)
    except ui.NotFound:
        ui.screenshot("english left", main)
        raise AssertionError(f"English left after the switch: {left}")
    ui.screenshot("turkish settings", settings)
    ui.screenshot("turkish main window", main)

    # A sheet opened after the switch reads Turkish as well.
    ui.find(main, "push button", "Modelleri Yönet…").press()
    models = app.window("Modeller")
    try:
        ui.wait_for(lambda: not english_left(models, english), what="no English in Modeller", timeout=10)
    except ui.NotFound:
        raise AssertionError(f"English left in Modeller: {english_left(models, english)}")
    ui.screenshot("turkish models", models)
    ui.key("Escape")

    # Qt's own folder chooser speaks Turkish too: its Cancel is Qt's "İptal".
    ui.find(main, "push button", "Ekleme eylemleri").press()
    ui.find(main, "menu item", "Klasör ekle…").press()
    # The chooser opens over the window that is active, still Settings here.
    def cancel_button():
        return next(iter(main.find_all("push button", "İptal", showing=True)
                         + settings.find_all("push button", "İptal", showing=True)), None)
    cancel = ui.wait_for(cancel_button, what="the chooser's İptal")
    assert not (main.find_all("push button", "Cancel", showing=True)
                + settings.find_all("push button", "Cancel", showing=True))
    ui.screenshot("turkish folder chooser")
    # The dialog's buttons take a pointer click.
    ui.click(cancel)
    ui.wait_for(lambda: cancel_button() is None, what="the chooser closed")

    # And on to Ukrainian, likewise at once.
    ui.find(settings, "combo box", "Dil", showing=True).press()
    ui.find(settings, None, "Українська", showing=True).press()
    ui.find(main, None, "Робочий простір", timeout=20)
    english = english_only_texts("uk")
    try:
        ui.wait_for(lambda: not english_left(main, english) and not english_left(settings, english),
                    what="no English left in Ukrainian", timeout=20)
    except ui.NotFound:
        raise AssertionError(f"English left after the switch to Ukrainian: "
                             f"{english_left(main, english) + english_left(settings, english)}")
    ui.screenshot("ukrainian main window", main)
    returncode, _ = app.terminate()
    assert returncode == 0


def choose_language(main, names, language):
    """The rail's Settings → General → `language`, then back to the workspace; `names` are
    the rail's Settings, the language picker and the rail's Workspace in the language before."""
    settings, picker, _ = names
    ui.find(main, "push button", settings).press()
    ui.find(main, "combo box", picker, showing=True).press()
    ui.find(main, None, language, showing=True).press()


def back_to_workspace(main, workspace):
    ui.find(main, "push button", workspace).press()


def test_a_language_switch_reaches_the_texts_already_on_screen():
    # A finished task's status line, the voice input's error, the conversation tab's title and
    # a website tab's failure sentence were made before the switch: en → tr → uk → en, each
    # reads in the language of the moment, in the website tab and in the conversation, and
    # nothing stays in an earlier one.
    sanitizer = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "new_delete_type_mismatch=0"]))
    ui.set_default("TessalLanguage", "en")
    app, main, _ = ui.start_on_agent_project(
        "demo", "devstral-small-2:24b",
        environment={"TESSAL_TEST_ALLOW_NO_SANDBOX": "1", "ASAN_OPTIONS": sanitizer})
    ui.open_project(main, "demo")
    ui.engine_agent_steps([{"reply": "Nothing to change."}])
    ui.find(main, None, "Work").press()
    ui.send_task(main, "Look at the notes")
    finished = "Finished · Changed files: 0 · checks not run"
    ui.wait_for(lambda: ui.status_text(main) == finished, what="the finished task's status line", timeout=60)
    # No microphone here: dictation fails and says why, in the voice card.
    tables = pathlib.Path(__file__).resolve().parents[2] / "resources" / "Tessal_Tessal.bundle"
    voice_texts = {name: json.loads((tables / f"{name}.lproj" / "Localizable.json").read_text())
                   for name in ("en", "tr", "uk")}
    voice_keys = ("voiceMicrophoneUnavailable", "voiceRecognitionUnavailable")
    ui.find(main, "push button", "Dictate a message").press()
    voice_error = ui.find(main, None, lambda name: name in {voice_texts["en"][key] for key in voice_keys},
                          showing=True, timeout=30)
    voice_key = next(key for key in voice_keys if voice_texts["en"][key] == voice_error.name)
    ui.key("ctrl+t")
    field = ui.find(main, "text", "Search or enter a URL", showing=True)
    field.focus()
    ui.type_text("https://nowhere.invalid/")
    ui.key("Return")
    failure = ui.find(main, None, lambda name: name.startswith("The website could not be reached")
                      or name.startswith("Could not load this website"), showing=True, timeout=45)
    english_failure = failure.name
    ui.find(main, "page tab", "Conversation", showing=True)
    ui.screenshot("english", main)

    def tab(name):
        return ui.find(main, "page tab", name)

    rounds = (("Türkçe", "tr", "Sohbet", ("Settings", "Language", "Workspace"), "Çalışma alanı"),
              ("Українська", "uk", "Розмова", ("Ayarlar", "Dil", "Çalışma alanı"), "Робочий простір"))
    for language, label, conversation, names, workspace in rounds:
        choose_language(main, names, language)
        back_to_workspace(main, workspace)
        english = english_only_texts(label)
        # The website tab, then the conversation with its status line.
        for shown in ("nowhere.invalid", conversation):
            tab(shown).press()
            left = []

            def translated():
                left[:] = english_left(main, english)
                return not left
            try:
                ui.wait_for(translated, what=f"no English left in {language}", timeout=20)
            except ui.NotFound:
                ui.screenshot(f"english left in {label}", main)
                raise AssertionError(f"English left after the switch to {language}: {left}")
            ui.screenshot(f"{label} {shown}", main)
        assert ui.status_text(main) not in ("", finished), ui.status_text(main)
        ui.find(main, None, voice_texts[label][voice_key], showing=True, timeout=20)
        assert not main.find_all("page tab", "Conversation"), "the tab title stayed English"
        tab("nowhere.invalid").press()
        assert not main.find_all(None, english_failure, showing=True), "the failure sentence stayed English"

    # Back to English: what Ukrainian made reads English again.
    choose_language(main, ("Налаштування", "Мова", "Робочий простір"), "English")
    back_to_workspace(main, "Workspace")
    tab("nowhere.invalid").press()
    ui.find(main, None, english_failure, showing=True, timeout=20)
    tab("Conversation").press()
    ui.wait_for(lambda: ui.status_text(main) == finished, what="the status line in English again", timeout=20)
    ui.find(main, None, voice_texts["en"][voice_key], showing=True, timeout=20)
    ui.screenshot("english again", main)
    returncode, _ = app.terminate()
    assert returncode == 0
