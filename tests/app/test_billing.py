"""Balances and the key backup in the real window. A DeepSeek connection "Deep" with the
key "sk-test" is saved; api.deepseek.com resolves (through a private /etc/hosts in the
run's own mount namespace) to a TLS stand-in on 127.0.0.1:443 whose certificate the
run's CA bundle trusts, so the application's fixed-host balance client runs unchanged.
Settings, Billing shows the card's balance, then the provider's rate limit after a
manual refresh, then OpenAI's billing page embedded (the stand-in's page, trusted through
the private home's NSS database) and its sign-in that needs the browser; under Models,
"Local authentication" shows the backup's status and Retry."""

import http.server
import re
import json
import pathlib
import shutil
import subprocess
import uuid

import tessal_atspi as ui

SERVICE = "com.tessal.model-connections"
# The amount as the interface writes it, whatever space ICU puts after the code.
BALANCE = re.compile(r"^USD\s12\.50$")
HOSTS = ("api.deepseek.com", "openrouter.ai", "platform.openai.com", "login.example.com")
BILLING_PAGE = "/settings/organization/billing/overview"
# The stand-in's billing page: it shows, then moves on to a sign-in on another host.
BILLING_HTML = (b"<!doctype html><html><head><title>Billing</title></head><body><h1>Credit balance</h1>"
                b"<script>setTimeout(function () { location.href = 'https://login.example.com/sign-in'; }, 500);"
                b"</script></body></html>")


class BalanceFake:
    """Answers DeepSeek's balance request as `mode` says: "ok" (12.50 USD) or "limited"
    (429 with Retry-After 600). Every other path is 404."""

    def __init__(self, folder):
        self.mode = "ok"
        self.requests = []
        key, certificate = folder / "fake-key.pem", folder / "fake-certificate.pem"
        names = ",".join(f"DNS:{host}" for host in HOSTS)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=Tessal test balances", "-addext", f"subjectAltName={names}",
                        "-keyout", str(key), "-out", str(certificate)],
                       check=True, capture_output=True)
        self.certificate = certificate
        fake = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                fake.requests.append((self.path, self.headers.get("Authorization")))
                if self.path == BILLING_PAGE:
                    return self._send(200, BILLING_HTML, {"Content-Type": "text/html"})
                if self.path != "/user/balance":
                    return self._send(404, b"{}")
                if fake.mode == "limited":
                    return self._send(429, b'{"error":"slow down"}', {"Retry-After": "600"})
                body = {"is_available": True, "balance_infos": [
                    {"currency": "USD", "total_balance": "12.50", "granted_balance": "0.00",
                     "topped_up_balance": "12.50"}]}
                self._send(200, json.dumps(body).encode())

            def _send(self, status, body, headers=None):
                self.send_response(status)
                headers = dict(headers or {})
                self.send_header("Content-Type", headers.pop("Content-Type", "application/json"))
                self.send_header("Content-Length", str(len(body)))
                for name, value in headers.items():
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *_arguments):
                pass

        self.server = ui.serve_https(Handler, certificate, key)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def serve_balances():
    fake = BalanceFake(ui.profile_path())
    ui.bind_over("/etc/hosts", "127.0.0.1 localhost " + " ".join(HOSTS) + "\n")
    bundle = pathlib.Path("/etc/ssl/certs/ca-certificates.crt")
    ui.bind_over(str(bundle), bundle.read_text() + fake.certificate.read_text())
    return fake


def trust_in_home(certificate):
    """The web engine trusts the NSS database of the application's HOME, not the CA bundle."""
    database = ui.profile_path("home/.pki/nssdb")
    database.mkdir(parents=True, exist_ok=True)
    subprocess.run(["certutil", "-N", "-d", f"sql:{database}", "--empty-password"], check=True, capture_output=True)
    subprocess.run(["certutil", "-A", "-d", f"sql:{database}", "-n", "tessal-test", "-t", "C,,",
                    "-i", str(certificate)], check=True, capture_output=True)


def seed_deep_connection():
    connection_id = str(uuid.uuid4()).upper()
    profile = {"id": connection_id, "name": "Deep", "kind": "openAICompatible",
               "endpoint": "https://api.deepseek.com", "selectedModel": "deepseek-chat", "settings": {}}
    path = ui.storage_path("model-connections.json")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps({"profiles": [profile], "activeConnectionID": connection_id,
                                "builtinSettings": {}}))
    # Under the application's own schema, as it stores a key itself.
    subprocess.run(["secret-tool", "store", "--label=Deep", "xdg:schema", "ai.tessal.desktop.GenericPassword",
                    "service", SERVICE, "account", connection_id],
                   input="sk-test", text=True, check=True, timeout=30)
    return connection_id


def test_the_billing_page_shows_a_balance_and_a_rate_limit():
    if shutil.which("mount") is None or shutil.which("openssl") is None or shutil.which("certutil") is None:
        raise AssertionError("mount, openssl and certutil are needed for the balance stand-in")
    fake = serve_balances()
    try:
        seed_deep_connection()
        trust_in_home(fake.certificate)
        # The web engine runs without its sandbox only as root in tests; its own library
        # frees some objects through a base of another size, which is not this code's.
        # The web engine reaches the network only through the application's checking proxy,
        # which admits the loopback stand-in for the billing hosts as public in test builds.
        app = ui.start_app(environment={
            "TESSAL_TEST_PUBLIC_HOSTS": " ".join(f"{host}=127.0.0.1" for host in HOSTS),
            "TESSAL_TEST_ALLOW_NO_SANDBOX": "1",
            "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu",
            "ASAN_OPTIONS": ui.ASAN_OPTIONS + ":new_delete_type_mismatch=0"})
        settings = ui.open_settings(app, "Billing")
        card = ui.find(settings, None, "Deep", timeout=30)
        ui.find(settings, None, BALANCE, timeout=30)
        ui.find(settings, None, "Account balance")
        ui.find(settings, None, "Account balance reported by DeepSeek. Currencies are shown separately.")
        assert ("/user/balance", "Bearer sk-test") in fake.requests, fake.requests
        ui.screenshot("billing-balance", settings)

        fake.mode = "limited"
        ui.find(settings, "push button", "Refresh").wait_enabled().press()
        ui.find(settings, None, "The provider limited balance requests. Tessal will retry later.", timeout=30)
        # The retry date holds back the next request (the button is drawn disabled; the
        # balances' unit tests check that it cannot start one).
        assert [path for path, _ in fake.requests].count("/user/balance") == 2, fake.requests
        # The last balance stays, marked as the last known one while the failure shows.
        ui.find(settings, None, re.compile(r"^Last: USD\s12\.50$"))
        ui.screenshot("billing-limited", settings)
        assert card is not None

        ui.find(settings, "push button", "View OpenAI balance").press()
        ui.find(settings, None, "Official OpenAI billing", timeout=30)
        ui.find(settings, None, "platform.openai.com", timeout=30)
        ui.find(settings, None, "This sign-in needs your browser. Open OpenAI billing in your browser to view "
                                "the real balance.", timeout=60)
        assert BILLING_PAGE in [path for path, _ in fake.requests], fake.requests
        assert "/sign-in" not in [path for path, _ in fake.requests], fake.requests
        ui.screenshot("billing-page", settings)
        # The page's icon buttons are targets of 28 pixels at least.
        for name in ("Refresh", "Close billing page"):
            area = [b for b in settings.find_all("push button", name) if "showing" in b.states][-1].geometry
            assert area.width >= 28 and area.height >= 28, (name, area)
        ui.find(settings, "push button", "Close billing page").press()
        ui.find(settings, None, "Deep", timeout=30)
        ui.find(settings, "push button", "Sign out of OpenAI billing", timeout=30)

        ui.find(settings, "push button", "Models").press()
        ui.find(settings, None, "Local authentication", timeout=30)
        ui.find(settings, "label", "Not configured", timeout=30)
        retry = ui.find(settings, "push button", "Retry")
        retry.press()
        ui.find(settings, "label", "Not configured", timeout=30)
        ui.screenshot("key-backup-row", settings)
        returncode, _ = app.terminate()
        assert returncode == 0
    finally:
        fake.close()
