"""Importing a model by its link: a small GGUF file served on the loopback interface is
found as one variant with its size, named from its file, downloaded and imported into the
scripted engine, which then lists it. The section's texts arrive as plain text."""

import functools
import http.server
import pathlib
import re
import struct
import tempfile
import threading

import tessal_atspi as ui

NAME = "tiny-model"
STATUS = f"Imported {NAME}:latest. Select it in the model picker."


def gguf_bytes():
    """A GGUF file of version 3 with no tensors and no metadata, padded to 4 KiB: enough
    for the header check and the digest, small enough to serve in an instant."""
    header = b"GGUF" + struct.pack("<IQQ", 3, 0, 0)
    return header + bytes(4096 - len(header))


class FileServer:
    """A loopback HTTP server of one folder (GET and HEAD with Content-Length)."""

    def __init__(self, folder):
        handler = functools.partial(Quiet, directory=str(folder))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.server.server_address[1]
        self.requests = []
        self.server.requests = self.requests
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, name):
        return f"http://127.0.0.1:{self.port}/{name}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        self.server.requests.append(f"{self.command} {self.path}")


def open_models_page():
    app = ui.start_app()
    settings = ui.open_settings(app, "Models")
    # The page's refresh has found the engine.
    ui.find(settings, None, "Refresh", timeout=30)
    return app, settings


def test_a_gguf_link_is_found_and_imported():
    folder = pathlib.Path(tempfile.mkdtemp(prefix="tessal-gguf-"))
    (folder / f"{NAME}.gguf").write_bytes(gguf_bytes())
    server = FileServer(folder)
    try:
        app, settings = open_models_page()
        field = ui.find(settings, None, "Model source URL")
        field.focus()
        ui.type_text(server.url(f"{NAME}.gguf"))
        ui.find(settings, "push button", "Find variants").press()
        ui.find(settings, None, "1 available variant", timeout=30)
        # The size the server announced, formatted as a file size.
        ui.find(settings, None, re.compile(r"^\d+ kB weights$|^\d+ KB weights$"))
        ui.screenshot("variant found", settings)
        ui.find(settings, "push button", "Download & import").press()
        ui.find(settings, None, STATUS, timeout=60)
        ui.screenshot("import", settings)
        # The engine took the blob and created the model under the proposed name.
        paths = [request["path"] for request in ui.engine_requests()]
        assert any(path.startswith("/api/blobs/sha256:") for path in paths), paths
        create = [request for request in ui.engine_requests() if request["path"] == "/api/create"]
        assert create and f'"model":"{NAME}:latest"' in create[-1]["body"], create
        assert any(request.startswith("HEAD ") for request in server.requests), server.requests
        assert any(request.startswith("GET ") for request in server.requests), server.requests
        returncode, _ = app.terminate()
        assert returncode == 0
    finally:
        server.close()


def test_a_link_without_a_scheme_says_so():
    app, settings = open_models_page()
    field = ui.find(settings, None, "Model source URL")
    field.focus()
    ui.type_text("example.com/model.gguf")
    ui.key("Return")
    ui.find(settings, None, "Enter a complete model source URL.")
    ui.screenshot("incomplete link", settings)
    returncode, _ = app.terminate()
    assert returncode == 0
