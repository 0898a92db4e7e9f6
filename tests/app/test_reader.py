"""What a screen reader meets in the real window, on the accessibility bus as a reader
keeps it (states it was told of, never read afresh): a code block says its code, a send
button that cannot send is off and on again as the composer changes, the scheduled tasks'
sheet is named in the language of the moment through a live switch, and the model manager
opens with a control focused, from the main window and from the automation centre. And
texts that must read whole at the window's smallest sizes, in Turkish and Ukrainian: the
settings search that finds nothing, the skills browser's empty state and the model link's
field in the model manager at its 480 by 400 minimum."""

import tessal_atspi as ui
from test_small_window import right_edge, sized, texts

SEND = ("Send message (Return)", "Run task (Return)")


def cached_states(element):
    """The states as a reader keeps them: what the bus was told, no fresh read."""
    return element.states


def choose_language(settings, picker, option):
    ui.find(settings, "combo box", picker, showing=True).press()
    ui.find(settings, None, option, showing=True).press()


def focused_in(window):
    return [element for element in window.find_all(showing=True) if "focused" in element.states]


def test_a_reader_hears_the_code_the_states_and_the_names_as_shown():
    ui.set_engine_models(["qwen3:8b"])
    ui.set_default("selectedLocalModel", "qwen3:8b")
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Chat").press()

    # The send button is on with a draft in Chat, off in Work without a project, and on
    # again back in Chat: the reader is told each change, on the button it already knows.
    field = ui.find(main, None, ui.COMPOSER_FIELD)
    field.focus()
    ui.type_text("hello")
    send = ui.find(main, "push button", lambda name: name in SEND, showing=True)
    send.wait_enabled(timeout=30)
    ui.find(main, None, "Work").press()
    ui.wait_for(lambda: send.name == "Run task (Return)" and "enabled" not in cached_states(send),
                what="the run button off in Work")
    assert "sensitive" not in cached_states(send) and "focusable" not in cached_states(send), send.states
    ui.screenshot("send off in work", main)
    ui.find(main, None, "Chat").press()
    ui.wait_for(lambda: "enabled" in cached_states(send), what="the send button on again in Chat")

    # A code block says its code, not its language again.
    ui.engine_reply("Run this:\n\n```python\nprint('hi')\n```\n")
    ui.send_task(main, "Show me")
    ui.wait_for(lambda: ui.status_text(main).startswith("Reply ready"), timeout=60, what="the reply")
    ui.find(main, "label", "print('hi')", showing=True)
    assert not ui.find(main, "list", "Messages").find_all(None, "python"), "the code is named by its language"

    # The scheduled tasks' sheet, open through a live switch of the language, is named in
    # the new one, and again after a second switch.
    settings = ui.open_settings(app, "General")
    ui.find(main, "push button", "Scheduled tasks").press()
    ui.find(main, "dialog", "Scheduled tasks", showing=True)
    before = "Scheduled tasks"
    for picker, option, words in (("Language", "Türkçe", texts("tr")), ("Dil", "Українська", texts("uk"))):
        choose_language(settings, picker, option)
        ui.find(main, "dialog", words["scheduledTasks"], showing=True, timeout=20)
        ui.wait_gone(main, "dialog", before)
        before = words["scheduledTasks"]
    ui.screenshot("scheduled tasks named after the switches", main)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_the_model_manager_opens_with_a_control_focused_from_any_window():
    # No installed model can plan: the centre offers the model manager.
    ui.set_engine_models(["qwen3:8b"])
    ui.set_default("selectedLocalModel", "missing:1b")
    ui.set_default("automaticModelSelection", False)
    app = ui.start_app()
    main = app.window("Tessal")
    for opener in ("main window", "centre"):
        if opener == "main window":
            ui.find(main, None, "Manage Models…").press()
        else:
            ui.find(main, None, "Advanced tools").press()
            ui.find(main, None, "Computer & browser controls…").press()
            centre = app.window("Computer & browser")
            ui.find(centre, "push button", "Manage Models…", showing=True, timeout=20).press()
        ui.wait_for(lambda: ui.active_window().title == "Models", what="the model manager active")
        models = app.window("Models")
        focused = ui.wait_for(lambda: focused_in(models), what=f"a control focused, opened from the {opener}")
        assert focused[-1].role == "push button", [(element.role, element.name) for element in focused]
        ui.screenshot(f"model manager from the {opener}", models)
        ui.key("Escape")
        ui.wait_for(lambda: not [window for window in app.windows() if window.name == "Models"],
                    what="the model manager closed")
    returncode, _ = app.terminate()
    assert returncode == 0


def test_narrow_windows_show_the_empty_lines_whole():
    for language in ("uk", "tr"):
        words = texts(language)
        ui.set_default("TessalLanguage", language)
        app = ui.start_app()
        main = app.window("Tessal")
        ui.find(main, "push button", words["sidebarSettings"])
        sized(main, 833, 600)

        # A settings search that finds nothing says so right under the field, inside the
        # sidebar, on as many lines as it needs.
        ui.find(main, "push button", words["sidebarSettings"]).press()
        field = ui.find(main, None, words["settingsSearch"], showing=True)
        field.focus()
        ui.type_text("zzzq")
        ui.wait_for(lambda: len(main.find_all("label", words["settingsNoResults"], showing=True)) == 2,
                    what="the sidebar's line and the page's")
        under, page = sorted(main.find_all("label", words["settingsNoResults"], showing=True),
                             key=lambda line: line.geometry.x)
        box = field.geometry
        assert under.geometry.y - (box.y + box.height) < 40, (under.geometry, box)
        # Inside the sidebar, whose edge lies the page's margin before the page's line.
        assert right_edge(under) <= page.geometry.x - 44, (under.geometry, page.geometry)
        assert right_edge(page) <= right_edge(main) - 44, (page.geometry, main.geometry)
        ui.screenshot(f"settings no match 833 {language}", main)

        # The skills browser's empty state reads whole inside the window.
        ui.find(main, "push button", words["pluginsTitle"]).press()
        ui.find(main, "push button", words["skillsTitle"]).press()
        body = ui.find(main, None, words["skillsEmptyBody"], showing=True, timeout=20)
        assert right_edge(body) <= right_edge(main) - 20, (body.geometry, main.geometry)
        ui.screenshot(f"skills empty 833 {language}", main)

        # At the model manager's minimum the link's field and its button stay inside the
        # window, the button under the field where beside it the field would cut its example
        # (the view test measures the example).
        ui.find(main, "push button", words["sidebarHome"]).press()
        ui.find(main, None, words["sidebarManageModels"]).press()
        ui.wait_for(lambda: ui.active_window().title == words["settingsModels"], what="the model manager active")
        models = app.window(words["settingsModels"])
        ui.resize_active_window(480, 400)
        ui.wait_for(lambda: (models.geometry.width, models.geometry.height) == (480, 400),
                    what="the model manager at 480 x 400")
        link = ui.find(models, "text", words["appSettingsSourceURL"], timeout=20)
        link.focus()
        find = ui.find(models, "push button", words["appSettingsFindVariants"])
        beside = find.geometry.y < link.geometry.y + link.geometry.height
        assert not beside or find.geometry.x >= right_edge(link), (find.geometry, link.geometry)
        assert right_edge(link) <= right_edge(models) and right_edge(find) <= right_edge(models), \
            (link.geometry, find.geometry, models.geometry)
        ui.screenshot(f"model link at 480 {language}", models)
        returncode, _ = app.terminate()
        assert returncode == 0
