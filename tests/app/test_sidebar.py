"""The project sidebar in a real window: its sections, a project's five chats and "Show
more", search and Escape, opening a chat with its project, a running reply counted on its
project, a new chat in a project, the list by keyboard down to the unread and failed marks,
the current row a click makes and its menu from the Menu key, the model manager from the
footer, and the selected project after a relaunch."""

import subprocess
import time

import tessal_atspi as ui

MODEL = "tiny:1b"


def write_fixture():
    tool = ui.session.engine.engine_executable.parent / "tessal_sidebar_fixture"
    projects = ui.profile_path("home") / "projects"
    output = subprocess.run([str(tool), str(ui.storage_path()), str(projects)], check=True,
                            capture_output=True, text=True).stdout.split()
    return output[0], output[1]


def start():
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    return app, app.window("Tessal")


def chat_rows(main, prefix):
    return sorted(e.name for e in main.find_all("push button", lambda name: name.startswith(prefix)))


def test_the_sidebar_lists_searches_and_opens_projects_and_chats():
    alpha, beta = write_fixture()
    app, main = start()

    # 1. The sections in order, five chats and "Show more", the marks.
    headings = [ui.find(main, None, name) for name in ("Pinned", "Folders", "Projects", "Chats")]
    tops = [h.geometry.y for h in headings]
    assert tops == sorted(tops), tops
    ui.wait_for(lambda: chat_rows(main, "Alpha chat") == [f"Alpha chat {n}" for n in range(1, 6)],
                what="five chats of Alpha")
    ui.find(main, "push button", "Show more").press()
    ui.wait_for(lambda: chat_rows(main, "Alpha chat") == [f"Alpha chat {n}" for n in range(1, 8)],
                what="all seven chats of Alpha")
    ui.find(main, "push button", "Show less")
    ui.screenshot("sidebar", main)

    # 2. Search through a folder's breadcrumb, a search without results, Escape.
    ui.find(main, "push button", "Search").press()
    field = ui.find(main, None, "Search projects, chats, and folders")
    ui.wait_for(lambda: "focused" in field.states, what="the search field focused")
    ui.type_text("middle / leaf")
    for name in ("Top", "Middle", "Leaf", "Filed away"):
        ui.find(main, "push button", name)
    ui.wait_gone(main, "push button", "Alpha chat 1")
    ui.key("ctrl+a")
    ui.type_text("zzz")
    ui.find(main, None, "No matching projects, chats, or folders.")
    ui.screenshot("sidebar-search", main)
    ui.key("Escape")
    ui.wait_gone(main, None, "Search projects, chats, and folders")
    ui.find(main, "push button", "Alpha chat 1")
    ui.wait_gone(main, "push button", "Middle")

    # 3. A chat of the second project opens with it; a running reply shows on both rows.
    ui.find(main, "push button", "Beta plan").press()
    ui.find(main, None, "An answer about Beta plan.")
    ui.wait_for(lambda: "selected" in ui.find(main, "push button", "Beta plan").states, what="the chat selected")
    ui.wait_for(lambda: "selected" in ui.find(main, "push button", "Beta").states, what="the project selected")
    ui.wait_for(lambda: "Opening project…" not in ui.status_text(main), what="the project loaded")
    # The answer waits before its first piece until it is stopped.
    ui.engine_reply("A slow answer " * 40, held=True, held_after=0)
    ui.send_task(main, "Plan the next step")
    ui.find(main, None, "Working")
    ui.find(main, None, "1 active")
    ui.screenshot("sidebar-working", main)
    ui.find(main, "push button", "Stop task").press()
    ui.wait_gone(main, None, "1 active")

    # The list by keyboard: the first row is the pinned chat; Return opens it.
    ui.find(main, "list", "Projects and chats").focus()
    ui.wait_for(lambda: "focused" in ui.find(main, "list", "Projects and chats").states, what="the list focused")
    ui.screenshot("sidebar-keyboard", main)
    ui.key("Return")
    ui.find(main, None, "An answer about Pinned idea.")
    # The loose chats lie below the fold: the keyboard walks the list down to their marks
    # and back up.
    listing = ui.find(main, "list", "Projects and chats")
    listing.focus()
    ui.wait_for(lambda: "focused" in listing.states, what="the list focused again")
    steps = 0
    while not main.find_all(None, "Response failed") and steps < 40:
        ui.key("Down")
        steps += 1
    ui.find(main, None, "Unread")
    ui.find(main, None, "Response failed")
    ui.screenshot("sidebar-loose-chats", main)
    for _ in range(steps):
        ui.key("Up")

    # A click makes a chat the current row, focused; the Menu key and Shift+F10 open its
    # menu, not the first row's, beside it, and the keyboard comes back to the list.
    clicked_row = ui.find(main, "push button", "Alpha chat 3").geometry
    ui.click(ui.find(main, "push button", "Alpha chat 3"))
    ui.wait_for(lambda: "focused" in ui.find(main, "push button", "Alpha chat 3").states,
                what="the clicked row focused")
    ui.screenshot("sidebar-clicked-row", main)
    for combination in ("Menu", "shift+F10"):
        ui.key(combination)
        rename = ui.find(app.application(), "menu item", "Rename", showing=True)
        assert not ui.find_all(app.application(), "menu item", "New subfolder…", showing=True)
        row = ui.find(main, "push button", "Alpha chat 3").geometry
        assert rename.geometry.x >= row.x + row.width - 8, (rename.geometry, row)
        assert row.y == clicked_row.y, "the list stays where it was"
        ui.screenshot(f"sidebar-row-menu-{combination}", main)
        ui.key("Escape")
        ui.wait_for(lambda: not ui.find_all(app.application(), "menu item", "Rename", showing=True),
                    what="the menu closed")
        ui.wait_for(lambda: "focused" in ui.find(main, "push button", "Alpha chat 3").states,
                    what="the row focused again")
    # A chat outside a project: "Open project in" is unavailable, and says so on the bus.
    ui.click(ui.find(main, "push button", "Pinned idea"))
    ui.wait_for(lambda: "focused" in ui.find(main, "push button", "Pinned idea").states,
                what="the loose chat focused")
    ui.key("Menu")
    open_in = ui.find(app.application(), "menu item", "Open project in", showing=True)
    assert open_in.description == "Unavailable", open_in.description
    assert ui.find(app.application(), "menu item", "Rename", showing=True).description == ""
    ui.key("Escape")
    ui.wait_for(lambda: not ui.find_all(app.application(), "menu item", "Rename", showing=True),
                what="the loose chat's menu closed")

    # 4. "New chat in project" on Alpha, once its row is open: a new empty chat there.
    ui.find(main, "push button", "Alpha").press()
    ui.wait_for(lambda: "selected" in ui.find(main, "push button", "Alpha").states, what="Alpha selected")
    buttons = [b for b in main.find_all("push button", "New chat in project") if "enabled" in b.states]
    assert len(buttons) == 1, [b.states for b in main.find_all("push button", "New chat in project")]
    buttons[0].press()
    ui.wait_for(lambda: "Opening project…" not in ui.status_text(main), what="Alpha loaded")
    ui.wait_gone(main, None, "An answer about Pinned idea.")
    ui.find(main, "push button", "Alpha chat 1")
    assert "selected" in ui.find(main, "push button", "Alpha").states

    footer = ui.find(main, "push button", lambda name: name.endswith("No API keys · On your computer"))
    footer.press()
    sheet = app.window("Models")
    ui.screenshot("model manager", sheet)
    ui.key("Escape")
    time.sleep(0.5)

    returncode, _ = app.terminate()
    assert returncode == 0

    again = ui.start_app()
    main = again.window("Tessal")
    ui.wait_for(lambda: "selected" in ui.find(main, "push button", "Alpha").states,
                what="Alpha selected after the relaunch")
    ui.screenshot("relaunched", main)
    returncode, _ = again.terminate()
    assert returncode == 0
