"""The workspace tabs in a real window: Ctrl+T opens a tab with the tools page (its chips
are page tabs, and the conversation is hidden while it is covered), "New page"
opens the page editor, Ctrl+W on the edited page asks "Save changes before closing this
tab?" and "Save" keeps it in the library, where the tools page lists it; the toolbar's
"Tools" opens the tools as a window of their own with "More tools…", which Escape closes;
a website tab's page is on the accessibility bus."""

import http.server
import json
import re
import threading

import tessal_atspi as ui

MODEL = "tiny:1b"


def test_a_page_written_in_a_tab_is_saved_when_its_tab_closes():
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, "Development task")

    # Ctrl+T: a new tab with the tools page, and the strip above it.
    ui.key("ctrl+t")
    ui.find(main, "page tab list", "Tabs", showing=True)
    ui.find(main, "page tab", "Conversation", showing=True)
    ui.find(main, "page tab", "New tab", showing=True)
    # The conversation under the tab is hidden to assistive technology, not merely transparent.
    ui.wait_gone(main, None, "Development task", showing=True)
    ui.find(main, "push button", "Close tab: New tab", showing=True)
    new_page = ui.find(main, "push button", "New page")
    ui.find(main, None, "Pages and files you open appear here.")
    ui.screenshot("tools-page", main)

    # A page, typed into at once.
    new_page.press()
    ui.find(main, None, "Unsaved page")
    ui.find(main, "push button", "Save page")
    ui.type_text("Trip plan")
    ui.find(main, "push button", "Close tab: Trip plan", showing=True)
    body = ui.find(main, None, "Write your page…", showing=True)
    body.focus()
    ui.type_text("Pack light.")
    ui.screenshot("page-editor", main)

    # Closing it asks first.
    ui.key("ctrl+w")
    dialog_title = "Save changes before closing this tab?"
    ui.find(main, None, dialog_title, showing=True)
    ui.screenshot("unsaved-dialog", main)
    ui.find(main, "push button", "Save", showing=True).press()
    ui.wait_gone(main, "push button", "Close tab: Trip plan", showing=True)
    ui.wait_gone(main, None, dialog_title, showing=True)

    # The tools page lists it under "Pages".
    pages = ui.find(main, "check box", "Pages", showing=True)
    pages.press()
    ui.find(main, "push button", "Trip plan", showing=True)
    ui.screenshot("page-saved", main)

    library = json.loads(ui.storage_path("WorkspaceLibrary/library.json").read_text())
    assert [page["title"] for page in library["pages"]] == ["Trip plan"]
    assert library["pages"][0]["body"] == "Pack light."

    # Opened again, edited and saved with Ctrl+S.
    ui.find(main, "push button", "Trip plan", showing=True).press()
    ui.find(main, None, "Saved locally in Tessal.", showing=True)
    ui.type_text(" 2")
    ui.find(main, None, "Unsaved page", showing=True)
    ui.key("ctrl+s")

    def titles():
        stored = json.loads(ui.storage_path("WorkspaceLibrary/library.json").read_text())
        return [page["title"] for page in stored["pages"]]
    ui.wait_for(lambda: titles() == ["Trip plan 2"], what=f"the page saved by Ctrl+S, not {titles()}")
    ui.find(main, None, "Saved locally in Tessal.", showing=True)
    ui.key("ctrl+w")
    ui.wait_gone(main, "push button", "Close tab: Trip plan 2", showing=True)

    # Ctrl+W twice: back to the conversation, with the strip gone.
    ui.key("ctrl+w")
    ui.wait_gone(main, "page tab list", "Tabs", showing=True)
    ui.find(main, None, "Development task", showing=True)

    # The toolbar's "Tools": a window of its own, closed by Escape.
    ui.find(main, "push button", "Tools", showing=True).press()
    tools = app.window("Tools")
    ui.find(tools, "push button", "Done")
    ui.find(tools, "push button", "Side chat", showing=True)
    ui.find(tools, None, "Recents", showing=True)
    ui.find(tools, "push button", "More tools…").press()
    ui.find(tools, "dialog", "More tools…")
    ui.find(tools, "push button", "Computer & browser controls…", showing=True)
    ui.screenshot("tools-sheet")
    ui.key("Escape")
    ui.wait_gone(tools, "push button", "Computer & browser controls…", showing=True)
    ui.key("Escape")
    ui.wait_for(lambda: not any(window.name == "Tools" and "showing" in window.states for window in app.windows()),
                what="the tools window closed")


class _Site(http.server.BaseHTTPRequestHandler):
    PAGE = (b"<!doctype html><html><head><title>Trail notes</title></head><body>"
            b"<h1>Trail notes</h1><p>Pack light for the ridge.</p><a href=\"/next\">Next stop</a></body></html>")

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(self.PAGE)))
        self.end_headers()
        self.wfile.write(self.PAGE)

    def log_message(self, *arguments):
        pass


def test_a_website_tab_puts_its_page_on_the_accessibility_bus():
    """A website tab's page is read as a screen reader reads it: its heading, text and link."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        ui.set_default("selectedLocalModel", MODEL)
        # The web engine runs without its sandbox only as root in tests (as in test_billing).
        app = ui.start_app(environment={
            "TESSAL_TEST_ALLOW_NO_SANDBOX": "1",
            "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu",
            "ASAN_OPTIONS": ui.ASAN_OPTIONS + ":new_delete_type_mismatch=0"})
        main = app.window("Tessal")
        ui.find(main, None, "Development task")
        ui.key("ctrl+t")
        ui.find(main, "page tab", "New tab", showing=True)
        ui.key("ctrl+l")
        ui.type_text(f"http://127.0.0.1:{server.server_address[1]}/")
        ui.key("Return")
        ui.find(main, "heading", "Trail notes", timeout=60)
        ui.find(main, "link", "Next stop", timeout=30)
        ui.find(main, None, re.compile("Pack light for the ridge"), timeout=30)
        ui.screenshot("website-tab-read", main)
        returncode, _ = app.terminate()
        assert returncode == 0
    finally:
        server.shutdown()
