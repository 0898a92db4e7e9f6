"""A returning user's start, in English, Turkish and Ukrainian: with saved chats and projects
in the sidebar but none chosen it opens in Chat, where "Hello" goes out, and Work without a
project says why nothing is sent, on the status line and in the field's description; on
the project of an earlier start it opens in Work with the composer's access menu and model
button as wide as after a way to Chat and back or a typed draft; with no model installed
the start and a new chat say to download one. A start whose project of an earlier start
was deleted opens in Chat, where "Hello" goes out, its banner says what became of the
folder, and Work says why nothing goes out; a start whose project became a file says so in
Turkish, and a message sent there belongs to no project; a start whose model chosen by hand
is gone says so, all in the interface language."""

import json
import shutil
import subprocess

import tessal_atspi as ui
from test_small_window import texts

CHAT_MODEL = "tiny:1b"
WORK_MODEL = "qwen3-coder:30b"
LANGUAGES = ("en", "tr", "uk")


def write_saved_chats():
    """Saved chats, the project Demo in the sidebar, and no project chosen."""
    tool = ui.session.engine.engine_executable.parent / "tessal_sidebar_fixture"
    subprocess.run([str(tool), str(ui.storage_path()), str(ui.profile_path("home") / "projects"), "chat-menus"],
                   check=True, capture_output=True)


def start_in(language):
    """The app started in `language`, its main window, and that language's texts."""
    ui.set_default("TessalLanguage", language)
    app = ui.start_app()
    return app, app.window("Tessal"), texts(language)


def test_saved_chats_and_no_project_open_where_hello_goes_out():
    write_saved_chats()
    ui.set_engine_models([f"{CHAT_MODEL}\t1B\tQ4_K_M"])
    ui.set_default("selectedLocalModel", CHAT_MODEL)
    for language in LANGUAGES:
        app, main, words = start_in(language)
        # The start opens in Chat, its field described by its placeholder.
        field = ui.find(main, None, words["workspaceChatInput"], timeout=20)
        assert "checked" in ui.find(main, None, words["workspaceModeChat"]).states
        ui.wait_for(lambda: field.description.startswith(words["workspacePlaceholderChat"] + "\n"),
                    what=lambda: f"the field described by its placeholder ({language}): {field.description!r}")
        ui.screenshot(f"saved chats start in chat {language}", main)

        # Work without a project: the placeholder, then with a draft the status line, the
        # field and the disabled send button say why nothing goes out.
        ui.find(main, None, words["workspaceModeWork"]).press()
        task = ui.find(main, None, words["workspaceTaskInput"])
        why = words["workspacePlaceholderNoProject"]
        ui.wait_for(lambda: task.description.startswith(why + "\n"),
                    what=lambda: f"the task field described by why ({language}): {task.description!r}")
        ui.wait_for(lambda: ui.status_text(main) == why,
                    what=lambda: f"the status line saying why ({language}): {ui.status_text(main)!r}")
        hello = f"Hello from {language}"
        task.focus()
        ui.type_text(hello)
        ui.wait_for(lambda: task.text == hello, what="the draft typed")
        ui.key("Return")
        assert ui.status_text(main) == why, ui.status_text(main)
        send = ui.find(main, "push button", words["queueRunTask"], showing=True)
        assert send.description == why, send.description
        assert task.text == hello, task.text
        assert not [r for r in ui.engine_requests("/api/chat") if hello in r["body"]], "a request went out"
        ui.screenshot(f"work without a project says why {language}", main)

        # Back in Chat the same draft goes out, and nothing is said against it.
        ui.find(main, None, words["workspaceModeChat"]).press()
        field = ui.find(main, None, words["workspaceChatInput"])
        ui.wait_for(lambda: ui.status_text(main) != why, what="the line no longer saying why")
        reply = f"Hello to you ({language})."
        ui.engine_reply(reply)
        ui.find(main, "push button", words["queueSendMessage"], showing=True).wait_enabled(timeout=30)
        field.focus()
        ui.key("Return")
        ui.find(main, None, reply, showing=True, timeout=30)
        # The engine logs a request once its answer is written, which may come after the window shows it.
        ui.wait_for(lambda: [r for r in ui.engine_requests("/api/chat") if hello in r["body"]],
                    what="the draft reaching the engine")
        ui.screenshot(f"hello answered {language}", main)
        returncode, _ = app.terminate()
        assert returncode == 0


def row_widths(main, words):
    """The widths of the access menu and the model button, once both have stopped changing."""
    access = ui.find(main, "push button", words["workspaceApproveForMe"], showing=True)
    model = ui.find(main, None, words["workspaceInferenceSettings"], showing=True)
    seen = []

    def settled():
        widths = (ui.geometry(access).width, ui.geometry(model).width)
        seen.append(widths)
        return len(seen) >= 3 and seen[-1] == seen[-2] == seen[-3]
    ui.wait_for(settled, what=lambda: f"the row to settle: {seen[-3:]}")
    return seen[-1]


def test_a_start_on_an_earlier_project_opens_in_work_with_the_row_laid_out_whole():
    app, main, _ = ui.start_on_agent_project("Notes", WORK_MODEL)
    ui.open_project(main, "Notes")
    # The project opened on the first start's unsent chat brings Work.
    task = ui.find(main, None, "Development task")
    ui.wait_for(lambda: task.description.startswith("Work with Tessal\n"), what="Work on the project")
    returncode, _ = app.terminate()
    assert returncode == 0
    # The approval mode a new user has, whose title is the longest.
    ui.set_default("projectCommandApprovalMode", "approveForMe")
    for language in LANGUAGES:
        app, main, words = start_in(language)
        task = ui.find(main, None, words["workspaceTaskInput"], timeout=20)
        ui.wait_for(lambda: task.description.startswith(words["workspacePlaceholderWork"] + "\n"),
                    what=lambda: f"Work on the project ({language}): {task.description!r}")
        at_start = row_widths(main, words)
        ui.screenshot(f"start in work {language}", main)
        # The same row after a way to Chat and back, and after a typed draft.
        ui.find(main, None, words["workspaceModeChat"]).press()
        ui.find(main, None, words["workspaceChatInput"])
        ui.find(main, None, words["workspaceModeWork"]).press()
        task = ui.find(main, None, words["workspaceTaskInput"])
        after_modes = row_widths(main, words)
        task.focus()
        ui.type_text("Look at the notes")
        ui.wait_for(lambda: task.text == "Look at the notes", what="the draft typed")
        after_draft = row_widths(main, words)
        ui.screenshot(f"work after chat and a draft {language}", main)
        assert at_start == after_modes == after_draft, (language, at_start, after_modes, after_draft)
        # With room beside them, neither is cut to its first letters (about 68 and 108 pixels).
        assert at_start[0] > 85 and at_start[1] > 150, (language, at_start)
        returncode, _ = app.terminate()
        assert returncode == 0


def test_with_no_model_installed_every_new_chat_says_to_download_one():
    # The engine answers and lists no model, and the model is chosen by hand: the status line
    # of the start and of a new chat after it says to download one, with Manage Models….
    write_saved_chats()
    ui.set_engine_models([])
    ui.set_default("automaticModelSelection", False)
    ui.set_default("selectedLocalModel", CHAT_MODEL)
    for language in LANGUAGES:
        app, main, words = start_in(language)
        sentence = words["statusDownloadToBegin"]
        ui.wait_for(lambda: ui.status_text(main) == sentence, timeout=30,
                    what=lambda: f"the line saying to download a model ({language}): {ui.status_text(main)!r}")
        ui.key("ctrl+n")
        field = ui.find(main, None, words["workspaceChatInput"])
        field.focus()
        ui.type_text("Hello")
        ui.wait_for(lambda: field.text == "Hello", what="the draft typed")
        ui.key("Return")
        assert ui.status_text(main) == sentence, ui.status_text(main)
        assert field.text == "Hello", field.text
        ui.find(main.find_all("status bar")[0], "push button", words["workspaceManageModels"])
        ui.screenshot(f"no model says to download one {language}", main)
        returncode, _ = app.terminate()
        assert returncode == 0


def parts(sentence):
    """The fixed words of a table's sentence, around its placeholders."""
    return [part for part in sentence.split("%@") if part.strip()]


def test_a_start_whose_project_was_deleted_opens_where_hello_goes_out():
    app, main, folder = ui.start_on_agent_project("Notes", WORK_MODEL)
    ui.open_project(main, "Notes")
    task = ui.find(main, None, "Development task")
    ui.wait_for(lambda: task.description.startswith("Work with Tessal\n"), what="Work on the project")
    returncode, _ = app.terminate()
    assert returncode == 0
    # The project of that start is gone from the disk before the next one.
    shutil.rmtree(folder)
    for language in LANGUAGES:
        app, main, words = start_in(language)
        # The banner says what became of the folder, in the interface language.
        missing = parts(words["workspaceFolderMissing"])
        banner = ui.find(main, None, lambda name: name.startswith(parts(words["statusWorkspaceOpenFailure"])[0])
                         and all(part in name for part in missing), timeout=30)
        assert "Could not inspect" not in banner.name and "No such file" not in banner.name, banner.name
        # The unsent chat waits in Chat, where a first message goes out.
        field = ui.find(main, None, words["workspaceChatInput"], timeout=20)
        assert "checked" in ui.find(main, None, words["workspaceModeChat"]).states
        ui.wait_for(lambda: field.description.startswith(words["workspacePlaceholderChat"] + "\n"),
                    what=lambda: f"Chat's placeholder ({language}): {field.description!r}")
        ui.screenshot(f"deleted project start in chat {language}", main)
        hello = f"Hello after the deletion ({language})"
        reply = f"Hello back ({language})."
        ui.engine_reply(reply)
        field.focus()
        ui.type_text(hello)
        ui.wait_for(lambda: field.text == hello, what="the draft typed")
        ui.find(main, "push button", words["queueSendMessage"], showing=True).wait_enabled(timeout=30)
        ui.key("Return")
        ui.find(main, None, reply, showing=True, timeout=30)
        ui.wait_for(lambda: [r for r in ui.engine_requests("/api/chat") if hello in r["body"]],
                    what="the message reaching the engine")

        # Work on the deleted project says why nothing goes out and what to do: the send
        # button at once, the line, over the new chat's status, once Return was refused.
        ui.key("ctrl+n")
        ui.find(main, None, words["workspaceModeWork"]).press()
        task = ui.find(main, None, words["workspaceTaskInput"])
        why = words["statusProjectUnavailable"]
        ui.wait_for(lambda: task.description.startswith(words["workspacePlaceholderNoProject"] + "\n" + why + "\n"),
                    what=lambda: f"Work's placeholder and why ({language}): {task.description!r}")
        task.focus()
        ui.type_text("Hello")
        ui.wait_for(lambda: task.text == "Hello", what="the draft typed")
        send = ui.find(main, "push button", words["queueRunTask"], showing=True)
        assert send.description == why, send.description
        ui.key("Return")
        ui.wait_for(lambda: ui.status_text(main) == why,
                    what=lambda: f"the line saying why ({language}): {ui.status_text(main)!r}")
        assert task.text == "Hello", task.text
        ui.screenshot(f"work on a deleted project says why {language}", main)
        returncode, _ = app.terminate()
        assert returncode == 0


def test_a_start_whose_project_became_a_file_says_so_in_turkish():
    app, main, folder = ui.start_on_agent_project("Notes", WORK_MODEL)
    ui.open_project(main, "Notes")
    task = ui.find(main, None, "Development task")
    ui.wait_for(lambda: task.description.startswith("Work with Tessal\n"), what="Work on the project")
    returncode, _ = app.terminate()
    assert returncode == 0
    # A file of the same name takes the project folder's place before the next start.
    shutil.rmtree(folder)
    folder.write_text("Not a folder.\n")
    app, main, words = start_in("tr")
    # The banner names the folder and says why and what to do, all of it in Turkish.
    opening = parts(words["statusWorkspaceOpenFailure"])[0]
    why = parts(words["workspaceFolderNotAFolder"])
    banner = ui.find(main, None, lambda name: name.startswith(opening) and all(part in name for part in why),
                     timeout=30)
    assert folder.name in banner.name, banner.name
    for english in ("Choose a project folder", "symbolic link", "Could not", "is a file"):
        assert english not in banner.name, banner.name
    ui.screenshot("project become a file says so tr", main)

    # A message sent in Chat there belongs to no project.
    field = ui.find(main, None, words["workspaceChatInput"], timeout=20)
    hello = "Merhaba, dosya olan projeden"
    reply = "Merhaba size de."
    ui.engine_reply(reply)
    field.focus()
    ui.type_text(hello)
    ui.wait_for(lambda: field.text == hello, what="the draft typed")
    ui.find(main, "push button", words["queueSendMessage"], showing=True).wait_enabled(timeout=30)
    ui.key("Return")
    ui.find(main, None, reply, showing=True, timeout=30)

    def saved_chat():
        history = ui.storage_path("conversations.json")
        chats = json.loads(history.read_text()) if history.exists() else []
        return next((chat for chat in chats
                     if any(message.get("content") == hello for message in chat.get("messages", []))), None)

    chat = ui.wait_for(saved_chat, what="the chat saved")
    assert "workspacePath" not in chat and "projectPath" not in chat, chat
    returncode, _ = app.terminate()
    assert returncode == 0


def test_a_start_whose_chosen_model_is_gone_says_so():
    # The model chosen by hand was removed from the engine, which lists another one.
    gone = "qwen2.5:7b"
    ui.set_engine_models([f"{CHAT_MODEL}\t1B\tQ4_K_M"])
    ui.set_default("automaticModelSelection", False)
    ui.set_default("selectedLocalModel", gone)
    for language in LANGUAGES:
        app, main, words = start_in(language)
        why = words["statusChosenModelMissing"].replace("%@", gone)
        field = ui.find(main, None, words["workspaceChatInput"], timeout=20)
        ui.wait_for(lambda: ui.status_text(main) == why, timeout=30,
                    what=lambda: f"the line saying the model is gone ({language}): {ui.status_text(main)!r}")
        field.focus()
        ui.type_text("Hello")
        ui.wait_for(lambda: field.text == "Hello", what="the draft typed")
        ui.key("Return")
        send = ui.find(main, "push button", words["queueSendMessage"], showing=True)
        assert send.description == why, send.description
        assert ui.status_text(main) == why, ui.status_text(main)
        assert field.text == "Hello", field.text
        assert not [r for r in ui.engine_requests("/api/chat") if "Hello" in r["body"]], "a request went out"
        ui.find(main.find_all("status bar")[0], "push button", words["workspaceManageModels"])
        ui.screenshot(f"chosen model gone says so {language}", main)
        returncode, _ = app.terminate()
        assert returncode == 0
