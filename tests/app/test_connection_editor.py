"""The connection editor: from the Models page of the settings, "Add server URL" opens it
over the settings window; the name, the address of an OpenAI-compatible server on loopback
and its key are typed, its models discovered and one picked, and "Save & use" tests a
response, stores the key in the keyring and the connection in its file, makes it the
active connection and closes the editor. Escape closes it without saving."""

import json

import tessal_atspi as ui

SERVICE = "com.tessal.model-connections"


def saved_connections():
    path = ui.storage_path("model-connections.json")
    return json.loads(path.read_text()) if path.exists() else {}


def test_a_server_connection_is_discovered_saved_and_used():
    log = ui.profile_path("compatible-server.log")
    address = ui.start_compatible_server("--api-key", "sk-test", "--log", str(log))
    app = ui.start_app()
    main = app.window("Tessal")
    settings = ui.open_settings(app, "Models")
    ui.find(settings, "push button", "Add server URL", timeout=30).press()
    editor = app.window("Model connection")
    ui.find(editor, None, "Connection name").focus()
    ui.type_text("Loopback")
    ui.find(editor, None, "Server URL").focus()
    ui.type_text(address)
    key_field = ui.find(editor, "password text", "API key (optional)")
    key_field.focus()
    ui.type_text("sk-test")
    # The key stays off the accessibility bus: the field's text and value are the mask.
    ui.wait_for(lambda: len(key_field.text) == len("sk-test"), what="the key typed")
    assert set(key_field.text) == {"\u25cf"}, key_field.text
    assert "sk-test" not in key_field.name + key_field.description
    ui.find(editor, "push button", "Discover models").press()

    # Discovery fills the empty model with the first by name; the other is picked.
    model_id = ui.find(editor, "text", "Model ID")
    ui.wait_for(lambda: model_id.text == "loopback-large", timeout=20, what="the first discovered model")
    ui.find(editor, "label", "Agent tools advertised")
    ui.find(editor, "combo box", "Available model", showing=True).press()
    ui.find(editor, None, "loopback-large", showing=True)
    ui.find(editor, None, "loopback-small", showing=True).press()
    ui.wait_for(lambda: model_id.text == "loopback-small", what="the picked model's ID")
    ui.find(editor, "label", "Server does not publish model size or precision.")
    ui.screenshot("connection-discovered")
    ui.find(editor, "push button", "Customized settings").press()
    ui.find(editor, "text", "Temperature").focus()
    ui.find(editor, "text", "Temperature", showing=True)
    ui.screenshot("connection-settings")

    ui.find(editor, "push button", "Save & use").press()
    ui.wait_for(lambda: not [w for w in app.windows() if w.name == "Model connection"], timeout=30,
                what="the editor closes once the connection is in use")

    state = ui.wait_for(lambda: saved_connections().get("activeConnectionID") and saved_connections(),
                        what="the connection saved as the active one")
    profiles = state["profiles"]
    assert [profile["name"] for profile in profiles] == ["Loopback"], profiles
    assert profiles[0]["selectedModel"] == "loopback-small"
    assert state["activeConnectionID"] == profiles[0]["id"]
    assert ui.secret_lookup(SERVICE, profiles[0]["id"]) == "sk-test"
    assert "sk-test" not in ui.storage_path("model-connections.json").read_text()
    button = ui.find(main, None, "Model, effort, and speed")
    ui.wait_for(lambda: button.description.startswith("Model: loopback-small. Effort: "), timeout=20,
                what="the main window uses the connection's model")
    # The local engine's card belongs to the built-in engine only.
    ui.wait_gone(settings, None, "Refresh", timeout=20, showing=True)
    # The list shows the new connection as the active one, and says it was saved.
    loopback = ui.find(settings, "push button", "Loopback", timeout=20)
    ui.wait_for(lambda: loopback.description.endswith("Active connection"), what="the Loopback row active")
    assert ui.find(settings, "push button", "On this computer").description.endswith("Use")
    ui.find(settings, None, "Saved Loopback.")
    # The server writes its log every 50 ms, so a request can reach the log after its answer.
    def logged():
        requests = [json.loads(line) for line in log.read_text().splitlines()]
        seen = {f"{r['method']} {r['path']}" for r in requests}
        return requests if {"GET /v1/models", "POST /v1/chat/completions"} <= seen else None
    requests = ui.wait_for(logged, what="the models list and a chat request in the server's log")
    assert all(request["authorized"] for request in requests), requests
    ui.screenshot("connection-saved", settings)

    # Removing deletes the connection and its key for good: it asks first, and Escape
    # or Cancel keep both.
    ui.find(settings, "push button", "Remove Loopback").press()
    ui.find(settings, None, "Remove Loopback?", showing=True)
    ui.find(settings, "dialog", "Remove Loopback?")
    ui.screenshot("remove-question", settings)
    ui.key("Escape")
    ui.wait_gone(settings, None, "Remove Loopback?", showing=True)
    ui.find(settings, "push button", "Remove Loopback").press()
    ui.find(settings, "push button", "Cancel", showing=True).press()
    ui.wait_gone(settings, None, "Remove Loopback?", showing=True)
    assert [profile["name"] for profile in saved_connections()["profiles"]] == ["Loopback"]
    assert ui.secret_lookup(SERVICE, profiles[0]["id"]) == "sk-test"
    ui.find(settings, "push button", "Remove Loopback").press()
    ui.find(settings, "push button", "Remove", showing=True).press()
    ui.wait_for(lambda: not saved_connections().get("profiles"), timeout=20, what="the connection removed")
    ui.wait_for(lambda: ui.secret_lookup(SERVICE, profiles[0]["id"]) is None, what="its key removed")
    ui.wait_gone(settings, "push button", "Loopback", timeout=20)

    returncode, _ = app.terminate()
    assert returncode == 0
    assert "sk-test" not in "".join(a.log_text() for a in ui.session.apps)


def test_escape_closes_the_editor_without_saving():
    app = ui.start_app()
    app.window("Tessal")
    settings = ui.open_settings(app, "Models")
    ui.find(settings, "push button", "Add Claude", timeout=30).press()
    editor = app.window("Model connection")
    ui.find(editor, "password text", "Anthropic API key")
    ui.find(editor, "push button", "Save & use")
    ui.screenshot("claude-editor")
    ui.key("Escape")
    ui.wait_for(lambda: not [w for w in app.windows() if w.name == "Model connection"],
                what="Escape closes the editor")
    assert not saved_connections().get("profiles")
    returncode, _ = app.terminate()
    assert returncode == 0
