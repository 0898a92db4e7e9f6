"""The workspace tabs in a real window: Ctrl+T opens a tab with the tools page (its chips
are page tabs, and the conversation is hidden while it is covered), "New page"
opens the page editor, Ctrl+W on the edited page asks "Save changes before closing this
tab?" and "Save" keeps it in the library, where the tools page lists it; the toolbar's
"Tools" opens the tools as a window of their own with "More tools…", which Escape closes;
a website tab's page is on the accessibility bus, and its address field keeps look-alike
slashes and runs of spaces escaped.
A public page opened in a website tab reaches nothing on this machine or its network
through names that resolve there, nor through its redirect or a tab it opens (each refused
in words, with no Retry), nor with a peer connection's datagrams, while a site the user
opens there by name loads, and public pages then reach neither it, through their redirected
subresources, nor its other ports; a search shows the search page's address in words, and a page out of reach says so in
words and keeps no lock."""

import http.server
import json
import os
import re
import shutil
import socket
import subprocess
import threading

import tessal_atspi as ui

MODEL = "tiny:1b"


def test_a_page_written_in_a_tab_is_saved_when_its_tab_closes():
    ui.set_default("selectedLocalModel", MODEL)
    app = ui.start_app()
    main = app.window("Tessal")
    ui.find(main, None, ui.COMPOSER_FIELD)

    # Ctrl+T: a new tab with the tools page, and the strip above it.
    ui.key("ctrl+t")
    ui.find(main, "page tab list", "Tabs", showing=True)
    ui.find(main, "page tab", "Conversation", showing=True)
    ui.find(main, "page tab", "New tab", showing=True)
    # The conversation under the tab is hidden to assistive technology, not merely transparent.
    ui.wait_gone(main, None, ui.COMPOSER_FIELD, showing=True)
    ui.find(main, "push button", "Close tab: New tab", showing=True)
    new_page = ui.find(main, "push button", "New page")
    ui.find(main, None, "Pages and files you open appear here.")
    ui.screenshot("tools-page", main)

    # "Add website" is a window of its own, drawn to its edges; an address it refuses is
    # an error, drawn as one, with Save drawn off (Qt 6.4 puts no disabled state on the
    # bus; the view tests check it); Cancel closes it.
    ui.find(main, "push button", "Add website", showing=True).press()
    editor = app.window("Add website")
    ui.find(editor, "text", "Website address", showing=True).focus()
    ui.screenshot("add-website", editor)
    ui.type_text("site.example.test")
    ui.key("Return")
    ui.find(editor, None, "Enter a valid http or https website address without a username or password.",
            showing=True)
    ui.screenshot("add-website-refused", editor)
    ui.find(editor, "push button", "Cancel", showing=True).press()
    ui.wait_for(lambda: not any(window.name == "Add website" and "showing" in window.states
                                for window in app.windows()), what="the Add website window closed")
    # The refusal was the editor's: the tools page under it shows neither it nor Retry.
    assert not main.find_all(None, "Enter a valid http or https website address without a username or password.",
                             showing=True)
    assert not main.find_all("push button", "Retry", showing=True)
    ui.screenshot("tools-page-after-refusal", main)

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
    ui.wait_for(lambda: titles() == ["Trip plan 2"], what=lambda: f"the page saved by Ctrl+S, not {titles()}")
    ui.find(main, None, "Saved locally in Tessal.", showing=True)
    ui.key("ctrl+w")
    ui.wait_gone(main, "push button", "Close tab: Trip plan 2", showing=True)

    # Ctrl+W twice: back to the conversation, with the strip gone.
    ui.key("ctrl+w")
    ui.wait_gone(main, "page tab list", "Tabs", showing=True)
    ui.find(main, None, ui.COMPOSER_FIELD, showing=True)

    # The toolbar's "Tools": a window of its own, closed by Escape.
    tools_button = ui.find(main, "push button", "Tools", showing=True)
    # As large a target as the toolbar's other icon buttons, and so is "Hide sidebar".
    extents = ui.geometry(tools_button)
    assert extents.width >= 30 and extents.height >= 30, extents
    extents = ui.geometry(ui.find(main, "push button", "Hide sidebar", showing=True))
    assert extents.width >= 28 and extents.height >= 28, extents
    tools_button.press()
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
        ui.find(main, None, ui.COMPOSER_FIELD)
        ui.key("ctrl+t")
        ui.find(main, "page tab", "New tab", showing=True)
        ui.key("ctrl+l")
        ui.type_text(f"http://127.0.0.1:{server.server_address[1]}/")
        ui.key("Return")
        ui.find(main, "heading", "Trail notes", timeout=60)
        ui.find(main, "link", "Next stop", timeout=30)
        ui.find(main, None, re.compile("Pack light for the ridge"), timeout=30)
        ui.screenshot("website-tab-read", main)
        # The address field keeps escaped what would fake a part of the address: slashes
        # drawn by other characters, and a run of spaces that would push the rest out of sight.
        base = f"http://127.0.0.1:{server.server_address[1]}"
        faked = base + "/%E2%88%95%E2%88%95bank.test%E2%81%84login%EF%BC%A0x" + "%20" * 40 + "https://bank.test/"
        open_address(main, faked)
        field = ui.find(main, "text", "Search or enter a URL", showing=True)
        ui.wait_for(lambda: ui.text(field) == faked, what=lambda: f"the address kept escaped, not {ui.text(field)!r}")
        ui.screenshot("website-tab-lookalike-address", main)
        returncode, _ = app.terminate()
        assert returncode == 0
    finally:
        server.shutdown()


# -- website tabs and this machine's network ---------------------------------------------

# A name on loopback and one on a private address of this run's namespace, each with a
# listener on the ports a page might try; site.test is the "public" site.
LOOPBACK_NAME, LOOPBACK_ADDRESS = "loop.test", "127.0.0.5"
PRIVATE_NAME, PRIVATE_ADDRESS = "lan.test", "10.77.0.9"
CANARY_PORTS = (80, 443, 8443)
ATTACK = """<title>Attack</title><link rel="preconnect" href="https://loop.test:8443">
<script>
const targets = ['loop.test', 'loop.test:8443', 'lan.test', 'lan.test:8443'];
const post = (url) => fetch(url, {method: 'POST', mode: 'no-cors', body: 'reboot=1'}).catch(() => 0);
const image = (url) => new Promise((done) => { const i = new Image(); i.onload = i.onerror = () => done(0); i.src = url; });
const socket = (url) => new Promise((done) => { try { const s = new WebSocket(url);
  s.onerror = s.onclose = s.onopen = () => done(0); } catch (e) { done(0); } });
Promise.all(targets.flatMap((host) => [post('https://' + host + '/api'), post('http://' + host + '/api'),
    image('http://' + host + '/i.png'), image('https://' + host + '/i.png'),
    socket('wss://' + host + '/s'), socket('ws://' + host + '/s')]))
  .then(() => fetch('/done')).then(() => { document.title = 'Probed'; });
</script>"""
# No icon to fetch after the load: a later connection to the router is a page's.
ROUTER = "<title>Router</title><link rel=icon href='data:,'><p>Router settings</p>"
# A public site's ways to send a tab to the network without the user: a redirect of the
# address the user typed, by name or literal, and a new tab from a click on a page that is
# one big link, by name or literal. Each is refused in the same words, with no Retry.
REFUSED = "This page cannot open addresses on this computer or its local network."
UNREACHABLE = "The website could not be reached. Check your internet connection or try again later."
REDIRECTS = {"/redir-name": f"http://{PRIVATE_NAME}:8443/x", "/redir-literal": f"http://{PRIVATE_ADDRESS}:8443/x"}
LURES = {"/lure": f"http://{PRIVATE_ADDRESS}:443/", "/lure-name": f"http://{PRIVATE_NAME}:443/"}


def lure(target):
    return (f"<title>Lure</title><a target=_blank href='{target}' style='position:fixed;left:0;"
            "top:0;width:100%;height:100%;display:block'>Open the router</a>")


# Peer connections (WebRTC) with STUN and TURN servers on this machine and its network, by
# address and by name, in the page and in a blank frame it makes; UDP listeners count what
# reaches them.
STUN_PORT = 3478
PEER_ADDRESSES = ("127.0.0.1", LOOPBACK_ADDRESS, PRIVATE_ADDRESS)
PEER = ("<title>Peer</title><script>"
        + ui.peer_connections_script(["127.0.0.1", LOOPBACK_ADDRESS, PRIVATE_ADDRESS, LOOPBACK_NAME, PRIVATE_NAME],
                                     STUN_PORT)
        + "addEventListener('load', async () => { document.title = 'WebRTC ' + await peerConnections();"
        "  document.body.append(Object.assign(document.createElement('p'), {textContent: document.title})); });"
        "</script>")
# A public page's subresources that the site redirects to the router the user opened: by
# name and literal, over http and https. A frame's refused hop never ends its load, so
# those are awaited at the site.
HOP_TARGETS = [f"{scheme}://{host}:80/x" for host in (PRIVATE_NAME, PRIVATE_ADDRESS) for scheme in ("http", "https")]
HOP_KINDS = ("request", "image", "frame")
HOPS = {f"/hop{index}": (kind, target) for index, (kind, target) in
        enumerate((kind, target) for target in HOP_TARGETS for kind in HOP_KINDS)
        if not (kind == "frame" and target.startswith("http:"))}
HOPS_PAGE = ("<title>Hops</title><script>"
             "const request = (url) => fetch(url, {mode: 'no-cors'}).catch(() => 0);"
             "const image = (url) => new Promise((done) => { const i = new Image();"
             "  i.onload = i.onerror = () => done(0); i.src = url; });"
             "const frame = (url) => { const f = document.createElement('iframe'); f.src = url;"
             "  document.body.appendChild(f); };"
             "addEventListener('load', () => Promise.all(["
             + "".join(f"{kind}('{path}')," for path, (kind, _) in HOPS.items())
             + "]).then(() => fetch('/done')).then(() => { document.title = 'Hopped';"
             f"  document.body.append('Requests redirected to the router: {len(HOPS)}'); }}));</script>")


class Canary:
    """Counts the connections made to one address and port; answers HTTP with ROUTER."""

    def __init__(self, address, port):
        self.connections = 0
        self.listener = socket.create_server((address, port))
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            with connection:
                connection.settimeout(5)
                try:
                    if connection.recv(4096)[:1].isalpha():
                        body = ROUTER.encode()
                        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                                           + f"Content-Length: {len(body)}\r\n\r\n".encode() + body)
                except OSError:
                    pass

    def close(self):
        self.listener.close()


class PublicSite:
    """https://site.test on 127.0.0.1:443, trusted by the web engine's NSS store; serves
    the attack page and records the paths asked for."""

    def __init__(self):
        folder = ui.profile_path()
        key, certificate = folder / "site-key.pem", folder / "site-certificate.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=Tessal test site", "-addext", "subjectAltName=DNS:site.test",
                        "-keyout", str(key), "-out", str(certificate)], check=True, capture_output=True)
        store = ui.profile_path("home") / ".pki" / "nssdb"
        store.mkdir(parents=True)
        subprocess.run(["certutil", "-N", "-d", f"sql:{store}", "--empty-password"], check=True, capture_output=True)
        subprocess.run(["certutil", "-A", "-d", f"sql:{store}", "-n", "site.test", "-t", "CP,,", "-i",
                        str(certificate)], check=True, capture_output=True)
        self.requests = []
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                site.requests.append(self.path)
                if self.path in REDIRECTS or self.path in HOPS:
                    self.send_response(302)
                    self.send_header("Location", REDIRECTS.get(self.path) or HOPS[self.path][1])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                pages = {"/attack": ATTACK, "/peer": PEER, "/hops": HOPS_PAGE}
                pages.update({path: lure(target) for path, target in LURES.items()})
                body = pages.get(self.path, "done").encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *_arguments):
                pass

        self.server = ui.serve_https(Handler, certificate, key)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def open_address(main, address):
    field = ui.find(main, "text", "Search or enter a URL", showing=True)
    field.focus()
    ui.key("ctrl+a")
    ui.type_text(address)
    ui.key("Return")


def test_a_public_page_in_a_tab_cannot_reach_this_machine_or_its_network_by_name():
    for tool in ("ip", "openssl", "certutil"):
        assert shutil.which(tool), f"{tool} is needed for this test (scripts/install-deps)"
    subprocess.run(["ip", "address", "add", f"{PRIVATE_ADDRESS}/32", "dev", "lo"], check=True)
    ui.bind_over("/etc/hosts", f"127.0.0.1 localhost\n{LOOPBACK_ADDRESS} {LOOPBACK_NAME}\n"
                 f"{PRIVATE_ADDRESS} {PRIVATE_NAME}\n")
    canaries = {(address, port): Canary(address, port)
                for address in (LOOPBACK_ADDRESS, PRIVATE_ADDRESS) for port in CANARY_PORTS}
    datagrams = {address: ui.Datagrams(address, STUN_PORT) for address in PEER_ADDRESSES}
    site = PublicSite()
    try:
        ui.set_default("selectedLocalModel", MODEL)
        # The web engine's own code frees some objects through a base of another size when a
        # tab moves to another site; that finding is the library's, so it is left out here.
        sanitizer = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "new_delete_type_mismatch=0"]))
        app = ui.start_app(environment={"TESSAL_TEST_PUBLIC_HOSTS": "site.test=127.0.0.1",
                                        "TESSAL_TEST_ALLOW_NO_SANDBOX": "1", "ASAN_OPTIONS": sanitizer})
        main = app.window("Tessal")
        ui.find(main, None, ui.COMPOSER_FIELD)
        ui.key("ctrl+t")
        open_address(main, "https://site.test/attack")
        ui.find(main, "page tab", "Probed", showing=True, timeout=45)
        assert "/done" in site.requests, site.requests
        # The site icon beside the field has a name of its own, and says the page is secure.
        ui.find(main, "push button", "Site information", description="Secure connection", showing=True)
        reached = {f"{address}:{port}": canary.connections for (address, port), canary in canaries.items()
                   if canary.connections}
        assert not reached, f"the public page reached {reached}"
        ui.screenshot("public-page-probed", main)

        # A public page's peer connections send no datagram to this machine or its network:
        # the page has none, and a blank frame's gathers nothing.
        open_address(main, "https://site.test/peer")
        ui.find(main, "page tab", re.compile(r"^WebRTC "), showing=True, timeout=45)
        ui.find(main, "page tab", re.compile(r"^WebRTC none .*ReferenceError$"), showing=True)
        sent = {address: listener.count for address, listener in datagrams.items() if listener.count}
        assert not sent, f"the public page sent UDP to {sent}"
        ui.screenshot("public-page-peer-connections", main)

        # The address the user typed is public: its redirect is that site's, by name or
        # literal, and says so in words, with no Retry that could not help.
        for path in REDIRECTS:
            open_address(main, f"https://site.test{path}")
            ui.find(main, None, REFUSED, showing=True, timeout=45)
            ui.wait_gone(main, "push button", "Retry", showing=True)
            ui.screenshot(f"public-redirect-{path.removeprefix('/redir-')}-refused", main)
        # A tab the page opens on a click is the page's, not the user's, by literal or name.
        for path, target in LURES.items():
            open_address(main, f"https://site.test{path}")
            ui.click(ui.find(main, "link", "Open the router", showing=True, timeout=45))
            opened = target.removeprefix("http://").removesuffix(":443/")
            ui.find(main, "page tab", opened, showing=True, timeout=30)
            ui.find(main, None, REFUSED, showing=True, timeout=45)
            ui.wait_gone(main, "push button", "Retry", showing=True)
            ui.screenshot(f"page-opened-tab-refused{path.removeprefix('/lure')}", main)
        reached = {f"{address}:{port}": canary.connections for (address, port), canary in canaries.items()
                   if canary.connections}
        assert not reached, f"a redirect or a page-opened tab reached {reached}"

        # The router the user opens by its name is theirs to reach.
        open_address(main, f"http://{PRIVATE_NAME}/")
        ui.find(main, "page tab", "Router", showing=True, timeout=45)
        assert canaries[(PRIVATE_ADDRESS, 80)].connections >= 1
        ui.screenshot("router-opened", main)

        # A public page's subresources the site redirects to the router open no
        # connection to it.
        before = canaries[(PRIVATE_ADDRESS, 80)].connections
        open_address(main, "https://site.test/hops")
        ui.find(main, "page tab", "Hopped", showing=True, timeout=45)
        frames = [path for path, (kind, _) in HOPS.items() if kind == "frame"]
        ui.wait_for(lambda: all(path in site.requests for path in frames), what="the frames' hops")
        hopped = canaries[(PRIVATE_ADDRESS, 80)].connections - before
        assert hopped == 0, f"the public page's redirected subresources opened {hopped} connections to the router"
        ui.screenshot("public-page-redirects-to-router-refused", main)

        # Public pages then reach neither the router's other ports nor anything else there.
        open_address(main, "https://site.test/attack")
        ui.find(main, "page tab", "Probed", showing=True, timeout=45)
        reached = {f"{address}:{port}": canary.connections for (address, port), canary in canaries.items()
                   if canary.connections and (address, port) != (PRIVATE_ADDRESS, 80)}
        assert not reached, f"after the router was opened, the public page reached {reached}"
        open_address(main, f"http://{PRIVATE_NAME}/")
        ui.find(main, "page tab", "Router", showing=True, timeout=45)
        ui.screenshot("router-opened-again", main)

        # A search shows the search page's address in the field; that page cannot be
        # reached here, which the tab says in its own words.
        open_address(main, "liman pilotları")
        field = ui.find(main, "text", "Search or enter a URL", showing=True)
        ui.wait_for(lambda: ui.text(field) == "https://duckduckgo.com/?q=liman pilotları",
                    what=lambda: f"the search address in words, not {ui.text(field)!r}")
        ui.find(main, None, "The website could not be reached. Check your internet connection or try again later.",
                showing=True, timeout=30)
        # A page that failed keeps no lock.
        ui.find(main, "push button", "Site information", showing=True)
        ui.wait_gone(main, "push button", "Site information", description="Secure connection", showing=True)
        ui.screenshot("search-unreachable", main)
        returncode, _ = app.terminate()
        assert returncode == 0
    finally:
        site.close()
        for canary in canaries.values():
            canary.close()
        for listener in datagrams.values():
            listener.close()
