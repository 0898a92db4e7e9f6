"""The chat menus in a real window: pinning and moving a chat into a folder, renaming it,
copying its link and opening links from a second start, archiving and restoring it from
the archived chats, the project's card and editor, the editor launched for the project,
a chat made a scheduled task, and deleting a chat after the question."""

import json
import subprocess
import time

import tessal_atspi as ui

from gi.repository import Atspi

MODEL = "tiny:1b"


def write_fixture():
    tool = ui.session.engine.engine_executable.parent / "tessal_sidebar_fixture"
    projects = ui.profile_path("home") / "projects"
    output = subprocess.run([str(tool), str(ui.storage_path()), str(projects), "chat-menus"], check=True,
                            capture_output=True, text=True).stdout.split()
    return output[0]


def install_fake_editor():
    """A desktop entry for folders in the Development category whose program records its
    arguments, one per line."""
    record = ui.profile_path("home") / "editor-arguments"
    script = ui.profile_path("home") / "fake-editor"
    script.write_text(f"#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '{record}'; done\n")
    script.chmod(0o755)
    applications = ui.session.data_home / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    (applications / "fake-editor.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Fake Editor\n"
        f"Exec={script} %U\nMimeType=inode/directory;\nCategories=Development;\n")
    return record


def right_click(element):
    area = element.geometry
    Atspi.generate_mouse_event(area.x + area.width // 2, area.y + area.height // 2, "b3c")
    time.sleep(0.1)


def window_functions(title):
    """The Motif functions the window titled `title` allows its window manager (close,
    minimise, maximise...), read with xprop; None when it sets none."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, check=True).stdout
    for line in tree.splitlines():
        if f'"{title}"' not in line:
            continue
        hints = subprocess.run(["xprop", "-id", line.split()[0], "_MOTIF_WM_HINTS"], capture_output=True,
                               text=True).stdout
        if "=" in hints:
            flags, functions = [int(value, 0) for value in hints.split("=", 1)[1].split(",")][:2]
            return functions if flags & 1 else None
    return None


MWM_FUNC_MINIMIZE = 8
MWM_FUNC_MAXIMIZE = 16


def menu_item(app, name):
    return ui.find(app.application(), "menu item", name, showing=True)


def saved_titles():
    return [chat["title"] for chat in json.loads(ui.storage_path("conversations.json").read_text())]


def test_chat_menus_organise_export_and_open_chats():
    demo = write_fixture()
    install_fake_editor()
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    main = app.window("Tessal")

    # 1. Pin Alpha, then move it into Work / Clients, which opens.
    right_click(ui.find(main, "push button", "Alpha"))
    menu_item(app, "Pin").press()
    ui.find(main, None, "Pinned")
    right_click(ui.find(main, "push button", "Alpha"))
    menu_item(app, "Section").press()
    menu_item(app, "Work / Clients")
    ui.screenshot("chat-menu", main)
    menu_item(app, "Work / Clients").press()
    ui.find(main, "push button", "Clients")
    menu_item_gone = lambda: not ui.find_all(app.application(), "menu item", "Work / Clients", showing=True)
    ui.wait_for(menu_item_gone, what="the menu closed")

    # 2. Rename: 121 characters are refused, "Beta" is saved.
    right_click(ui.find(main, "push button", "Alpha"))
    menu_item(app, "Rename").press()
    sheet = app.window("Rename chat")
    field = ui.find(sheet, "text", "Name")
    assert field.text == "Alpha", field.text
    # The keys go to the sheet only once its field has the focus, and Return only once they
    # are all in it.
    ui.wait_for(lambda: "focused" in field.states, what="the name focused")
    ui.key("ctrl+a")
    ui.type_text("x" * 121)
    ui.wait_for(lambda: field.text == "x" * 121, what="the long name typed")
    ui.key("Return")
    refusal = "Use a chat name between 1 and 120 characters without line breaks."
    ui.find(sheet, None, refusal)
    # A sheet offers neither minimise nor maximise.
    functions = window_functions("Rename chat")
    assert functions is not None and not functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), functions
    # Cancelled, the refusal goes with the sheet: the main window's banner does not keep it.
    ui.key("Escape")
    ui.wait_for(lambda: "Rename chat" not in [window.name for window in app.windows()], what="the sheet closed")
    assert not main.find_all(None, refusal), "the cancelled sheet's refusal stayed in the main window"
    right_click(ui.find(main, "push button", "Alpha"))
    menu_item(app, "Rename").press()
    sheet = app.window("Rename chat")
    field = ui.find(sheet, "text", "Name")
    ui.wait_for(lambda: "focused" in field.states, what="the name focused")
    ui.key("ctrl+a")
    ui.type_text("Beta")
    # Typed keys reach the field through the X server; Save goes over the bus at once.
    ui.wait_for(lambda: field.text == "Beta", what=f"the new name typed, not {field.text!r}")
    ui.screenshot("rename", sheet)
    ui.find(sheet, "push button", "Save").press()
    ui.find(main, "push button", "Beta")
    # The rename is written on a worker: the row shows it before the file holds it.
    ui.wait_for(lambda: "Beta" in saved_titles(), what="the new name saved")
    beta = next(chat for chat in json.loads(ui.storage_path("conversations.json").read_text())
                if chat["title"] == "Beta")
    link = "tessal://chat/" + beta["id"].lower()

    # Save as Markdown over a planted link: the dialog opens in Documents with the chat's
    # name, asks before replacing it, and replaces the link itself, never its target.
    documents = ui.profile_path("home") / "Documents"
    documents.mkdir(exist_ok=True)
    outside = ui.profile_path("home") / "diary.txt"
    outside.write_text("private\n")
    (documents / "Beta.md").symlink_to(outside)
    (documents / "Notes").mkdir(exist_ok=True)
    right_click(ui.find(main, "push button", "Beta"))
    menu_item(app, "Save as Markdown…").press()
    # It opens on the name, "Beta" selected without ".md", in the application's colours.
    name = ui.find(main, "text", "File name", showing=True)
    ui.wait_for(lambda: "focused" in name.states and name.text == "Beta.md", what="the name focused")
    ui.screenshot("save-dialog", main)
    # The name survives the typed path, a folder opened and the way back up.
    ui.key("ctrl+l")
    path = ui.find(main, "text", "Folder path", showing=True)
    ui.wait_for(lambda: "focused" in path.states, what="the typed path")
    ui.key("ctrl+a")
    ui.type_text(str(documents / "Notes"))
    ui.key("Return")
    ui.find(main, "push button", "Notes", showing=True)
    assert name.text == "Beta.md", name.text
    # Straight after the folder changed, Ctrl+L's path stays open while the folder is listed,
    # and Escape puts only the path away: the dialog stays.
    ui.key("ctrl+l")
    path = ui.find(main, "text", "Folder path", showing=True)
    ui.wait_for(lambda: "focused" in path.states, what="the typed path once more")
    ui.key("Escape")
    ui.wait_gone(main, "text", "Folder path", showing=True)
    name = ui.find(main, "text", "File name", showing=True)
    assert name.text == "Beta.md", name.text
    ui.find(main, "push button", "Parent folder", showing=True).press()
    ui.wait_gone(main, "push button", "Notes", showing=True)
    ui.wait_for(lambda: name.text == "Beta.md", what=f"the name kept, not {name.text!r}")
    assert "enabled" in ui.find(main, "push button", "Save", showing=True).states
    ui.screenshot("save-dialog-back-up", main)
    # Return in the name saves; the taken name is asked about in a question named by itself.
    name.focus()
    ui.key("Return")
    ui.find(main, "dialog", "Replace “Beta.md”?")
    ui.screenshot("replace-question", main)
    ui.find(main, "push button", "Replace").press()
    ui.wait_for(lambda: not (documents / "Beta.md").is_symlink(), what="the link replaced by the export")
    assert (documents / "Beta.md").read_text().startswith("# Beta"), (documents / "Beta.md").read_text()
    assert outside.read_text() == "private\n", "the link's target was written"
    # A whole path typed into the name is where the file goes, not the folder shown; one
    # whose folder is missing says so.
    exports = ui.profile_path("home") / "Exports"
    exports.mkdir()
    before = (documents / "Beta.md").read_text()
    for typed in (exports / "Beta typed.md", exports / "missing" / "Beta.md"):
        right_click(ui.find(main, "push button", "Beta"))
        menu_item(app, "Save as Markdown…").press()
        name = ui.find(main, "text", "File name", showing=True)
        ui.wait_for(lambda: "focused" in name.states and name.text == "Beta.md", what="the name focused")
        ui.key("ctrl+a")
        ui.type_text(str(typed))
        ui.wait_for(lambda: name.text == str(typed), what="the typed path")
        ui.key("Return")
        ui.wait_gone(main, "text", "File name", showing=True)
    ui.wait_for(lambda: (exports / "Beta typed.md").exists(), what="the export where the path says")
    assert (exports / "Beta typed.md").read_text().startswith("# Beta")
    assert not (documents / "Beta typed.md").exists(), "saved in the folder shown"
    ui.find(main, None, "The folder to save in does not exist. Choose another folder.", timeout=20)
    assert (documents / "Beta.md").read_text() == before, "the file in the folder shown was written"
    ui.screenshot("save-typed-path", main)
    # A save into Notes; the next save opens there, where the user saved last.
    for save in range(2):
        right_click(ui.find(main, "push button", "Beta"))
        menu_item(app, "Save as Markdown…").press()
        name = ui.find(main, "text", "File name", showing=True)
        ui.wait_for(lambda: "focused" in name.states, what="the name focused")
        ui.key("ctrl+l")
        path = ui.find(main, "text", "Folder path", showing=True)
        ui.wait_for(lambda: "focused" in path.states, what="the typed path")
        if save == 0:
            ui.key("ctrl+a")
            ui.type_text(str(documents / "Notes"))
            ui.key("Return")
            ui.find(main, "push button", "Notes", showing=True)
            name.focus()
            ui.key("Return")
            ui.wait_for(lambda: (documents / "Notes" / "Beta.md").exists(), what="the export in Notes")
        else:
            ui.wait_for(lambda: path.text == str(documents / "Notes"), what=f"the dialog in Notes, not {path.text!r}")
            ui.screenshot("second-save-in-last-folder", main)
            ui.key("Escape")
            ui.key("Escape")
            ui.wait_gone(main, "text", "File name", showing=True)

    # A folder's name typed as the name opens that folder and saves nothing there; the
    # name comes back, and Return then saves in that folder. The dialog opens in Notes.
    (documents / "Notes" / "Drafts").mkdir()
    right_click(ui.find(main, "push button", "Beta"))
    menu_item(app, "Save as Markdown…").press()
    name = ui.find(main, "text", "File name", showing=True)
    ui.wait_for(lambda: "focused" in name.states and name.text == "Beta.md", what="the name focused")
    ui.key("ctrl+a")
    ui.type_text("Drafts")
    ui.wait_for(lambda: name.text == "Drafts", what="the folder's name typed")
    ui.key("Return")
    ui.find(main, "push button", "Drafts", showing=True)
    ui.wait_for(lambda: name.text == "Beta.md", what=f"the name back, not {name.text!r}")
    assert list((documents / "Notes" / "Drafts").iterdir()) == [], "saved into the folder typed"
    assert not (documents / "Notes" / "Drafts.md").exists() and not (documents / "Notes" / "Drafts").is_file()
    ui.screenshot("save-folder-typed-opens-it", main)
    ui.wait_for(lambda: "focused" in name.states, what="the name focused again")
    ui.key("Return")
    ui.wait_for(lambda: (documents / "Notes" / "Drafts" / "Beta.md").exists(), what="the export in Drafts")
    # A link to a folder typed as the name and saved with the Save button opens the folder
    # it leads to, as its row is listed, and is never offered for replacement: nothing is
    # written there, and the path shows where the dialog now is.
    keys = ui.profile_path("home") / ".ssh"
    keys.mkdir(exist_ok=True)
    (documents / "Notes" / "Drafts" / "keys2.md").symlink_to(keys)
    right_click(ui.find(main, "push button", "Beta"))
    menu_item(app, "Save as Markdown…").press()
    name = ui.find(main, "text", "File name", showing=True)
    ui.wait_for(lambda: "focused" in name.states, what="the name focused")
    ui.key("ctrl+a")
    ui.type_text("keys2.md")
    ui.wait_for(lambda: name.text == "keys2.md", what="the link's name typed")
    save_button = ui.find(main, "push button", "Save", showing=True)
    ui.wait_for(lambda: "enabled" in save_button.states, what="Save on")
    ui.click(save_button)
    ui.find(main, "push button", ".ssh", showing=True)
    ui.wait_for(lambda: name.text == "Beta.md", what=f"the name back, not {name.text!r}")
    assert not main.find_all("dialog", "Replace “keys2.md”?"), "a folder offered for replacement"
    ui.screenshot("save-button-over-a-link", main)
    ui.key("Escape")
    ui.wait_gone(main, "text", "File name", showing=True)
    assert list(keys.iterdir()) == [], "written through the link"
    assert (documents / "Notes" / "Drafts" / "keys2.md").is_symlink()
    # A name that ends in "/" names a folder: where there is none the dialog says so under
    # the name and writes nothing, under the name or without its "/".
    right_click(ui.find(main, "push button", "Beta"))
    menu_item(app, "Save as Markdown…").press()
    name = ui.find(main, "text", "File name", showing=True)
    ui.wait_for(lambda: "focused" in name.states, what="the name focused")
    ui.key("ctrl+a")
    ui.type_text("Drafts 2027/")
    ui.wait_for(lambda: name.text == "Drafts 2027/", what="the folder's name typed")
    ui.key("Return")
    ui.find(main, None, "No folder has this name. To save a file of this name, leave out the “/” at its end.",
            showing=True)
    ui.screenshot("save-missing-folder-typed", main)
    ui.key("Escape")
    ui.wait_gone(main, "text", "File name", showing=True)
    assert not (documents / "Notes" / "Drafts" / "Drafts 2027").exists(), "saved as a file without its /"
    # An open dialog follows a live switch of the language made in the settings window:
    # its title and its Save button read Turkish, and the button never reads "Open".
    # The dialog keeps the main window's keys, so Settings opens first; a click on the main
    # window's free edge brings it back in front.
    settings = ui.open_settings(app)
    area = main.geometry
    Atspi.generate_mouse_event(area.x + area.width - 40, area.y + area.height // 2, "b1c")
    right_click(ui.find(main, "push button", "Beta"))
    menu_item(app, "Save as Markdown…").press()
    name = ui.find(main, "text", "File name", showing=True)
    ui.wait_for(lambda: "focused" in name.states, what="the name focused")
    ui.find(settings, "push button", "General").press()
    ui.find(settings, "combo box", "Language", showing=True).press()
    ui.find(settings, None, "Türkçe", showing=True).press()
    ui.find(main, None, "Markdown olarak kaydet…", showing=True, timeout=20)
    ui.find(main, "push button", "Kaydet", showing=True)
    assert not (main.find_all("push button", "Aç", showing=True) + main.find_all("push button", "Open", showing=True))
    # The failed save's line under the composer reads Turkish too, as a fresh failure would.
    ui.find(main, None, "Kaydedilecek klasör yok. Başka bir klasör seçin.", showing=True)
    ui.screenshot("save-dialog-turkish", main)
    ui.find(settings, "combo box", "Dil", showing=True).press()
    ui.find(settings, None, "English", showing=True).press()
    ui.find(main, None, "Save as Markdown…", showing=True, timeout=20)
    ui.find(main, "push button", "Save", showing=True)
    ui.find(main, None, "The folder to save in does not exist. Choose another folder.", showing=True)
    ui.screenshot("save-dialog-english-again", main)
    ui.click(name)
    ui.key("Escape")
    ui.wait_gone(main, "text", "File name", showing=True)

    # 3. Copy the link into the composer; open it from a second start; a broken link.
    ui.find(main, "push button", "Beta").press()
    ui.wait_for(lambda: "Opening project…" not in ui.status_text(main), what="Beta's project loaded")
    right_click(ui.find(main, "push button", "Beta"))
    menu_item(app, "Copy").press()
    menu_item(app, "Copy deeplink").press()
    composer = ui.find(main, None, ui.COMPOSER_FIELD)
    composer.focus()
    ui.key("ctrl+v")
    ui.wait_for(lambda: composer.text == link, what="the pasted link")
    ui.key("ctrl+a")
    ui.key("BackSpace")
    ui.find(main, "push button", "Gamma").press()
    ui.wait_for(lambda: "selected" in ui.find(main, "push button", "Gamma").states, what="Gamma selected")
    ui.cover_screen()
    second = ui.start_app(link)
    assert second.wait_exit() == 0
    ui.wait_for(lambda: "selected" in ui.find(main, "push button", "Beta").states, what="Beta opened by its link")
    ui.wait_for(lambda: ui.active_window().pid == app.pid, what="the first window raised")
    third = ui.start_app("tessal://chat/not-a-uuid")
    assert third.wait_exit() == 0
    ui.find(main, None, "This chat link is invalid or the chat is unavailable.")
    ui.screenshot("deeplink", main)

    # 4. Archive Beta; restore Old notes (the sheet stays and its list follows), then
    # restore and open Beta from the archived chats.
    right_click(ui.find(main, "push button", "Beta"))
    menu_item(app, "Archive").press()
    ui.wait_gone(main, "push button", "Beta")
    ui.find(main, "push button", "Tessal").press()
    menu_item(app, "Archived chats").press()
    archived = app.window("Archived chats")
    # A title with a direction override and a line separator reads on one line, without
    # the controls, in its card and both its buttons' names.
    ui.find(archived, None, "Oldevil ship log")
    ui.find(archived, "push button", "Restore Oldevil ship log")
    ui.find(archived, "push button", "Restore and open Oldevil ship log")
    ui.screenshot("archived-one-line", archived)
    ui.find(archived, "push button", "Restore Old notes").press()
    ui.wait_gone(archived, "push button", "Restore Old notes")
    ui.find(main, "push button", "Old notes")
    ui.find(archived, "push button", "Restore Beta")
    ui.find(archived, "text", "Search archived chats").focus()
    ui.type_text("bet")
    ui.wait_gone(archived, None, "Old notes")
    ui.screenshot("archived", archived)
    ui.find(archived, "push button", "Restore Beta")
    ui.find(archived, "push button", "Restore and open Beta").press()
    ui.wait_for(lambda: "selected" in ui.find(main, "push button", "Beta").states, what="Beta restored and open")

    # 5. The project's card, then its editor: rename it "Demo 2".
    ui.hover(ui.find(main, "push button", "Demo"))
    ui.find(main, None, "2 chats · 0 active", timeout=15)
    ui.find(main, "dialog", "Demo")
    ui.find(main, "push button", "Edit project").press()
    editor = app.window("Edit project")
    name = ui.find(editor, "text", "Project name")
    name.focus()
    ui.wait_for(lambda: "focused" in name.states, what="the project's name focused")
    ui.key("ctrl+a")
    ui.type_text("Demo 2")
    ui.wait_for(lambda: name.text == "Demo 2", what="the project's new name typed")
    ui.screenshot("project-editor", editor)
    ui.find(editor, "push button", "Save").press()
    ui.find(main, "push button", "Demo 2")

    # 6. The header's menu offers the project's folder.
    ui.find(main, "push button", "Beta").press()
    ui.find(main, "push button", "Chat actions").press()
    menu_item(app, "Open project in").press()
    menu_item(app, "File manager")
    menu_item(app, "Editor")
    ui.key("Escape")
    ui.key("Escape")

    # 7. Gamma as a scheduled task from the toolbar's "Chat actions": the editor is filled
    # from the chat and saves, and the card is in the sheet.
    ui.find(main, "push button", "Gamma").press()
    ui.wait_for(lambda: "selected" in ui.find(main, "push button", "Gamma").states, what="Gamma selected")
    ui.wait_for(lambda: "Opening project…" not in ui.status_text(main), what="Gamma's project loaded")
    ui.find(main, "push button", "Chat actions").press()
    menu_item(app, "Add scheduled task…").press()
    editor = app.window("Add scheduled task")
    assert ui.find(editor, "text", "Title").text == "Gamma"
    assert ui.find(editor, "text", "Prompt").text == "Question about Gamma"
    ui.screenshot("schedule-from-chat", editor)
    ui.find(editor, "push button", "Save schedule").press()
    ui.wait_for(lambda: all(window.name != "Add scheduled task" for window in app.windows()),
                what="the editor closed")
    ui.find(main, "push button", "Scheduled tasks").press()
    ui.find(main, "panel", "Gamma")
    ui.find(main, "push button", "Run now")
    ui.screenshot("schedule-from-chat-card", main)
    ui.key("Escape")
    ui.wait_gone(main, "push button", "Run now")

    # 8. Delete Beta: Cancel keeps it, Delete removes it from the history.
    right_click(ui.find(main, "push button", "Beta"))
    menu_item(app, "Delete chat").press()
    ui.find(main, None, "Delete “Beta”?")
    ui.find(main, "dialog", "Delete “Beta”?")
    ui.screenshot("delete-question", main)
    ui.find(main, "push button", "Cancel").press()
    assert "Beta" in saved_titles()
    right_click(ui.find(main, "push button", "Beta"))
    menu_item(app, "Delete chat").press()
    ui.find(main, "push button", "Delete").press()
    ui.wait_gone(main, "push button", "Beta")
    ui.wait_for(lambda: "Beta" not in saved_titles(), what="Beta gone from the history")

    returncode, _ = app.terminate()
    assert returncode == 0
