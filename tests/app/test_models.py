"""Choosing the local engine's model: the model manager's engine card with no engine, the
engine started from an "ollama" installed meanwhile (and stopped at quit), the model menu
with its groups, a hostile model name shown as text, the choice kept across a restart,
a model pulled from the engine's command line appearing on its own, Auto with nothing
eligible, a new user's first chat with Auto, the line that says why nothing can be sent
without an engine in every new chat, and a desktop request with only a cloud connection."""

import json
import re
import socket
import subprocess
import threading
import uuid

import tessal_atspi as ui
from test_small_window import texts

INFERENCE = "Model, effort, and speed"
CHOOSE = "Choose model"


class Beacon:
    """A loopback listener that counts the connections made to it: a model name that
    points here must never be fetched."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen()
        self.port = self.socket.getsockname()[1]
        self.connections = 0
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.connections += 1
            connection.close()


def open_model_menu(main):
    ui.find(main, None, INFERENCE).press()
    # The menu stays locked while the engine starts, which a loaded machine may still be
    # doing when the window shows, and a press that lands as it locks again opens nothing:
    # as a user would, the walk presses again when no menu has come after a while.
    for _ in range(3):
        ui.find(main, None, CHOOSE).wait_enabled(timeout=60).press()
        try:
            ui.find(main, "popup menu", CHOOSE, timeout=5)
            return
        except ui.NotFound:
            pass
    ui.find(main, "popup menu", CHOOSE)


def test_the_engine_card_finds_and_starts_a_freshly_installed_engine():
    ui.stop_engine()
    app = ui.start_app()
    main = app.window("Tessal")
    open_model_menu(main)
    ui.find(main, None, "Manage Models…").press()
    sheet = app.window("Models")
    ui.find(sheet, None, "On this computer offline")
    ui.find(sheet, None, "Get Ollama ↗")
    ui.find(sheet, None, "Install Ollama, then return here and refresh.")
    check_again = ui.find(sheet, None, "Check again")
    ui.screenshot("engine-not-installed")

    signal_log = ui.session.profile / "engine-signal.txt"
    ui.install_fake_ollama(signal_log)
    check_again.press()
    # Looked for in the engine's card alone; "Starting local engine" may pass faster than
    # the accessibility tree is read.
    card = ui.find(sheet, "panel", "Ollama")
    ui.wait_for(lambda: card.find_all(None, lambda name: name in ("Starting local engine",
                                                                   "On this computer connected")),
                timeout=20, what="the engine starting")
    ui.find(card, None, "On this computer connected", timeout=60)
    ui.find(sheet, None, "Refresh")
    ui.screenshot("engine-started")

    returncode, _ = app.terminate()
    assert returncode == 0
    ui.wait_for(signal_log.exists, timeout=10, what="the engine this run started got its signal")
    assert signal_log.read_text().strip() == "SIGTERM"


def test_the_model_menu_groups_the_models_and_keeps_the_choice():
    beacon = Beacon()
    hostile = f"<img src=http://127.0.0.1:{beacon.port}/x>"
    ui.set_engine_models(["devstral-small-2:24b\t24B\tQ4_K_M", "qwen3:4b\t4B\tQ4_K_M",
                          "gpt-oss:120b-cloud\t120B\tMXFP4", "my-model:7b", hostile])
    app = ui.start_app()
    main = app.window("Tessal")
    open_model_menu(main)
    ui.find(main, None, "Coding Auto scores")
    devstral = ui.find(main, None, re.compile(r"^devstral-small-2:24b · \d+\.\d pts$"))
    ui.find(main, None, "Chat helpers")
    ui.find(main, None, "qwen3:4b")
    ui.find(main, None, "Other models")
    ui.find(main, None, "my-model:7b · Unrated")
    # The engine client drops a name it could never send back; were it listed, it would
    # show as written.
    for item in ui.find_all(main, None, re.compile("img")):
        assert item.name == f"{hostile} · Unrated", item.name
    assert not ui.find_all(main, None, re.compile("cloud"))
    ui.screenshot("model-menu-open", main)
    devstral.press()

    button = ui.find(main, None, INFERENCE)
    ui.wait_for(lambda: button.description.startswith("Model: devstral-small-2:24b. Effort: "), what="the label names the chosen model")
    ui.screenshot("model-menu", main)
    assert beacon.connections == 0

    returncode, _ = app.terminate()
    assert returncode == 0
    again = ui.start_app()
    main = again.window("Tessal")
    button = ui.find(main, None, INFERENCE)
    ui.wait_for(lambda: button.description.startswith("Model: devstral-small-2:24b. Effort: "), what="the choice survived the restart")
    ui.screenshot("label after restart", main)
    assert beacon.connections == 0
    returncode, _ = again.terminate()
    assert returncode == 0


def test_a_model_pulled_from_the_command_line_appears_by_itself():
    ui.set_engine_models(["tiny:1b"])
    app = ui.start_app()
    main = app.window("Tessal")
    open_model_menu(main)
    ui.find(main, None, "tiny:1b · Unrated")
    ui.set_engine_models(["tiny:1b", "fresh:1b"])
    ui.find(main, None, "fresh:1b · Unrated", timeout=12)
    assert not ui.find_all(main, None, re.compile("is not responding|Download a model"))
    ui.screenshot("pulled model listed", main)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_auto_with_no_eligible_model_says_why_and_offers_a_way_out():
    # A fresh profile with Auto, and an engine holding no model that Auto may choose.
    ui.set_engine_models(["qwen3:8b", "llama3.2"])
    app = ui.start_app()
    main = app.window("Tessal")
    # The first start opens in Chat, which these models answer; Work is where Auto finds none.
    ui.find(main, None, "Chat message", timeout=20)
    ui.find(main, None, "Work").press()
    # These models answer in Chat: Work's line names it as the way out.
    problem = ("No installed model is eligible for Auto in Work. Switch to Chat to use the installed models, "
               "download a coding option, or use an installed model with manual selection.")
    ui.wait_for(lambda: ui.status_text(main) == problem, timeout=20, what="the status line saying why")
    button = ui.find(main, None, INFERENCE)
    assert button.description.startswith("Model: Auto model. Effort: "), button.description
    assert ui.find(main, "push button", "Run task (Return)").description == problem
    # The sentence is the first screen's only hint: it wraps beside "Manage Models…"
    # instead of being cut.
    bar = main.find_all("status bar")[0]
    # The rail's button bears the same words: this is the status line's.
    manage = ui.find(bar, "push button", "Manage Models…")
    assert ui.geometry(bar).height > ui.geometry(manage).height + 4, (ui.geometry(bar), ui.geometry(manage))
    ui.screenshot("no eligible model", main)
    # The way out: the model manager, where an installed model can be chosen.
    manage.press()
    app.window("Models")
    returncode, _ = app.terminate()
    assert returncode == 0


def test_a_new_users_first_chat_goes_to_the_model_auto_chooses():
    # A fresh home: Auto is on and the stored choice is the catalogue's recommended model,
    # which the engine does not hold; it holds two models that can chat.
    ui.set_engine_models(["qwen3:8b", "llama3.2:latest"])
    app = ui.start_app()
    main = app.window("Tessal")
    # The first start opens in Chat, where a first message can be sent.
    # In Chat the composer and its button are named for a message, and nothing says that
    # no model is eligible: the first send goes to the one Auto chooses.
    field = ui.find(main, None, "Chat message")
    send = ui.find(main, "push button", "Send message (Return)")
    button = ui.find(main, None, INFERENCE)
    ui.wait_for(lambda: button.description.startswith("Model: Auto · llama3.2:latest. Effort: "), timeout=20,
                what="the label names the model Auto chooses")
    # An empty composer shows the live conversation in the send button's place and takes
    # no send: the button is enabled once a draft is there and the model list is read.
    field.focus()
    ui.type_text("Hello there")
    ui.wait_for(lambda: field.text == "Hello there", what="the draft")
    send.wait_enabled(timeout=30)
    assert "eligible" not in ui.status_text(main), ui.status_text(main)
    ui.screenshot("first chat ready", main)

    ui.engine_reply("Hello! How can I help?")
    ui.send_task(main, "Hello there")
    ui.find(main, None, "Hello! How can I help?")
    ui.wait_for(lambda: ui.status_text(main) == "Reply ready · On this computer", what="the reply's final status line")
    sent = ui.wait_for(lambda: [r for r in ui.engine_requests("/api/chat") if "Hello there" in r["body"]],
                       what="the first message reaching the engine")
    assert json.loads(sent[0]["body"])["model"] == "llama3.2:latest", sent[0]["body"]
    assert field.text == ""
    ui.screenshot("first chat answered", main)

    # The Auto entry chooses again while it shows its checkmark.
    open_model_menu(main)
    auto = ui.find(main, None, "Auto — choose an installed model")
    assert "checked" in auto.states, auto.states
    auto.press()
    ui.wait_for(lambda: ui.status_text(main) == "Auto can use compatible installed models.",
                what="the automatic choice run again")
    assert button.description.startswith("Model: Auto · llama3.2:latest. Effort: "), button.description
    ui.screenshot("auto chosen again", main)
    # A new task in Work gives the answer Work gave before Auto was chosen in Chat: these
    # models are no coding option for it.
    ui.key("Escape")
    ui.wait_for(lambda: not main.find_all("dialog", INFERENCE, showing=True), what="the menu to close")
    # Without a project the new task opens in Chat, where these models answer.
    ui.key("ctrl+n")
    ui.find(main, None, "Chat message")
    assert "eligible" not in ui.status_text(main), ui.status_text(main)
    ui.find(main, None, "Work").press()
    ui.find(main, None, "Development task")
    ui.wait_for(lambda: ui.status_text(main).startswith("No installed model is eligible for Auto in Work. "
                                                        "Switch to Chat"),
                what="Work's own answer for Auto, naming Chat")
    assert button.description.startswith("Model: Auto model. Effort: "), button.description
    ui.screenshot("work after auto in chat", main)
    returncode, _ = app.terminate()
    assert returncode == 0


NO_ENGINE = {
    "en": ("No model engine is installed. Get Ollama to run models on this computer, or add a model connection in "
           "Manage Models.", "Manage Models…", "Models"),
    "tr": ("Model motoru yüklü değil. Modelleri bu bilgisayarda çalıştırmak için Ollama’yı edinin ya da Modelleri "
           "Yönet’te bir model bağlantısı ekleyin.", "Modelleri Yönet…", "Modeller"),
    "uk": ("Рушій моделей не встановлено. Отримайте Ollama, щоб запускати моделі на цьому комп’ютері, або додайте "
           "з’єднання з моделлю в розділі «Керувати моделями…».", "Керувати моделями…", "Моделі"),
}


def test_no_engine_and_no_connection_say_what_to_get_in_each_language():
    # No engine installed and no connection saved: the status line says what to get, in
    # the interface language, wraps whole, and offers the model manager.
    ui.stop_engine()
    for language, (sentence, manage, sheet_title) in NO_ENGINE.items():
        ui.set_default("TessalLanguage", language)
        app = ui.start_app()
        main = app.window("Tessal")
        ui.wait_for(lambda: ui.status_text(main) == sentence, timeout=30,
                    what=lambda: f"the status line saying what to get ({language}): {ui.status_text(main)!r}")
        ui.find(main, "push button", manage)
        bar = main.find_all("status bar")[0]
        ui.screenshot(f"no engine {language}", main)
        # The status line's own button (the rail offers the manager too), beside a wrapped line.
        button = min(main.find_all("push button", manage, showing=True),
                     key=lambda found: abs(ui.geometry(found).y - ui.geometry(bar).y))
        assert ui.geometry(bar).height > ui.geometry(button).height + 4, (ui.geometry(bar), ui.geometry(button))
        button.press()
        # The sheet opens with the keyboard and with the engine's card, which the sentence
        # points to, in view: "Get Ollama" and "Check again" above the sheet's footer.
        sheet = app.window(sheet_title)
        ui.wait_for(lambda: ui.active_window().title == sheet_title, what="the sheet active")
        words = texts(language)
        for key in ("appSettingsGetOllama", "appSettingsCheckAgain"):
            shown = ui.find(sheet, None, words[key], showing=True)
            area, frame = ui.geometry(shown), ui.geometry(sheet)
            ui.wait_for(lambda: ui.geometry(shown).y + ui.geometry(shown).height <= frame.y + frame.height - 30,
                        what=f"{words[key]} in view ({area}, {frame})")
        ui.screenshot(f"no engine sheet {language}", sheet)
        returncode, _ = app.terminate()
        assert returncode == 0


def test_with_no_engine_every_chat_says_why_nothing_can_be_sent():
    # No engine and no connection: the first chat, a new chat by Ctrl+N, by "New task" and
    # by a project row, in Chat and in Work, without a project and on one, all say why,
    # with Manage Models….
    ui.stop_engine()
    folder = ui.profile_path("home") / "Notes"
    folder.mkdir()
    (folder / "notes.md").write_text("Buy milk.\n")
    sentence = NO_ENGINE["en"][0]
    app = ui.start_app()
    main = app.window("Tessal")

    def says_why(where):
        ui.wait_for(lambda: ui.status_text(main) == sentence, timeout=30,
                    what=lambda: f"the status line saying why {where}: {ui.status_text(main)!r}")
        ui.find(main.find_all("status bar")[0], "push button", "Manage Models…")

    says_why("in the first chat")
    ui.key("ctrl+n")
    says_why("after Ctrl+N")
    # Without a project a new chat opens in Chat, as the first start does.
    field = ui.find(main, None, "Chat message")
    field.focus()
    ui.type_text("Hello")
    ui.wait_for(lambda: field.text == "Hello", what="the draft typed")
    ui.key("Return")
    says_why("after Return")
    assert field.text == "Hello", field.text
    ui.screenshot("new chat says why", main)
    ui.find(main, None, "New task", showing=True).press()
    says_why("after New task")
    ui.find(main, None, "Chat message")
    ui.find(main, None, "Work").press()
    ui.find(main, None, "Development task")
    says_why("in Work")
    ui.screenshot("work says why", main)
    ui.open_project(main, "Notes")
    says_why("on a project")
    ui.key("ctrl+n")
    # On a project a new chat opens in Work.
    ui.find(main, None, "Development task")
    says_why("in a new chat on a project")
    ui.screenshot("project chat says why", main)
    ui.find(main, None, "Chat").press()
    ui.find(main, None, "Chat message")
    says_why("in Chat on a project")
    # The project row's own new chat opens in Work on it, and says why too.
    ui.find(main, None, "New chat in project", showing=True).press()
    ui.find(main, None, "Development task")
    says_why("in the project row's new chat")
    # The way out is the button beside the sentence.
    ui.find(main.find_all("status bar")[0], "push button", "Manage Models…").press()
    app.window("Models")
    returncode, _ = app.terminate()
    assert returncode == 0

    # Saved chats: one chosen in the sidebar says it too, and so does the next new chat.
    tool = ui.session.engine.engine_executable.parent / "tessal_sidebar_fixture"
    subprocess.run([str(tool), str(ui.storage_path()), str(ui.profile_path("home") / "projects"), "chat-menus"],
                   check=True, capture_output=True)
    app = ui.start_app()
    main = app.window("Tessal")
    says_why("after a start with saved chats")
    gamma = ui.find(main, "push button", "Gamma")
    gamma.press()
    ui.wait_for(lambda: "selected" in gamma.states, what="Gamma chosen")
    says_why("in a chosen chat")
    ui.screenshot("chosen chat says why", main)
    ui.key("ctrl+n")
    says_why("in a new chat after a chosen one")
    returncode, _ = app.terminate()
    assert returncode == 0


def test_a_desktop_request_with_only_a_cloud_connection_says_where_to_switch():
    # Only a connection to a server: a desktop request in Chat is answered with the way to
    # the engine on this computer, as guidance, with Manage Models… beside it.
    ui.stop_engine()
    address = ui.start_compatible_server("--api-key", "sk-test")
    connection_id = str(uuid.uuid4()).upper()
    profile = {"id": connection_id, "name": "Loopback", "kind": "openAICompatible", "endpoint": address,
               "selectedModel": "loopback-small", "settings": {}}
    path = ui.storage_path("model-connections.json")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps({"profiles": [profile], "activeConnectionID": connection_id, "builtinSettings": {}}))
    subprocess.run(["secret-tool", "store", "--label=Loopback", "xdg:schema", "ai.tessal.desktop.GenericPassword",
                    "service", "com.tessal.model-connections", "account", connection_id],
                   input="sk-test", text=True, check=True, timeout=30)
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Chat message", timeout=30)
    ui.send_task(main, "Press the button in Target")
    guidance = ("Choose On this computer in Manage Models to use computer and browser controls. Custom model "
                "connections support Chat, Plan, and project Agent tasks.")
    ui.wait_for(lambda: ui.status_text(main) == guidance, timeout=30,
                what=lambda: f"the status line with the guidance: {ui.status_text(main)!r}")
    ui.find(main, None, guidance)
    assert not ui.find_all(main, None, "Response failed"), "the guidance reads as a failure"
    manage = ui.find(main.find_all("status bar")[0], "push button", "Manage Models…")
    ui.screenshot("desktop request guided", main)
    manage.press()
    app.window("Models")
    returncode, _ = app.terminate()
    assert returncode == 0
