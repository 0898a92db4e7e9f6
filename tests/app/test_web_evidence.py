"""Web evidence in the real window. https://site.test is a TLS site on 127.0.0.1:443 of
the run's own network namespace, made public for the application by the test builds'
TESSAL_TEST_PUBLIC_HOSTS; its certificate is trusted by the run's CA bundle (the plain
web client) and by the NSS store in the application's home (the page reader's headless
Chromium). A chat with a link sends the article's text as evidence; a website analysis
appends the pages it read and the one it could not; in Work mode the agent reads a page
whose text only its script writes (after one that answers with a bot challenge and is
named as one, and after one whose script finds no peer connection to send UDP with), in a
reading tab whose reader is the one Chromium
left running and which shows the reader's picture of the page, and none is left after
the quit."""

import http.server
import json
import pathlib
import re
import shutil
import subprocess

import tessal_atspi as ui

CHAT_MODEL = "tiny:1b"
AGENT_MODEL = "devstral-small-2:24b"
SITE = "https://site.test"
ARTICLE = "The lighthouse keeper counted forty-two ships in one night."
SCRIPTED = "This sentence was written by the page's script."
# A page whose script tries peer connections (WebRTC) with STUN and TURN servers on loopback
# and on an address of the run's own network namespace, in the page and in a blank frame it
# makes, and writes what it saw; UDP listeners there count what reaches them.
STUN_ADDRESSES, STUN_PORT = ("127.0.0.1", "10.77.0.9"), 3478
PEER_SEEN = "Peer connections: none none ReferenceError"
PEER = ("<title>Peer page</title><main id=m></main><script>"
        + ui.peer_connections_script(STUN_ADDRESSES, STUN_PORT)
        + "(async () => { document.getElementById('m').innerText = 'Peer connections: ' + await peerConnections();"
        " })();</script>")
VERIFICATION = "This website requires human verification before it can be read."

PAGES = {
    "/": "<title>Site home</title><main><h1>Harbour notes</h1><p>Notes about the harbour and its light.</p>"
         "<a href='/article'>The article</a> <a href='/about'>About</a></main>",
    "/article": f"<title>Lighthouse</title><main><h1>Lighthouse</h1><p>{ARTICLE}</p></main>",
    "/about": "<title>About</title><main><p>Written by the harbour society.</p></main>",
    "/script-only": "<title>Script page</title><body><script>const p = document.createElement('p');"
                    f"p.textContent = \"{SCRIPTED}\"; document.body.appendChild(p);</script></body>",
    "/peer": PEER,
}
SITEMAP = ("<?xml version='1.0' encoding='UTF-8'?><urlset xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'>"
           + "".join(f"<url><loc>{SITE}{path}</loc></url>" for path in ("/", "/article", "/about", "/missing"))
           + "</urlset>")


class Site:
    """The loopback site: PAGES as HTML, robots.txt naming the sitemap, the sitemap, and
    404 for everything else (/missing among them). Records the paths it was asked for."""

    def __init__(self, folder):
        self.requests = []
        self.key, self.certificate = folder / "site-key.pem", folder / "site-certificate.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=Tessal test site", "-addext", "subjectAltName=DNS:site.test",
                        "-keyout", str(self.key), "-out", str(self.certificate)],
                       check=True, capture_output=True)
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                site.requests.append(self.path)
                if self.path in PAGES:
                    return self._send(200, "text/html; charset=utf-8", PAGES[self.path])
                if self.path == "/robots.txt":
                    return self._send(200, "text/plain", f"User-agent: *\nAllow: /\nSitemap: {SITE}/sitemap.xml\n")
                if self.path == "/sitemap.xml":
                    return self._send(200, "application/xml", SITEMAP)
                if self.path == "/challenge":
                    return self._send(403, "text/html", "<title>Just a moment...</title>", {"cf-mitigated": "challenge"})
                self._send(404, "text/html", "<title>Not found</title><main>Nothing here.</main>")

            def _send(self, status, kind, text, headers=None):
                body = text.encode()
                self.send_response(status)
                for name, value in (headers or {}).items():
                    self.send_header(name, value)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *_arguments):
                pass

        self.server = ui.serve_https(Handler, self.certificate, self.key)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def serve_site():
    """Starts the site and makes the application trust it: the CA bundle for the plain
    client, the NSS store of the application's home for the page reader."""
    for tool in ("mount", "openssl", "certutil"):
        if shutil.which(tool) is None:
            raise AssertionError(f"{tool} is needed for the loopback site (scripts/install-deps)")
    site = Site(ui.profile_path())
    bundle = pathlib.Path("/etc/ssl/certs/ca-certificates.crt")
    ui.bind_over(str(bundle), bundle.read_text() + site.certificate.read_text())
    store = ui.profile_path("home") / ".pki" / "nssdb"
    store.mkdir(parents=True)
    subprocess.run(["certutil", "-N", "-d", f"sql:{store}", "--empty-password"], check=True, capture_output=True)
    subprocess.run(["certutil", "-A", "-d", f"sql:{store}", "-n", "site.test", "-t", "P,,", "-i",
                    str(site.certificate)], check=True, capture_output=True)
    return site


def start(model):
    ui.set_engine_models([f"{model}\t24B\tQ4_K_M"] if model == AGENT_MODEL else [model])
    ui.set_default("selectedLocalModel", model)
    if model == AGENT_MODEL:
        ui.set_default("projectCommandApprovalMode", "fullAccess")
    # The run is root in its own user namespace, where Chromium's sandbox cannot start.
    app = ui.start_app(environment={"TESSAL_TEST_PUBLIC_HOSTS": "site.test=127.0.0.1",
                                    "TESSAL_TEST_ALLOW_NO_SANDBOX": "1"})
    return app, app.window("Tessal")


def chat_bodies(text):
    """The chat requests' bodies that carry `text`."""
    return [r["body"] for r in ui.engine_requests("/api/chat") if text in r["body"]]


def saved_reply(prompt):
    """The saved assistant message that answers `prompt`."""
    path = ui.storage_path("conversations.json")
    for chat in json.loads(path.read_text()) if path.exists() else []:
        messages = chat["messages"]
        for index, message in enumerate(messages[:-1]):
            if message["role"] == "user" and message["content"] == prompt:
                return messages[index + 1]
    return None


def activity_titles(message):
    return [entry.get("title") for entry in (message or {}).get("activity", {}).get("entries", [])]


def processes():
    """Every process as {pid: (parent, start time, command line)}."""
    found = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            command = (entry / "cmdline").read_bytes().split(b"\0")
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        found[int(entry.name)] = (int(fields[1]), fields[19], command)
    return found


def chromium_below(pid):
    """The Chromium processes below `pid`, each as (pid, start time), and how many of them
    are browsers `pid` started itself (the rest are their helpers)."""
    table = processes()
    below, grew = {pid}, True
    while grew:
        grew = False
        for child, (parent, _, _) in table.items():
            if parent in below and child not in below:
                below.add(child)
                grew = True
    chromium = [(child, table[child][1]) for child in below
                if child != pid and b"chromium-headless-shell" in table[child][2][0]]
    return chromium, sum(1 for child, _ in chromium if table[child][0] == pid)


def alive(found):
    """Those of `found` (pid, start time) that still run (a reused pid has another start)."""
    table = processes()
    return [(pid, start) for pid, start in found if pid in table and table[pid][1] == start]


def test_a_chat_link_is_read_as_evidence():
    site = serve_site()
    try:
        app, main = start(CHAT_MODEL)
        ui.find(main, None, "Chat").press()
        ui.engine_reply("The keeper counted forty-two ships.")
        prompt = f"Summarise {SITE}/article"
        ui.send_task(main, prompt)
        ui.find(main, None, "The keeper counted forty-two ships.", timeout=30)
        assert "/article" in site.requests, site.requests
        body = ui.wait_for(lambda: chat_bodies(ARTICLE), what="the request with the article's text")[0]
        content = json.loads(body)["messages"][-1]["content"]
        assert "<web-evidence retrieved-at=" in content and f"Page: {SITE}/article" in content, content[-2000:]
        assert ARTICLE in content, content[-2000:]
        # The reply's activity: the search step, then the source it read.
        titles = ui.wait_for(lambda: activity_titles(saved_reply(prompt)), what="the saved activity")
        assert "Reading a source" in titles[titles.index("Searching the web"):], titles
        ui.find(main, "push button", re.compile(r"^Worked for ")).press()
        ui.find(main, None, "Reading a source", timeout=30)
        ui.screenshot("web-evidence", main)
        returncode, _ = app.terminate()
        assert returncode == 0
    finally:
        site.close()


def test_a_website_analysis_lists_what_it_read():
    site = serve_site()
    try:
        app, main = start(CHAT_MODEL)
        ui.find(main, None, "Chat").press()
        ui.engine_reply("The site is about the harbour.")
        # A whole-site request names its scope ("whole website"); "the website" alone is a
        # question about one page.
        prompt = f"Analyze the whole website {SITE}"
        ui.send_task(main, prompt)
        ui.find(main, None, "Pages that could not be read", timeout=45)
        ui.find(main, None, "Pages analyzed")
        reply = ui.wait_for(lambda: (saved_reply(prompt) or {}).get("content", "").count("Pages that could not be read"),
                            what="the saved appendix") and saved_reply(prompt)["content"]
        analyzed, unreadable = reply.split("## Pages analyzed")[1].split("## Pages that could not be read")
        for path in ("/", "/article", "/about"):
            assert f"- <{SITE}{path}>" in analyzed, reply
        assert f"- <{SITE}/missing>" in unreadable and "/article" not in unreadable, reply
        assert "/robots.txt" in site.requests and "/sitemap.xml" in site.requests, site.requests
        evidence = json.loads(chat_bodies("Written by the harbour society.")[0])["messages"][-1]["content"]
        assert evidence.startswith('<web-evidence site-wide="true">') and ARTICLE in evidence, evidence
        ui.screenshot("website-analysis", main)
        returncode, _ = app.terminate()
        assert returncode == 0
    finally:
        site.close()


def test_the_agent_reads_a_scripted_page_in_a_reading_tab():
    assert shutil.which("ip"), "ip is needed for this test (scripts/install-deps)"
    # An address of this run's network namespace alone.
    subprocess.run(["ip", "address", "add", f"{STUN_ADDRESSES[1]}/32", "dev", "lo"], check=True)
    datagrams = [ui.Datagrams(address, STUN_PORT) for address in STUN_ADDRESSES]
    site = serve_site()
    try:
        demo = ui.profile_path("home") / "demo"
        demo.mkdir()
        app, main = start(AGENT_MODEL)
        ui.open_project(main, "demo")
        ui.find(main, None, "Work").press()
        ui.engine_agent_steps([
            {"tool": "read_web_page", "arguments": {"url": f"{SITE}/peer"}},
            {"tool": "read_web_page", "arguments": {"url": f"{SITE}/challenge"}},
            {"tool": "read_web_page", "arguments": {"url": f"{SITE}/script-only"}},
            {"reply": "The page says its script wrote it."},
        ])
        ui.send_task(main, "Read the script page")
        ui.find(main, None, "The page says its script wrote it.", timeout=45)
        # The tool's result, as the engine got it: the text only the script wrote.
        results = [message for body in chat_bodies(SCRIPTED) for message in json.loads(body)["messages"]
                   if message["role"] == "tool"]
        assert results and SCRIPTED in results[-1]["content"], results
        # A bot challenge in place of a page is named as one, not as a page out of reach.
        assert VERIFICATION in results[-2]["content"], results
        # A read page has no peer connection, in any frame, and sends no datagram.
        assert PEER_SEEN in results[-3]["content"], results
        sent = {listener.listener.getsockname(): listener.count for listener in datagrams if listener.count}
        assert not sent, f"a read page sent UDP to {sent}"
        # The read was a rendered one, in the response's reading tab: its reader keeps
        # one browser for the response's next page.
        assert "/script-only" in site.requests
        chromium, browsers = chromium_below(app.pid)
        assert browsers == 1, chromium
        worked = ui.find(main, "push button", re.compile(r"^Worked for "))
        worked.press()
        ui.wait_for(lambda: worked.description == "Hide task timeline", what="the task timeline shown")
        # The turn's steps, all within moments, stand under one time stamp, not one each.
        stamps = [label.name for label in ui.find_all(main, "label", re.compile(r"^\d{1,2}:\d{2}"), showing=True)]
        assert stamps and len(stamps) == len(set(stamps)), stamps
        ui.screenshot("agent-read-page", main)
        # The reading tab shows the reader's picture of the page, which takes no input.
        # Its chip is in the hidden strip while the conversation is shown; pressed all the same.
        ui.find(main, "page tab", re.compile(r"^(Script page|site\.test)$")).press()
        ui.find(main, "page tab list", "Tabs", showing=True)
        ui.find(main, "image", "Page the assistant is reading", showing=True)
        ui.screenshot("reading-tab", main)
        returncode, _ = app.terminate()
        assert returncode == 0
        ui.wait_for(lambda: not alive(chromium), what="no Chromium left after the quit", timeout=10)
    finally:
        site.close()
        for listener in datagrams:
            listener.close()
