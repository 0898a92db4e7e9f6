"""A folder is chosen as the project with Ctrl+Shift+O; a Work task makes the agent write
a file and check it, and the status line sums it up; a second task asks a question that
waits, and SIGTERM ends everything in order."""

import json
import time

import tessal_atspi as ui

MODEL = "devstral-small-2:24b"
EXIT_BUDGET_SECONDS = 3.5


def agent_requests():
    return [request for request in ui.engine_requests("/api/chat") if '"tools"' in request["body"]]


def test_a_work_task_runs_the_agent_on_the_chosen_project():
    app, main, demo = ui.start_on_agent_project("demo", MODEL)
    ui.find(main, None, "Work")

    # The folder chooser starts in HOME; "demo" is chosen and opened as the project.
    ui.open_project(main, "demo")
    ui.wait_for(lambda: len(list(demo.iterdir())) > 1, what="the project's starter files")
    ui.screenshot("project opened", main)

    # Work: the agent writes hello.txt, checks it with a command and answers.
    ui.engine_agent_steps([
        {"tool": "write_file", "arguments": {"path": "hello.txt", "content": "Hello!\n"}},
        {"tool": "run_command", "arguments": {"command": "cat hello.txt"}},
        {"reply": "Created hello.txt."},
    ])
    ui.find(main, None, "Work").press()
    ui.send_task(main, "Add a greeting file")
    ui.wait_for(lambda: ui.status_text(main) == "Finished · Changed files: 1 · last command passed",
                what="the run's summary in the status line", timeout=60)
    assert (demo / "hello.txt").read_text() == "Hello!\n"
    ui.find(main, None, "Created hello.txt.")
    ui.screenshot("agent finished", main)

    # A question that waits: the status line says so.
    ui.engine_agent_steps([
        {"tool": "request_user_input", "arguments": {"questions": [
            {"id": "tone", "question": "Which greeting tone?",
             "options": [{"label": "Formal", "description": "Good day"}, {"label": "Casual", "description": "Hi there"}]}]}},
        {"hold": True},
    ])
    ui.send_task(main, "Make the greeting friendlier")
    ui.wait_for(lambda: ui.status_text(main) == "Waiting for your answer", what="the waiting question", timeout=60)
    ui.screenshot("question waiting", main)
    before = len(agent_requests())

    returncode, seconds = app.terminate()
    assert returncode == 0, f"Tessal exited with {returncode} after SIGTERM"
    assert seconds <= EXIT_BUDGET_SECONDS, f"Tessal took {seconds:.2f} s to exit after SIGTERM"
    time.sleep(0.5)
    assert len(agent_requests()) == before, "the engine saw a request after the quit"
    history = json.loads(ui.storage_path("conversations.json").read_text())
    replies = [message for chat in history for message in chat["messages"] if message["role"] == "assistant"]
    states = [message.get("activity", {}).get("state") for message in replies]
    assert "stopped" in states, states
    ui.engine_release()
