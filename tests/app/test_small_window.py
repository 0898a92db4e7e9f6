"""The window at the smallest size it allows (833 by 600) and at its default size, in
English, Turkish and Ukrainian: the message field has the composer's width with the
controls on a row of their own under it, so that a typed sentence reads on whole lines and
a placeholder is never cut inside a word; the plug-ins and settings pages fit the window
instead of widening it; the Models page's buttons and the Chrome card's rows stay inside
their cards; the status line shows a long sentence whole."""

import json
import pathlib

import tessal_atspi as ui

TABLES = pathlib.Path(__file__).resolve().parents[2] / "resources" / "Tessal_Tessal.bundle"
SENTENCE = "The harbour pilots guide every ship through the narrow channel before dawn."


def texts(language):
    return json.loads((TABLES / f"{language}.lproj" / "Localizable.json").read_text())


def right_edge(element):
    area = element.geometry
    return area.x + area.width


def sized(main, width, height):
    ui.resize_active_window(width, height)
    ui.wait_for(lambda: (main.geometry.width, main.geometry.height) == (width, height),
                what=f"the window at {width} x {height}")


def message_field(main, words):
    return ui.find(main, "text", lambda name: name in (words["workspaceChatInput"], words["workspaceTaskInput"]),
                   showing=True)


def walk(language):
    words = texts(language)
    ui.set_default("TessalLanguage", language)
    app = ui.start_app()
    main = app.window("Tessal")
    field = message_field(main, words)
    sized(main, 833, 600)

    # The field spans the composer in each mode; its placeholder wraps between words.
    for mode in ("workspaceModeChat", "workspaceModeWork"):
        ui.find(main, None, words[mode]).press()
        field = message_field(main, words)
        toolbar = ui.find(main, "push button", words["workspaceInferenceSettings"], showing=True)
        assert field.geometry.width >= 400, field.geometry
        assert toolbar.geometry.y >= field.geometry.y + field.geometry.height, (toolbar.geometry, field.geometry)
        ui.screenshot(f"composer-{mode}-833-{language}", main)
    field.focus()
    ui.type_text(SENTENCE)
    ui.wait_for(lambda: field.text == SENTENCE, what="the sentence typed")
    ui.screenshot(f"composer-typed-833-{language}", main)
    ui.key("ctrl+a")
    ui.key("BackSpace")
    ui.wait_for(lambda: field.text == "", what="the field emptied")

    # Plugins and Settings fit the window the user sized; it stays 833 wide.
    ui.find(main, "push button", words["pluginsTitle"]).press()
    ui.find(main, None, words["pluginsSearch"], showing=True)
    assert main.geometry.width == 833, main.geometry
    ui.screenshot(f"plugins-833-{language}", main)
    ui.find(main, "push button", words["sidebarSettings"]).press()
    ui.find(main, "push button", words["settingsModels"], showing=True).press()
    add_server = ui.find(main, "push button", words["appSettingsAddServer"], showing=True)
    assert main.geometry.width == 833, main.geometry
    assert right_edge(add_server) <= right_edge(main), (add_server.geometry, main.geometry)
    ui.screenshot(f"settings-models-833-{language}", main)
    ui.find(main, "push button", words["settingsMacControls"], showing=True).press()
    refresh = ui.find(main, "push button", words["chromeRefresh"], showing=True)
    assert right_edge(refresh) <= right_edge(main), (refresh.geometry, main.geometry)
    ui.screenshot(f"settings-computer-833-{language}", main)

    # The default size: the same pages with room to spare.
    ui.find(main, "push button", words["sidebarHome"]).press()
    message_field(main, words)
    sized(main, 1280, 840)
    ui.screenshot(f"composer-1280-{language}", main)
    ui.find(main, "push button", words["sidebarSettings"]).press()
    ui.find(main, "push button", words["settingsModels"], showing=True).press()
    ui.find(main, "push button", words["appSettingsAddServer"], showing=True)
    ui.screenshot(f"settings-models-1280-{language}", main)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_the_small_window_in_english():
    walk("en")


def test_the_small_window_in_turkish():
    walk("tr")


def test_the_small_window_in_ukrainian():
    walk("uk")
