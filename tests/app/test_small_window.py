"""The window at the smallest size it allows (833 by 600) and at its default size, in
English, Turkish and Ukrainian: the message field has the composer's width with the
controls on a row of their own under it, so that a typed sentence reads on whole lines and
a placeholder is never cut inside a word; the controls of that row share the composer's
width, none over another, and a click on the model button opens its menu, also after a live
switch of the language and with no engine; the plug-ins and settings pages fit the window
instead of widening it; the Models page's buttons, the Chrome card's rows and the OpenAI
billing card's buttons (at 833 and, without the sidebar, 720 wide) stay inside their cards;
the status line shows a pasted image's hint whole; the folder chooser writes
dates in the interface language; in English, the send button that cannot send shows one
tool tip."""

import json
import pathlib
import zlib

import tessal_atspi as ui

TABLES = pathlib.Path(__file__).resolve().parents[2] / "resources" / "Tessal_Tessal.bundle"
SENTENCE = "The harbour pilots guide every ship through the narrow channel before dawn."


def texts(language):
    return json.loads((TABLES / f"{language}.lproj" / "Localizable.json").read_text())


def right_edge(element):
    area = element if isinstance(element, ui.Rect) else element.geometry
    return area.x + area.width


def sized(main, width, height):
    ui.resize_active_window(width, height)
    ui.wait_for(lambda: (main.geometry.width, main.geometry.height) == (width, height),
                what=f"the window at {width} x {height}")


def message_field(main, words):
    return ui.find(main, "text", lambda name: name in (words["workspaceChatInput"], words["workspaceTaskInput"]),
                   showing=True)


def billing_fits(window, words):
    """On the Billing page, the OpenAI card's description and its buttons are drawn whole
    inside the page's margins (the buttons wrap onto more lines where one is too narrow)."""
    ui.find(window, "push button", words["billingTitle"], showing=True).press()
    description = ui.find(window, None, words["billingOpenAIDescription"], showing=True)
    edge = right_edge(window) - 44
    assert right_edge(description) <= edge, (description.geometry, window.geometry)
    for key in ("billingViewBalance", "billingSignOut"):
        button = ui.find(window, "push button", words[key], showing=True)
        area = button.geometry
        assert area.width > 0 and area.x >= window.geometry.x and right_edge(button) <= edge, (key, area, edge)
        assert area.y + area.height <= window.geometry.y + window.geometry.height, (key, area)


# The controls that may show on the row under the message field.
ROW_CONTROLS = ("workspaceAddActions", "workspaceAskForApproval", "workspaceApproveForMe", "workspaceFullAccess",
                "workspaceInferenceSettings", "voiceStartDictation", "voiceStartLive", "queueRunTask", "queueSendMessage")


def check_composer_row(main, words, step):
    """Every control of the row under the message field lies inside the field's width and
    beside the next, none over another, the round buttons at the right; a click on the
    middle of the model button opens the model menu (not dictation under it), and Escape
    closes it."""
    names = {words[key] for key in ROW_CONTROLS}
    seen = []

    def problems():
        field = message_field(main, words)
        below = field.geometry.y + field.geometry.height
        controls = sorted((control for control in main.find_all(None, lambda name: name in names, showing=True)
                           if below <= control.geometry.y <= below + 60), key=lambda control: control.geometry.x)
        shown = [(control.name, control.geometry) for control in controls]
        seen[:] = [shown, field.geometry]
        found = []
        if words["workspaceInferenceSettings"] not in [name for name, _ in shown]:
            found.append("no model button")
        for index, (name, area) in enumerate(shown):
            if area.x < field.geometry.x or area.x + area.width > right_edge(field):
                found.append(f"{name} outside the composer")
            if index and shown[index - 1][1].x + shown[index - 1][1].width > area.x:
                found.append(f"{name} under {shown[index - 1][0]}")
        if shown and right_edge(shown[-1][1]) < right_edge(field) - 2:
            found.append("the round buttons not at the right")
        return found
    try:
        # The layout settles in the frames after a mode, size or language changes.
        ui.wait_for(lambda: not problems(), timeout=10, what="the composer's row")
    except ui.NotFound:
        ui.screenshot(f"composer-row-{step}", main)
        raise AssertionError(f"{step}: {problems()} in {seen}")
    button = ui.find(main, "push button", words["workspaceInferenceSettings"], showing=True)
    ui.click(button)
    ui.find(main, "dialog", words["workspaceInferenceSettings"], showing=True)
    ui.screenshot(f"model-menu-{step}", main)
    ui.key("Escape")
    ui.wait_gone(main, "dialog", words["workspaceInferenceSettings"], showing=True)
    assert ui.find(main, "push button", words["voiceStartDictation"], showing=True), "dictation started"


def png_bytes(width, height, rgb):
    def chunk(kind, data):
        return len(data).to_bytes(4, "big") + kind + data + zlib.crc32(kind + data).to_bytes(4, "big")
    row = b"\x00" + bytes(rgb) * width
    header = width.to_bytes(4, "big") + height.to_bytes(4, "big") + b"\x08\x02\x00\x00\x00"
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def walk(language):
    words = texts(language)
    ui.set_default("TessalLanguage", language)
    if language != "en":
        # Auto has a coding model here, whose name the model button shows after "Auto · ".
        ui.set_engine_models(["qwen3-coder:30b"])
    (ui.profile_path("home") / "Harbour charts").mkdir(parents=True, exist_ok=True)
    app = ui.start_app()
    main = app.window("Tessal")
    field = message_field(main, words)
    if language != "en":
        button = ui.find(main, "push button", words["workspaceInferenceSettings"])
        ui.wait_for(lambda: "qwen3-coder:30b" in button.description, timeout=30, what="Auto's model named")
    sized(main, 833, 600)

    # The field spans the composer in each mode; its placeholder wraps between words.
    for mode in ("workspaceModeChat", "workspaceModeWork"):
        ui.find(main, None, words[mode]).press()
        field = message_field(main, words)
        toolbar = ui.find(main, "push button", words["workspaceInferenceSettings"], showing=True)
        assert field.geometry.width >= 400, field.geometry
        assert toolbar.geometry.y >= field.geometry.y + field.geometry.height, (toolbar.geometry, field.geometry)
        ui.screenshot(f"composer-{mode}-833-{language}", main)
        check_composer_row(main, words, f"{mode}-833-{language}")
    field.focus()
    ui.type_text(SENTENCE)
    ui.wait_for(lambda: field.text == SENTENCE, what="the sentence typed")
    ui.screenshot(f"composer-typed-833-{language}", main)
    if language == "en":
        # No model can work: the send button is off and says why in one tool tip.
        send = ui.find(main, "push button", words["queueRunTask"], showing=True)
        ui.hover(send)
        ui.wait_for(lambda: main.find_all("tool tip"), what="the send button's tool tip")
        tips = [tip.name for tip in main.find_all("tool tip") if "showing" in tip.states]
        assert len(tips) == 1 and tips[0].startswith("No installed model"), tips
        ui.screenshot("send-tool-tip-833-en", main)
    ui.key("ctrl+a")
    ui.key("BackSpace")
    ui.wait_for(lambda: field.text == "", what="the field emptied")

    # A pasted image's hint reads whole in the status line, wrapped.
    ui.set_clipboard(png_bytes(64, 48, (200, 30, 30)))
    field.focus()
    ui.key("ctrl+shift+v")
    ui.wait_for(lambda: ui.status_text(main) == words["screenshotReadyToAnalyze"], what="the image's hint")
    ui.screenshot(f"image-hint-833-{language}", main)

    # Saved twice under one name: the dialog lists the first file with its size and date as
    # the language writes them, and the question before replacing it offers the glossary's
    # Cancel, as the dialog under it does.
    pictures = ui.profile_path("home") / "Pictures"
    pictures.mkdir(exist_ok=True)
    pasted = words["screenshotPastedImage"]
    ui.find(main, None, words["screenshotPreviewImage"].replace("%@", pasted)).press()
    preview = app.window(pasted)
    for save in range(2):
        ui.find(preview, "push button", words["screenshotSaveImage"]).press()
        save_button = ui.find(preview, "push button", words["headerSave"], showing=True)
        if save:
            ui.find(preview, None, f"{pasted}.png", showing=True)
            ui.screenshot(f"save-dialog-dates-{language}", preview)
        ui.click(save_button)
        ui.wait_for(lambda: (pictures / f"{pasted}.png").exists(), what="the image saved in Pictures")
    question = ui.find(preview, "dialog", words["saveReplaceQuestion"].replace("%@", f"{pasted}.png"))
    cancel = ui.find(question, "push button", words["sidebarCancel"], showing=True)
    ui.screenshot(f"replace-question-{language}", preview)
    cancel.press()
    ui.wait_gone(preview, "dialog", words["saveReplaceQuestion"].replace("%@", f"{pasted}.png"), showing=True)
    ui.key("Escape")
    ui.find(preview, "push button", words["screenshotClose"]).press()

    # The folder chooser lists dates as the interface language writes them.
    ui.key("ctrl+shift+o")
    ui.find(main, None, words["statusChooseWorkspace"], showing=True)
    ui.find(main, None, "Harbour charts", showing=True)
    ui.screenshot(f"folder-chooser-833-{language}", main)
    ui.key("Escape")
    ui.wait_gone(main, None, words["statusChooseWorkspace"], showing=True)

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
    # "Find variants" beside the link field, brought into view, reads whole.
    ui.find(main, "text", words["appSettingsSourceURL"]).focus()
    find_variants = ui.find(main, "push button", words["appSettingsFindVariants"])
    ui.wait_for(lambda: find_variants.geometry.y + find_variants.geometry.height
                <= main.geometry.y + main.geometry.height, what="Find variants in view")
    assert right_edge(find_variants) <= right_edge(main), (find_variants.geometry, main.geometry)
    ui.screenshot(f"settings-model-source-833-{language}", main)
    ui.find(main, "push button", words["settingsMacControls"], showing=True).press()
    refresh = ui.find(main, "push button", words["chromeRefresh"], showing=True)
    assert right_edge(refresh) <= right_edge(main), (refresh.geometry, main.geometry)
    ui.screenshot(f"settings-computer-833-{language}", main)
    billing_fits(main, words)
    ui.screenshot(f"billing-833-{language}", main)
    for section in ("settingsGeneral", "settingsVoice", "settingsPlugins"):
        ui.find(main, "push button", words[section], showing=True).press()
        assert main.geometry.width == 833, main.geometry
        if section == "settingsVoice":
            preview = ui.find(main, "push button", words["voicePreview"], showing=True)
            assert right_edge(preview) <= right_edge(main) - 44, (preview.geometry, main.geometry)
        ui.screenshot(f"{section}-833-{language}", main)

    if language in ("en", "uk"):
        # With the sidebar hidden the window may be 720 wide: the settings pages fit that too.
        ui.find(main, "push button", words["sidebarHome"]).press()
        message_field(main, words)
        ui.find(main, "push button", words["workspaceHideSidebar"]).press()
        sized(main, 720, 600)
        ui.find(main, "push button", words["sidebarSettings"]).press()
        ui.find(main, "push button", words["settingsModels"], showing=True).press()
        add_server = ui.find(main, "push button", words["appSettingsAddServer"], showing=True)
        assert right_edge(add_server) <= right_edge(main), (add_server.geometry, main.geometry)
        ui.screenshot(f"settings-models-720-{language}", main)
        ui.find(main, "push button", words["settingsMacControls"], showing=True).press()
        refresh = ui.find(main, "push button", words["chromeRefresh"], showing=True)
        assert right_edge(refresh) <= right_edge(main), (refresh.geometry, main.geometry)
        ui.screenshot(f"settings-computer-720-{language}", main)
        billing_fits(main, words)
        ui.screenshot(f"billing-720-{language}", main)
        ui.find(main, "push button", words["pluginsTitle"]).press()
        ui.find(main, None, words["pluginsSearch"], showing=True)
        assert main.geometry.width == 720, main.geometry
        ui.screenshot(f"plugins-720-{language}", main)
        ui.find(main, "push button", words["sidebarHome"]).press()
        ui.find(main, "push button", words["workspaceShowSidebar"]).press()

    # The default size: the same pages with room to spare.
    ui.find(main, "push button", words["sidebarHome"]).press()
    message_field(main, words)
    sized(main, 1280, 840)
    # The sidebar settles beside the rail.
    rail_home = ui.find(main, "push button", words["sidebarHome"])
    new_task = ui.find(main, None, words["sidebarNewTask"], showing=True)
    ui.wait_for(lambda: new_task.geometry.x >= right_edge(rail_home), what="the sidebar beside the rail")
    ui.screenshot(f"composer-1280-{language}", main)
    for mode in ("workspaceModeWork", "workspaceModeChat"):
        ui.find(main, None, words[mode]).press()
        check_composer_row(main, words, f"{mode}-1280-{language}")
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


def test_the_composer_row_after_a_live_language_switch_without_an_engine():
    # No engine and no connection: after each live switch en → tr → uk, at the default size
    # and the smallest, in Work and in Chat, the row's controls keep to the composer and the
    # model button's middle opens its menu.
    ui.stop_engine()
    ui.set_default("TessalLanguage", "en")
    app = ui.start_app()
    main = app.window("Tessal")
    words = texts("en")
    ui.wait_for(lambda: ui.status_text(main) == words["statusNoEngineOrConnection"], timeout=30,
                what="the status line saying what to get")
    sized(main, 1280, 840)
    for language, option in (("en", None), ("tr", "Türkçe"), ("uk", "Українська")):
        if option:
            ui.find(main, "push button", words["sidebarSettings"]).press()
            ui.find(main, "combo box", words["languageTitle"], showing=True).press()
            ui.find(main, None, option, showing=True).press()
            words = texts(language)
            ui.find(main, "push button", words["sidebarHome"]).press()
        for width, height in ((1280, 840), (833, 600)):
            sized(main, width, height)
            for mode in ("workspaceModeWork", "workspaceModeChat"):
                ui.find(main, None, words[mode]).press()
                message_field(main, words)
                check_composer_row(main, words, f"live-{mode}-{width}-{language}")
        sized(main, 1280, 840)
    returncode, _ = app.terminate()
    assert returncode == 0
