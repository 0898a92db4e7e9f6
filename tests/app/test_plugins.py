"""The plug-ins destination: "Plugins" on the rail opens the Customize sidebar beside the
plug-ins page; a local MCP server (the test server, under python3) is added through the
connection editor, connected, its tools shown with their access lines; a header value is
kept in the keyring and shown masked; changing an argument empties the credentials; and
removing asks first, then deletes the connection and its keyring item; while a reply
works the page waits with a notice."""

import json
import pathlib
import subprocess

import tessal_atspi as ui

SERVICE = "com.tessal.mcp-connections"
SERVER = pathlib.Path(__file__).resolve().parents[1] / "fixtures" / "mcp" / "integration_server.py"


def saved_profiles():
    path = ui.storage_path("mcp-connections.json")
    if not path.exists():
        return []
    document = json.loads(path.read_text())
    return document.get("profiles", document) if isinstance(document, dict) else document


def keyring_items():
    result = subprocess.run(["secret-tool", "search", "--all", "service", SERVICE], capture_output=True, text=True,
                            timeout=ui.DEFAULT_TIMEOUT)
    return result.stdout + result.stderr


def open_editor(app, main, entry):
    # Return presses the focused "Add", as Space does.
    ui.find(main, "push button", "Add", timeout=30).focus()
    ui.key("Return")
    ui.find(main, None, entry, showing=True).press()
    return app.window("Edit MCP connection")


def choose(window, combo, option):
    ui.find(window, "combo box", combo, showing=True).press()
    ui.find(window, None, option, showing=True).press()


def test_a_local_server_is_added_connected_edited_and_removed():
    # A model, for the reply of the last step.
    ui.set_default("selectedLocalModel", "tiny:1b")
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Workspace")
    ui.find(main, "push button", "Plugins").press()
    ui.find(main, None, "Customize", timeout=30)
    ui.find(main, None, "Back to workspace")
    # The empty Installed list says how to fill it.
    ui.find(main, None, "No plugins yet. Add one from the catalog or with Add.", showing=True)

    # 1. A local command through the editor.
    editor = open_editor(app, main, "Add MCP server…")
    ui.find(editor, None, "Name").focus()
    ui.type_text("Records")
    choose(editor, "Connection", "Local command (stdio)")
    ui.find(editor, None, "Executable").focus()
    ui.type_text("python3")
    ui.find(editor, None, "Arguments · one per line").focus()
    ui.type_text(str(SERVER))
    ui.key("Return")
    ui.type_text("--markup-tool")
    choose(editor, "Tool access", "Ask before changes")
    ui.screenshot("plugin-editor")
    ui.find(editor, "push button", "Save connection").press()
    ui.wait_for(lambda: not [w for w in app.windows() if w.name == "Edit MCP connection"], timeout=30,
                what="the editor closes after saving")
    profiles = ui.wait_for(saved_profiles, what="the connection saved")
    assert [profile["name"] for profile in profiles] == ["Records"], profiles
    identifier = profiles[0]["id"]
    ui.find(main, "push button", "Personal").press()
    row = ui.find(main, "push button", "Records", timeout=20, showing=True)

    # 2. Its page: connect, and the tools with their access lines.
    row.press()
    ui.find(main, None, "Connection details", showing=True)
    ui.find(main, "push button", "Connect", showing=True).press()
    ui.find(main, None, "read_record", timeout=40, showing=True)
    ui.find(main, None, "update_record", showing=True)
    ui.find(main, None, "send_message", showing=True)
    ui.find(main, None, "Server reports read-only", showing=True)
    ui.find(main, None, "Review required", showing=True)
    # The tool with a markup name is left out and named with the reason; the others stay.
    ui.find(main, None, "<b>bold</b>", showing=True)
    ui.find(main, None, "Left out: its name is not a valid tool name.", showing=True)
    ui.find(main, None, "Connected · 4 tools", showing=True)
    # Keys and values of the details card align on their first line, values in one column.
    key = ui.find(main, None, "Local command", showing=True)
    value = ui.find(main, None, lambda name: name.endswith("python3"), showing=True)
    arguments = ui.find(main, None, lambda name: name.startswith(str(SERVER)), showing=True)
    assert abs((key.geometry.y + key.geometry.height / 2) - (value.geometry.y + 8)) <= 6, (key.geometry, value.geometry)
    assert value.geometry.x == arguments.geometry.x, (value.geometry, arguments.geometry)
    ui.screenshot("plugin-detail")

    # 3. A header value is kept in the keyring and shown masked.
    ui.find(main, "push button", "Disconnect", showing=True).press()
    ui.find(main, "push button", "Connect", timeout=20, showing=True)
    ui.find(main, "push button", "Edit connection", showing=True).press()
    editor = app.window("Edit MCP connection")
    ui.find(editor, "check box", "Advanced credentials · stored in the keyring").press()
    headers = ui.find(editor, None, "HTTP headers (JSON)")
    headers.focus()
    ui.key("ctrl+a")
    ui.type_text('{"X-Records-Key": "header-secret"}')
    ui.find(editor, "push button", "Save connection").press()
    ui.wait_for(lambda: not [w for w in app.windows() if w.name == "Edit MCP connection"], timeout=30,
                what="the editor closes after saving the header")
    ui.wait_for(lambda: identifier.upper() in keyring_items() or identifier in keyring_items(),
                what="the keyring item")
    assert "header-secret" not in ui.storage_path("mcp-connections.json").read_text()
    ui.find(main, "push button", "Edit connection", showing=True).press()
    editor = app.window("Edit MCP connection")
    ui.find(editor, "check box", "Advanced credentials · stored in the keyring").press()
    headers = ui.find(editor, None, "HTTP headers (JSON)")
    ui.wait_for(lambda: "\u2022\u2022\u2022\u2022" in ui.text(headers), what="the masked header value")
    assert "header-secret" not in ui.text(headers)
    ui.find(editor, "push button", "Show values").press()
    ui.wait_for(lambda: "header-secret" in ui.text(headers), what="the value shown on request")

    # 4. Changing only an argument empties the credentials, with the message.
    arguments = ui.find(editor, None, "Arguments · one per line")
    arguments.focus()
    ui.key("End")
    ui.type_text("\n--calls\n/dev/null")
    ui.find(editor, None, "The server changed. Previous credentials were cleared; enter credentials for this "
                          "server below.", timeout=30)
    ui.wait_for(lambda: ui.text(headers).strip() == "{}", timeout=30, what="the headers emptied")
    ui.find(editor, "push button", "Save connection").press()
    ui.wait_for(lambda: not [w for w in app.windows() if w.name == "Edit MCP connection"], timeout=30,
                what="the editor closes after the argument change")
    ui.find(main, "push button", "Edit connection", showing=True).press()
    editor = app.window("Edit MCP connection")
    ui.find(editor, "check box", "Advanced credentials · stored in the keyring").press()
    headers = ui.find(editor, None, "HTTP headers (JSON)")
    ui.wait_for(lambda: ui.text(headers).strip() == "{}", what="no header after the argument change")
    ui.find(editor, "push button", "Cancel").press()
    ui.wait_for(lambda: not [w for w in app.windows() if w.name == "Edit MCP connection"],
                what="Cancel closes the editor")

    # 5. Removing asks first, then the row and the keyring item go.
    ui.find(main, "push button", "Options for Records", showing=True).press()
    ui.find(main, None, "Remove", showing=True).press()
    question = app.window("Remove this plugin?")
    ui.find(question, "push button", "Remove plugin").press()
    ui.wait_for(lambda: not saved_profiles(), timeout=20, what="the connection removed")
    ui.wait_for(lambda: identifier.upper() not in keyring_items() and identifier not in keyring_items(),
                what="its keyring item removed")
    ui.wait_gone(main, "push button", "Records", timeout=20, showing=True)

    # 6. While a reply works, connections wait and the page says so, until the reply stops.
    notice = "Finish or stop the current task to change connections."
    ui.find(main, None, "Back to workspace").press()
    ui.find(main, None, "Chat").press()
    # The reply waits after two pieces until it is stopped.
    ui.engine_reply(" ".join(f"word{n}" for n in range(300)), held=True, held_after=2)
    ui.send_task(main, "Tell me a long story")
    ui.wait_for(lambda: main.find_all(None, lambda name: name.startswith("word0 word1")), what="the reply under way")
    ui.find(main, "push button", "Plugins").press()
    ui.find(main, None, notice, timeout=30, showing=True)
    ui.screenshot("plugins-locked", main)
    ui.find(main, None, "Back to workspace").press()
    ui.find(main, "push button", "Stop task").press()
    ui.find(main, "push button", "Plugins").press()
    ui.find(main, None, "Customize", timeout=30)
    ui.wait_gone(main, None, notice, showing=True)

    returncode, _ = app.terminate()
    assert returncode == 0
    assert "header-secret" not in "".join(a.log_text() for a in ui.session.apps)
