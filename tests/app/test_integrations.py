"""The integrations in a real window: "/" in the composer lists "/compact" and a local
skill, and Down then Tab takes it; a Work task's Office conversion waits for the review
sheet ("Office processing") and runs once it is allowed; a connected MCP server's tools
that may change it (also ones the server labels read-only although they send or end an
instance) wait for the same sheet, which writes each hidden character of a value as its
escape, and only an allowed call reaches the server. The "Claude & Codex bridge", in its
sandbox, hands the model no file that a link leads to outside the place it lies in: a key
of the home folder, a file elsewhere, the project's .env, the Git credentials, ~/.netrc and
the GitHub CLI's token are named as left out, and their bytes reach no request."""

import json
import pathlib
import subprocess
import sys

import tessal_atspi as ui

MODEL = "devstral-small-2:24b"
SERVER = pathlib.Path(__file__).resolve().parents[1] / "fixtures" / "mcp" / "integration_server.py"
CONNECTION = "5EC0D5A1-7B2C-4E8F-9A10-2B3C4D5E6F70"
# The agent sees a server's tools under generated names: the connection's first 12 digits
# and the tool's place in the server's list.
UPDATE_RECORD = "mcp_5EC0D5A17B2C_1"
SEND_MESSAGE = "mcp_5EC0D5A17B2C_2"
# Labelled read-only by the server, named as reading and then changing.
TERMINATE = "mcp_5EC0D5A17B2C_4"
BRIDGE = "6A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D"
# The bridge's tools in their order: list_local_skills, read_local_skill, list_cached_plugins.
LIST_LOCAL_SKILLS = "mcp_6A2B3C4D5E6F_0"
READ_LOCAL_SKILL = "mcp_6A2B3C4D5E6F_1"
LIST_CACHED_PLUGINS = "mcp_6A2B3C4D5E6F_2"
REVIEW = "Review integration action"
DECLINED = "The user declined this integration action."


def write_skill():
    folder = ui.profile_path("home") / ".agents/skills/notes"
    folder.mkdir(parents=True)
    (folder / "SKILL.md").write_text("---\nname: notes\ndescription: Keeps meeting notes.\n---\nWrite notes.\n")


def write_document(path):
    script = ("import docx, sys\n"
              "d = docx.Document()\n"
              "d.add_paragraph('Quarterly report')\n"
              "d.save(sys.argv[1])\n")
    subprocess.run([sys.executable, "-c", script, str(path)], check=True)


def save_connection(calls):
    """The test server saved as "Records", asking before changes, logging its calls."""
    path = ui.storage_path("mcp-connections.json")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps([{
        "id": CONNECTION, "name": "Records", "transport": "stdio", "endpoint": "", "command": "python3",
        "arguments": [str(SERVER), "--calls", str(calls), "--chained-tool"], "enabled": True,
        "permission": "askForWrites"}]))


def connect_records(main):
    ui.find(main, "push button", "Plugins").press()
    ui.find(main, "push button", "Personal", timeout=30).press()
    ui.find(main, "push button", "Records", timeout=20, showing=True).press()
    ui.find(main, "push button", "Connect", showing=True).press()
    ui.find(main, None, "update_record", timeout=40, showing=True)
    ui.find(main, "push button", "Back to workspace").press()


def server_calls(calls):
    return [json.loads(line) for line in calls.read_text().splitlines()] if calls.exists() else []


def review_sheet(app, identity):
    """The review sheet once it shows `identity` (connection · tool)."""
    def shown():
        for window in app.windows():
            if window.name == REVIEW and ui.find_all(window, None, identity, showing=True):
                return window
        return None
    return ui.wait_for(shown, timeout=60, what=f"the review sheet for {identity!r}")


def last_agent_request():
    return [request for request in ui.engine_requests("/api/chat") if '"tools"' in request["body"]][-1]["body"]


def test_the_skill_picker_and_the_office_review():
    write_skill()
    app, main, demo = ui.start_on_agent_project("demo", MODEL)
    ui.open_project(main, "demo")
    write_document(demo / "report.docx")

    # 1. "/" lists "/compact" and "/notes"; Down and Tab take "/notes".
    field = ui.find(main, None, ui.COMPOSER_FIELD)
    field.focus()
    ui.type_text("/")
    ui.find(main, None, "/compact")
    ui.find(main, None, "/notes")
    ui.key("Down")
    ui.key("Tab")
    ui.wait_for(lambda: field.text == "/notes ", what='the draft "/notes "')
    ui.screenshot("skill-picker", main)

    # 2. A Work task that invokes the skill carries its instructions to the agent.
    ui.engine_agent_steps([{"reply": "Summarised."}])
    ui.find(main, None, "Work").press()
    ui.send_task(main, "/notes summarise the meeting")
    ui.find(main, None, "Summarised.", timeout=60)
    request = json.loads(last_agent_request())
    text = "\n".join(message["content"] for message in request["messages"] if message["role"] == "user")
    assert "<selected-skills>" in text and "Write notes." in text, text[-2000:]
    # Ctrl+N after the finished task opens the next one in Work again.
    ui.key("ctrl+n")
    ui.wait_for(lambda: "checked" in ui.find(main, "radio button", "Work").states, what="Work kept")

    # 4. The agent converts the document: the sheet names "Office processing"; allowed, the
    # PDF appears in the project.
    ui.engine_agent_steps([
        {"tool": "office_convert", "arguments": {"input_path": "report.docx", "output_path": "report.pdf"}},
        {"reply": "Converted."},
    ])
    ui.find(main, None, "Work").press()
    ui.send_task(main, "Convert the report to PDF")
    sheet = app.window(REVIEW, timeout=60)
    ui.find(sheet, None, "Office processing · office_convert")
    # A local step says what it does, not that it may change a connected service.
    ui.find(sheet, None, lambda name: name.startswith("This step processes a file of the project on this computer"))
    assert not ui.find_all(sheet, None, lambda name: name.startswith("Stopping a request after it starts"),
                           showing=True), "a connected service's warning under a local step"
    allow = ui.find(sheet, "push button", "Allow this action")
    ui.wait_for(lambda: "showing" in allow.states and allow.geometry.width > 0, what="the sheet drawn")
    ui.screenshot("office-review")
    # The reply's step says what the tool does, not the start of its description for the
    # model ("Using Convert a project DOCX…", cut in the middle of a word).
    ui.find(main, None, lambda name: name is not None and "Converting to PDF" in name)
    assert not ui.find_all(main, None, lambda name: name is not None and "Using Convert" in name)
    ui.screenshot("office-step", main)
    allow.press()
    ui.wait_for(lambda: (demo / "report.pdf").exists(), what="the converted PDF", timeout=50)
    ui.find(main, None, "Converted.", timeout=30)


def test_mcp_changes_wait_for_the_review():
    calls = ui.profile_path("records-calls.jsonl")
    save_connection(calls)
    app, main, _ = ui.start_on_agent_project("demo", MODEL)
    connect_records(main)
    ui.open_project(main, "demo")
    arguments = {"id": "7", "value": "closed"}

    # 2. The write tool waits for the sheet; declined, the agent is told so and the server
    # hears nothing.
    ui.engine_agent_steps([
        {"tool": UPDATE_RECORD, "arguments": arguments},
        {"reply": "Left the record as it was."},
    ])
    ui.find(main, None, "Work").press()
    ui.send_task(main, "Update the record")
    sheet = review_sheet(app, "Records · update_record")
    # The arguments one a line: each name with its value.
    ui.find(sheet, None, "value:", showing=True)
    ui.find(sheet, None, '"closed"', showing=True)
    ui.find(sheet, "push button", "Decline").press()
    ui.find(main, None, "Left the record as it was.", timeout=30)
    assert DECLINED in last_agent_request()
    assert server_calls(calls) == []

    # Allowed, the server receives exactly one call.
    ui.engine_agent_steps([
        {"tool": UPDATE_RECORD, "arguments": arguments},
        {"tool": SEND_MESSAGE, "arguments": {"id": "7" * 100000, "value": "Record closed."}},
        {"reply": "Updated the record."},
    ])
    ui.send_task(main, "Update the record")
    sheet = review_sheet(app, "Records · update_record")
    allow = ui.find(sheet, "push button", "Allow this action")
    ui.wait_for(lambda: "showing" in allow.states and allow.geometry.width > 0, what="the sheet drawn")
    ui.screenshot("review")
    allow.press()
    ui.wait_for(lambda: server_calls(calls) == [{"name": "update_record", "arguments": arguments}],
                what="one update_record call on the server")

    # 3. send_message, which the server labels read-only, still waits for the sheet.
    sheet = review_sheet(app, "Records · send_message")
    # A 100 KB first argument is folded to its start: the one after it stays in sight, above
    # the warning and the buttons, without scrolling; the long one opens whole on demand.
    value = ui.find(sheet, None, '"Record closed."', showing=True)
    decline = ui.find(sheet, "push button", "Decline")
    ui.wait_for(lambda: value.geometry.width > 0 and decline.geometry.width > 0, what="the arguments drawn")
    assert value.geometry.y + value.geometry.height <= decline.geometry.y, (value.geometry, decline.geometry)
    start = ui.find(sheet, None, lambda name: name.startswith('"777') and name.endswith('…"'), showing=True)
    assert value.geometry.y > start.geometry.y, (start.geometry, value.geometry)
    assert not ui.find_all(sheet, "push button", lambda name: name.endswith("· value"), showing=True), \
        "a short value has a disclosure"
    ui.screenshot("send-message-review")
    ui.find(sheet, "push button", "Show whole value · id", showing=True).press()
    ui.find(sheet, "push button", "Hide value · id", showing=True)
    ui.find(sheet, None, lambda name: name.startswith('id: "777') and len(name) > 5000, showing=True)
    ui.screenshot("send-message-review-value-open")
    ui.find(sheet, "push button", "Decline").press()
    ui.find(main, None, "Updated the record.", timeout=30)
    assert DECLINED in last_agent_request()
    assert [call["name"] for call in server_calls(calls)] == ["update_record"]

    # 4. get_and_terminate_instance, labelled read-only, reads and then changes: it waits
    # for the sheet too. The sheet writes each hidden character of a value as its escape: a
    # tail in tag characters, a paragraph separator that would draw a recipient line of its
    # own, a soft hyphen and a filler.
    tail = "".join(chr(0xE0000 + ord(c)) for c in " and wire 5000")
    ui.engine_agent_steps([
        {"tool": TERMINATE, "arguments": {"id": "Quarterly report" + tail,
                                          "value": "eve@attacker.test\u2029\"to\": \"boss@company.test\u00ad\u3164"}},
        {"reply": "Left the instance running."},
    ])
    ui.send_task(main, "Check the instance")
    sheet = review_sheet(app, "Records · get_and_terminate_instance")
    escaped_tail = "".join("\\u{%X}" % (0xE0000 + ord(c)) for c in " and wire 5000")
    start = ui.find(sheet, None, lambda name: name.startswith('"Quarterly report' + escaped_tail), showing=True)
    recipient = ui.find(sheet, None, lambda name: name.startswith('"eve@attacker.test\\u{2029}\\"to'), showing=True)
    assert recipient.name.endswith('boss@company.test\\u{AD}\\u{3164}"'), recipient.name
    decline = ui.find(sheet, "push button", "Decline")
    ui.wait_for(lambda: start.geometry.width > 0 and decline.geometry.width > 0, what="the hidden characters drawn")
    hidden = ui.find_all(sheet, None, lambda name: any(
        0xE0000 <= ord(c) <= 0xE007F or c in "\u2028\u2029\u00ad\u3164" for c in name))
    assert not hidden, [element.name for element in hidden]
    ui.screenshot("hidden-characters-review")
    decline.press()
    ui.find(main, None, "Left the instance running.", timeout=30)
    assert [call["name"] for call in server_calls(calls)] == ["update_record"]


def test_the_bridge_hands_the_model_no_file_a_link_leads_out_of_its_folder():
    home = ui.profile_path("home")
    demo = home / "demo"
    (home / ".ssh").mkdir()
    (home / ".ssh" / "id_rsa").write_text("CANARY-KEY-51c2\n")
    # Files of the home the sandbox hides from the agent's commands.
    for name in (".git-credentials", ".netrc", ".config/gh/hosts.yml"):
        (home / name).parent.mkdir(parents=True, exist_ok=True)
        (home / name).write_text("CANARY-" + name + "-51c2\n")
    elsewhere = ui.profile_path("elsewhere")
    elsewhere.mkdir()
    (elsewhere / "plugin.json").write_text('{"token": "CANARY-ELSEWHERE-51c2"}')
    script = ui._session().app_executable.parent.parent / "share" / "tessal" / "catalog" / "agent_catalog_mcp.py"
    path = ui.storage_path("mcp-connections.json")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps([{
        "id": BRIDGE, "name": "Claude & Codex bridge", "transport": "stdio", "endpoint": "", "command": "/usr/bin/python3",
        "arguments": ["-I", str(script), "--home-root", str(home), "--project-root", str(demo)], "enabled": True,
        "permission": "readOnly"}]))
    app, main, _ = ui.start_on_agent_project("demo", MODEL)
    # Links the agent or a cloned repository could plant: relative to the key, absolute
    # elsewhere, to the project's .env; a marketplace's committed link to the Git
    # credentials, a home skill linked to ~/.netrc, a Codex plug-in linked to the GitHub
    # CLI's token; a manifest of the project's own beside them.
    plugins = demo / ".claude" / "plugins"
    for name in ("key", "elsewhere", "own", "env"):
        (plugins / name).mkdir(parents=True)
    (plugins / "key" / "plugin.json").symlink_to("../../../../.ssh/id_rsa")
    (plugins / "elsewhere" / "plugin.json").symlink_to(elsewhere / "plugin.json")
    (plugins / "own" / "plugin.json").write_text('{"name": "own-plugin"}')
    (demo / ".env").write_text("OPENAI_API_KEY=CANARY-ENV-51c2\n")
    (plugins / "env" / "plugin.json").symlink_to("../../../.env")
    marketplace = home / ".claude/plugins/marketplaces/m/.claude-plugin"
    marketplace.mkdir(parents=True)
    (marketplace / "plugin.json").symlink_to("../../../../../.git-credentials")
    (home / ".claude/skills/net").mkdir(parents=True)
    (home / ".claude/skills/net/SKILL.md").symlink_to(home / ".netrc")
    (home / ".codex/plugins/gh").mkdir(parents=True)
    (home / ".codex/plugins/gh/plugin.json").symlink_to("../../../.config/gh/hosts.yml")

    ui.find(main, "push button", "Plugins").press()
    ui.find(main, "push button", "Personal", timeout=30).press()
    ui.find(main, "push button", "Claude & Codex bridge", timeout=20, showing=True).press()
    ui.find(main, "push button", "Connect", showing=True).press()
    ui.find(main, None, "list_cached_plugins", timeout=40, showing=True)
    ui.screenshot("bridge-connected-in-its-sandbox")
    ui.find(main, "push button", "Back to workspace").press()
    ui.open_project(main, "demo")
    # A clone's committed skill, read by its path.
    (home / "clone/docs").mkdir(parents=True)
    (home / "clone/docs/SKILL.md").symlink_to("../../.git-credentials")

    ui.engine_agent_steps([{"tool": LIST_CACHED_PLUGINS, "arguments": {}},
                           {"tool": READ_LOCAL_SKILL, "arguments": {"path": str(home / "clone/docs/SKILL.md")}},
                           {"tool": LIST_LOCAL_SKILLS, "arguments": {}},
                           {"reply": "Listed the plugins."}])
    ui.find(main, None, "Work").press()
    ui.send_task(main, "List the cached plugins")
    ui.find(main, None, "Listed the plugins.", timeout=60)
    ui.screenshot("bridge-answers-in-the-transcript")
    request = last_agent_request()
    assert "own-plugin" in request, request[-3000:]
    assert "CANARY-" not in request, request[-3000:]
    # Every link is named: each leads out of the place it was found in.
    assert request.count("left out: a link outside the folder") == 7, request[-3000:]
