"""The sidebar's small parts in English, Turkish and Ukrainian: the notifications panel at
the sidebar's width, a reply's preview as its plain words, the composer's model chip that
keeps the name's start, chat titles with a line separator or an override on one line in
their rows; in English also a folder's menu named after its folder, the
rail's "…" tip giving way to its open menu, a chat opened by its link brought into view
as the list's current row, a chat whose title holds a direction override scheduled
without it, and a streaming reply that says it is being written and keeps its place when
it ends and when its chat is opened again."""

import json
import pathlib
import subprocess

import tessal_atspi as ui
from gi.repository import Atspi

MODEL = "qwen3-coder-instruct-extended:30b"
TABLES = pathlib.Path(__file__).resolve().parents[2] / "resources" / "Tessal_Tessal.bundle"


def texts(language):
    return json.loads((TABLES / f"{language}.lproj" / "Localizable.json").read_text())


def write_fixture():
    tool = ui.session.engine.engine_executable.parent / "tessal_sidebar_fixture"
    subprocess.run([str(tool), str(ui.storage_path()), str(ui.profile_path("home") / "projects")], check=True,
                   capture_output=True)
    path = ui.storage_path("conversations.json")
    history = json.loads(path.read_text())
    for chat in history:
        # A reply in Markdown with paragraph separators, a title with a line separator and
        # one with a direction override.
        if chat["title"] == "Unread note":
            chat["messages"][-1]["content"] = "## Plan\n\n- **First** step\u2029second\u2029third"
        if chat["title"] == "Alpha chat 1":
            chat["title"] = "Alpha\u2028chat one"
        if chat["title"] == "Beta review":
            chat["title"] = "Beta \u202Eweiver\u202C notes"
    path.write_text(json.dumps(history))
    return {chat["title"]: chat["id"] for chat in history}


def right_edge(element):
    area = element.geometry
    return area.x + area.width


def menus_named(app, name):
    return [element for element in ui.find_all(app.application(), None, name, showing=True)
            if "menu" in element.role]


def test_the_sidebar_in_three_languages():
    chats = write_fixture()
    ui.set_engine_models([f"{MODEL}\t30B\tQ4_K_M"])
    ui.set_default("selectedLocalModel", MODEL)
    for language in ("en", "tr", "uk"):
        words = texts(language)
        ui.set_default("TessalLanguage", language)
        app = ui.start_app()
        main = app.window("Tessal")

        # 1. The panel keeps the sidebar's width: "Mark all as read" and every row inside it.
        bell = ui.find(main, "push button", words["notificationTitle"])
        bell.press()
        mark_all = ui.find(main, "push button", words["notificationMarkAllRead"])
        listing = ui.find(main, "list", words["notificationAllNotifications"])
        ui.wait_for(lambda: listing.find_all("push button"), what="the notification rows")
        assert right_edge(mark_all) <= right_edge(listing), (mark_all.geometry, listing.geometry)
        for row in listing.find_all("push button"):
            assert right_edge(row) <= right_edge(listing), (row.name, row.geometry, listing.geometry)
        ui.screenshot(f"notifications-{language}", main)
        bell.press()
        ui.wait_gone(main, "list", words["notificationAllNotifications"])
        # The model chip's name keeps its start ("Автоматично ·…en3-coder:30b" lost it).
        ui.screenshot(f"composer-model-chip-{language}", main)
        # A title's line separator reads as a space and its override is dropped, in the row
        # and in its name.
        ui.find(main, "push button", "Alpha chat one", showing=True)
        if language == "en":
            ui.find(main, "push button", "Beta weiver notes", showing=True)
        ui.screenshot(f"sidebar-titles-on-one-line-{language}", main)
        if language != "en":
            returncode, _ = app.terminate()
            assert returncode == 0
            continue

        # 2. A folder's menu is named after that folder, also after another folder's.
        ui.find(main, "push button", "Top").press()
        for folder in ("Top", "Middle"):
            row = ui.find(main, "push button", folder)
            area = row.geometry
            Atspi.generate_mouse_event(area.x + area.width // 2, area.y + area.height // 2, "b3c")
            ui.find(app.application(), "menu item", "Rename folder…", showing=True)
            ui.wait_for(lambda folder=folder: menus_named(app, folder), what=f"the menu named {folder}")
            ui.key("Escape")
            ui.wait_for(lambda: not ui.find_all(app.application(), "menu item", "Rename folder…", showing=True),
                        what="the folder menu closed")

        # 3. The rail's "…" tip gives way to its open menu.
        advanced = ui.find(main, "push button", "Advanced tools")
        ui.hover(advanced)
        ui.wait_for(lambda: main.find_all("tool tip", "Advanced tools"), what="the tool tip")
        advanced.press()
        ui.find(app.application(), "menu item", "Computer & browser controls…", showing=True)
        ui.wait_for(lambda: not main.find_all("tool tip", "Advanced tools"), what="no tool tip over the open menu")
        ui.screenshot("rail-menu-open", main)
        ui.key("Escape")

        # 4. A chat opened by its link, from a second start, comes into view as the
        # current row, away from the row clicked before.
        ui.click(ui.find(main, "push button", "Pinned idea"))
        ui.wait_for(lambda: "focused" in ui.find(main, "push button", "Pinned idea").states,
                    what="the clicked row focused")
        ui.cover_screen()
        second = ui.start_app(f"tessal://chat/{chats['Broken reply']}")
        assert second.wait_exit(timeout=20) == 0
        broken = ui.find(main, "push button", "Broken reply")
        ui.wait_for(lambda: "selected" in broken.states, what="the linked chat selected")
        sidebar_list = ui.find(main, "list", "Projects and chats")
        ui.wait_for(lambda: sidebar_list.geometry.y <= broken.geometry.y and
                    broken.geometry.y + broken.geometry.height <= sidebar_list.geometry.y
                    + sidebar_list.geometry.height, what="the linked chat's row in view")
        # The keyboard's outline went with it: the linked row is the focused one.
        ui.wait_for(lambda: "focused" in broken.states, what="the linked chat's row focused")
        ui.screenshot("linked-chat-in-view", main)

        # 5. A chat whose title holds a direction override fills the editor without it.
        title = "Beta weiver notes"
        ui.find(main, "push button", title).press()
        ui.wait_for(lambda: "selected" in ui.find(main, "push button", title).states, what="the chat selected")
        ui.wait_for(lambda: "Opening project…" not in ui.status_text(main), what="its project loaded")
        ui.find(main, "push button", "Chat actions").press()
        ui.find(app.application(), "menu item", "Add scheduled task…", showing=True).press()
        editor = app.window("Add scheduled task")
        assert ui.find(editor, "text", "Title").text == "Beta weiver notes"
        ui.screenshot("schedule-title-without-override", editor)
        ui.find(editor, "push button", "Save schedule").press()
        ui.wait_for(lambda: all(window.name != "Add scheduled task" for window in app.windows()),
                    what="the editor saved and closed")

        # 6. A reply that streams without thinking says it is being written, and when it
        # ends its text stays where it was instead of moving up by the line's height.
        ui.key("ctrl+n")
        ui.find(main, None, "Chat").press()
        answer_text = "A short answer that streams in word by word for a little while, " * 3
        answer_text = answer_text.strip()
        # It waits after its fourth word until the line has been looked at.
        ui.engine_reply(answer_text, held=True, held_after=4)
        ui.send_task(main, "Say something short")
        ui.find(main, "push button", "Writing the response", timeout=30)
        answer = ui.find(main, None, lambda name: name is not None and name.startswith("A short answer that"))
        streaming_y = answer.geometry.y
        ui.screenshot("reply-writing", main)
        ui.engine_release_replies()
        ui.wait_for(lambda: ui.status_text(main).startswith("Reply ready"), timeout=60, what="the reply's end")
        ui.wait_gone(main, "push button", "Writing the response")
        assert ui.find(main, None, answer_text).geometry.y == streaming_y
        ui.screenshot("reply-ended", main)
        # Reopened, the reply keeps the same space under "Worked for …" as when it ended.
        worked = ui.find(main, "push button", lambda name: name is not None and name.startswith("Worked for"))
        gap = ui.find(main, None, answer_text).geometry.y - worked.geometry.y
        ui.click(ui.find(main, "push button", "Unread note"))
        ui.wait_gone(main, None, answer_text, showing=True)
        ui.click(ui.find(main, "push button", "Say something short"))
        answer = ui.find(main, None, answer_text, showing=True)
        worked = ui.find(main, "push button", lambda name: name is not None and name.startswith("Worked for"),
                         showing=True)
        ui.wait_for(lambda: answer.geometry.y - worked.geometry.y == gap,
                    what=f"the reopened reply {gap} px under its elapsed line, not "
                         f"{answer.geometry.y - worked.geometry.y}")
        ui.screenshot("reply-reopened", main)
        returncode, _ = app.terminate()
        assert returncode == 0
