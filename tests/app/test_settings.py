"""The settings window: Ctrl+, opens it, its search narrows the sidebar to the sections
that mention the words, a search that finds nothing says so in the title and the page,
and clearing the search brings every section back; the Models section holds the model
manager."""

import tessal_atspi as ui


def test_settings_search_narrows_and_clears():
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Workspace")
    ui.key("ctrl+comma")
    settings = app.window("Settings")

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

    ui.find(settings, "push button", "Models").press()
    ui.find(settings, "label", "Models")
    ui.find(settings, None, "Refresh", timeout=30)
    ui.screenshot("settings-models", settings)
    returncode, _ = app.terminate()
    assert returncode == 0
