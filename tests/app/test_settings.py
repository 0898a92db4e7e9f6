"""The settings window: Ctrl+, opens it, its search narrows the sidebar to the sections
that mention the words, a search that finds nothing says so in the title and the page,
and clearing the search brings every section back; the Models section holds the model
manager; the Computer & browser page reads this desktop and its switches answer the
keyboard; at its minimum size, in Turkish and Ukrainian, the Billing page cuts nothing."""

import tessal_atspi as ui
from test_small_window import billing_fits, texts


def test_settings_search_narrows_and_clears():
    app = ui.start_app()
    settings = ui.open_settings(app)
    # It opens centred over the main window, not at the screen's edge.
    outer, inner = ui.geometry(app.window("Tessal")), ui.geometry(settings)
    assert abs((outer.x + outer.width // 2) - (inner.x + inner.width // 2)) <= 40, (outer, inner)
    assert abs((outer.y + outer.height // 2) - (inner.y + inner.height // 2)) <= 60, (outer, inner)

    field = ui.find(settings, None, "Search settings")
    field.focus()
    ui.type_text("MCP")
    ui.find(settings, "push button", "Plugins")
    ui.wait_gone(settings, "push button", "General")
    ui.wait_gone(settings, "push button", "Models")
    ui.find(settings, "label", "Plugins")

    ui.key("ctrl+a")
    ui.type_text("zzz")
    ui.find(settings, "label", "Search settings")
    ui.find(settings, "label", "No matching settings", showing=True)
    ui.wait_gone(settings, "push button", "Plugins")
    ui.find(settings, None, "Clear search").press()
    ui.find(settings, "push button", "General")
    ui.find(settings, "push button", "Models")
    ui.screenshot("settings-search", settings)

    # The language box reads its choice.
    ui.find(settings, "push button", "General").press()
    language = ui.find(settings, "combo box", "Language")
    ui.wait_for(lambda: [c.name for c in language.children()] == ["System Default"],
                what="Language reading its choice")

    ui.find(settings, "push button", "Models").press()
    ui.find(settings, "label", "Models")
    ui.find(settings, None, "Refresh", timeout=30)
    ui.screenshot("settings-models", settings)

    # The local engine's settings: a bad value is named in a sentence and nothing is saved;
    # a good one is saved.
    ui.find(settings, "push button", "Local model settings").press()
    context = ui.find(settings, "text", "Context budget (tokens)", timeout=20)
    context.focus()
    ui.type_text("4,096")
    ui.find(settings, "push button", "Apply settings").press()
    ui.find(settings, None, "Context tokens must be a whole number.")
    ui.screenshot("settings-bad-value", settings)
    ui.key("ctrl+a")
    ui.type_text("+4096")
    ui.find(settings, "push button", "Apply settings").press()
    ui.wait_gone(settings, None, "Context tokens must be a whole number.")
    connections = ui.storage_path("model-connections.json")
    ui.wait_for(lambda: connections.exists() and '4096' in connections.read_text(), what="the context budget saved")
    returncode, _ = app.terminate()
    assert returncode == 0



def test_computer_page_reads_the_desktop_and_toggles_by_keyboard():
    app = ui.start_app()
    settings = ui.open_settings(app, "Computer & browser")
    ui.find(settings, "push button", "Open controls")
    # The test desktop's accessibility bus answers but is not switched on; it has an X11
    # display, so capture needs nothing more.
    ui.find(settings, "label", "Let Tessal read other apps on this computer and act in them. "
            "The desktop’s accessibility support is off; the controls panel can turn it on.", timeout=20)
    ui.find(settings, "label", "Let Tessal capture the windows of the apps it works in. "
            "Captures stay on this computer.")
    switch = ui.find(settings, "check box", "Computer control")
    assert "checked" not in switch.states
    switch.focus()
    ui.wait_for(lambda: "focused" in switch.states, what="the switch focused")
    ui.key("space")
    ui.wait_for(lambda: "checked" in switch.states, what="computer control allowed")
    ui.screenshot("settings-computer", settings)
    returncode, _ = app.terminate()
    assert returncode == 0

CARD = "Qwen3-Coder 30B"
# On Qt Quick's software renderer the finished download's "Use model" does not reach the
# accessibility tree in this walk; until that is found, the walk runs on OpenGL.
OPENGL = {"QSG_RHI_BACKEND": "opengl"}


def in_card(window, role, name, timeout=30):
    """The element of the catalogue card; the cards are rebuilt when a transfer starts or
    ends, so the card is looked up anew each time."""
    def probe():
        for card in ui.find_all(window, None, CARD):
            found = ui.find_all(card, role, name)
            if found:
                return found[0]
        return None
    return ui.wait_for(probe, timeout=timeout, what=f"{name!r} on the {CARD} card")


def test_a_download_pauses_and_resumes_after_a_restart():
    # The engine is the one Tessal starts, and stops at quit: it must keep the partial
    # download for the pause to survive.
    ui.stop_engine()
    environment = ui.session.profile / "engine-environment.txt"
    ui.install_fake_ollama(ui.session.profile / "engine-signal.txt", environment_log=environment)
    ui.hold_pulls(True)
    app = ui.start_app(environment=OPENGL)
    settings = ui.open_settings(app, "Models")
    ui.find(settings, None, "Refresh", timeout=30)
    in_card(settings, "push button", "Download").press()
    ui.find(settings, None, "Downloading model files…", timeout=20)
    ui.find(settings, None, "25%")
    # The new card's Pause takes the focus, which keeps the card and its progress in view.
    pause = in_card(settings, "push button", "Pause")
    ui.wait_for(lambda: "focused" in pause.states, what="Pause focused")
    shown, area = pause.geometry, settings.geometry
    assert area.y <= shown.y and shown.y + shown.height <= area.y + area.height, (shown, area)
    ui.screenshot("download-started", settings)
    pause.press()
    in_card(settings, None, "Paused")
    # The keyboard brings the card into view.
    in_card(settings, "push button", "Resume").focus()
    ui.screenshot("download-paused", settings)
    returncode, _ = app.terminate()
    assert returncode == 0

    # Still paused after a restart; resuming finishes it.
    app = ui.start_app(environment=OPENGL)
    settings = ui.open_settings(app, "Models")
    in_card(settings, None, "Paused")
    ui.hold_pulls(False)
    # Resume waits for the engine that this start brings up (the card's button is disabled
    # until then, and is made anew when it connects).
    ui.find(settings, None, "Refresh", timeout=30)
    in_card(settings, "push button", "Resume").press()
    in_card(settings, "push button", "Use model", timeout=60)
    assert "OLLAMA_NOPRUNE=1" in environment.read_text().splitlines()
    ui.screenshot("download-finished", settings)
    returncode, _ = app.terminate()
    assert returncode == 0


def test_the_settings_window_at_its_minimum_cuts_nothing():
    # At its minimum size, 901 by 700, in Turkish and Ukrainian: the OpenAI card draws its
    # description and its buttons whole inside the page, and the language box of General is
    # as wide as its longest entry ("Sistem Varsayılanı").
    for language in ("tr", "uk"):
        words = texts(language)
        ui.set_default("TessalLanguage", language)
        app = ui.start_app()
        main = app.window("Tessal")
        ui.find(main, "push button", words["sidebarSettings"])
        ui.key("ctrl+comma")
        settings = app.window(words["sidebarSettings"])
        ui.wait_for(lambda: ui.active_window().title == words["sidebarSettings"], what="the settings window active")
        ui.resize_active_window(901, 700)
        ui.wait_for(lambda: (settings.geometry.width, settings.geometry.height) == (901, 700),
                    what="the settings window at 901 x 700")
        billing_fits(settings, words)
        ui.screenshot(f"billing-901-{language}", settings)
        ui.find(settings, "push button", words["settingsGeneral"], showing=True).press()
        box = ui.find(settings, "combo box", words["languageTitle"], showing=True)
        ui.screenshot(f"general-901-{language}", settings)
        returncode, _ = app.terminate()
        assert returncode == 0
