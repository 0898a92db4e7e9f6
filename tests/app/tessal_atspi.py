"""Drives the Tessal application in a real window over AT-SPI, for tests/app/test_*.py.

A test file is a plain Python module with functions named test_*; run-app-test runs them
in file order on a private desktop (see its docstring), each with a fresh home and XDG
folders, and stops whatever application a test left running. A test fails by raising
(a plain `assert` is fine). Every AT-SPI search waits up to its timeout and, when nothing
matches, fails with a dump of the tree it searched.

    import tessal_atspi as ui

    def test_settings_opens_with_ctrl_comma():
        app = ui.start_app()
        main = app.window("Tessal")
        ui.screenshot("main window", main)
        ui.find(main, "push button", "Chats").press()
        ui.key("ctrl+comma")
        settings = app.window("Settings")
        assert ui.geometry(settings).width >= 901
        ui.key("Escape")
        returncode, seconds = app.terminate()
        assert returncode == 0 and seconds <= 3.5
        assert ui.storage_path("conversations.json").exists()

    def test_second_instance_raises_the_first():
        first = ui.start_app()
        first.window("Tessal")
        ui.cover_screen()
        second = ui.start_app()
        assert second.wait_exit() == 0
        ui.wait_for(lambda: ui.active_window().pid == first.pid, what="the first window raised")

The API, by what it works on:
- the application: start_app(*arguments) -> App; App.window(name) / App.windows();
  App.wait_exit(timeout) -> return code; App.terminate(limit) -> (return code, seconds)
  after SIGTERM; App.kill(); App.pid; App.log_text().
- controls: find(root, role, name, timeout) -> Element; find_all(root, role, name);
  wait_gone(root, role, name, timeout); click(element) and hover(element) with the pointer. A role is an Atspi.Role or its AT-SPI name
  ("push button", "frame", "label", "text", "menu item", "check box", "list item");
  a name is the exact accessible name, a compiled regular expression (searched), or a
  function of the name. Element: .name, .role, .description, .states, .text, .geometry,
  .press(), .focus(), .set_text(text), .find(...), .children(), .dump().
- open_settings(app, "Models") -> the settings window, on a section if named.
- the keyboard, over XTest (as a person types): type_text("Hello"), key("ctrl+comma"),
  key("Return"), key("ctrl+shift+o"); keys_at_once("Return", "ctrl+q") with no pause
  between them; key names are X keysym names; set_clipboard(data,
  target) puts bytes on the clipboard and waits until it serves them.
- peers: start_compatible_server(*options) -> the base address of an OpenAI-compatible
  server on loopback; secret_lookup(service, account) -> what the keyring holds;
  serve_https(handler, certificate, key, port); Datagrams(address, port) counts the UDP
  datagrams that reach it; peer_connections_script(hosts, port) -> a page script whose
  peerConnections() tries WebRTC with STUN and TURN servers there.
- the desktop: screenshot(step, element=None) -> PNG path (the whole screen, or cropped
  to the element; taken at once, the file written in the background by the test's end); active_window() -> Window(id, pid, title) from the window manager;
  cover_screen() starts another window over everything (for checks that a window is
  raised); `with window_manager_held():` stops the window manager for a block;
  x_window_states(title) -> the map states of the X windows so titled; storage_path(name) -> the application's storage root / name;
  engine_requests(path=None) -> what the scripted engine received; bind_over(path, text)
  mounts a private /etc/hosts or CA bundle for this run.
- waiting for anything else: wait_for(condition, timeout, what) -> the condition's first
  true value.

The application runs with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 and QT_ACCESSIBILITY=1, and
with ASan leak checking on, leaks under Qt and the system libraries suppressed through
tests/sanitizer-suppressions.txt; a sanitizer report in its output fails the test.
"""

import collections
import contextlib
import http.server
import json
import os
import pathlib
import re
import shlex
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import threading
import time
import zlib

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

DEFAULT_TIMEOUT = 10.0
# Reports name modules and offsets (symbolize=0): matching the system libraries' leaks
# against the suppressions then needs no symbolizer run over the whole program at each
# exit; scripts/test symbolizes whatever report reaches its output.
ASAN_OPTIONS = "halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:symbolize=0"
WINDOW_TIMEOUT = 30.0  # the first window of a sanitizer build takes a few seconds
SOURCE_TESTS = pathlib.Path(__file__).resolve().parent.parent

Rect = collections.namedtuple("Rect", "x y width height")
Window = collections.namedtuple("Window", "id pid title")


class NotFound(AssertionError):
    pass


session = None  # set by run-app-test before the test file is loaded

Atspi.init()
# libatspi gives up on a call after 0.8 s by default; a sanitizer build of the application
# on a busy machine may take longer to answer a press that opens a page.
Atspi.set_timeout(int(DEFAULT_TIMEOUT * 1000), int(WINDOW_TIMEOUT * 1000))


def _pump():
    """Lets libatspi take the events that keep its cache true."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


# -- the run ------------------------------------------------------------------------------

class Session:
    """What run-app-test made for the run, and the state of the test that runs."""

    def __init__(self, app, screenshots, logs, engine_log, runtime, profiles, engine=None, engine_script=None):
        self.app_executable = pathlib.Path(app)
        self.engine_script = pathlib.Path(engine_script) if engine_script else None
        self.screenshots_root = pathlib.Path(screenshots)
        self.logs_root = pathlib.Path(logs)
        self.engine_log = pathlib.Path(engine_log)
        self.runtime = pathlib.Path(runtime)
        self.profiles = pathlib.Path(profiles)
        self.engine = engine
        self.test = None
        self.apps = []
        self.helpers = []
        self.step = 0
        self.pending_screenshots = []

    def begin(self, test):
        self.test = test
        self.apps, self.helpers, self.step = [], [], 0
        self.profile = self.profiles / test
        shutil.rmtree(self.profile, ignore_errors=True)
        for folder in ("home", "data", "config", "cache", "state"):
            (self.profile / folder).mkdir(parents=True)
        self.profile.chmod(0o700)
        (self.logs_root / test).mkdir(parents=True, exist_ok=True)
        if self.engine is not None:
            self.engine.ensure_engine()
        if self.engine_script:
            self.engine_script.unlink(missing_ok=True)
            for name in ("engine-agent.json", "engine-agent.json.released"):
                self.engine_script.with_name(name).unlink(missing_ok=True)

    def end(self):
        self.finish_screenshots()
        for process in self.helpers:
            if process.poll() is None:
                process.kill()
            process.wait()
        for app in self.apps:
            app.kill()
        if self.engine_script:
            # A reply the test left held ends with it: its connection is gone.
            self.engine_script.with_suffix(".released").write_text("")

    @property
    def data_home(self):
        return self.profile / "data"

    def app_environment(self, extra):
        environment = dict(os.environ)
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                     "no_proxy", "NO_PROXY", "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER"):
            environment.pop(name, None)
        environment.update({
            "HOME": str(self.profile / "home"),
            "XDG_DATA_HOME": str(self.profile / "data"),
            "XDG_CONFIG_HOME": str(self.profile / "config"),
            "XDG_CACHE_HOME": str(self.profile / "cache"),
            "XDG_STATE_HOME": str(self.profile / "state"),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "GSETTINGS_BACKEND": "memory",
            "LANG": "C.UTF-8",
            # As scripts/test runs every test; leaks inside Qt and the other system
            # libraries are suppressed by library name in the one suppressions file.
            "ASAN_OPTIONS": ASAN_OPTIONS,
            "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1",
            "LSAN_OPTIONS": f"suppressions={SOURCE_TESTS / 'sanitizer-suppressions.txt'}:print_suppressions=0",
        })
        environment.update(extra or {})
        return environment

    def next_log(self, stem):
        folder = self.logs_root / self.test
        index = 1
        while (folder / f"{stem}-{index}.log").exists():
            index += 1
        return folder / f"{stem}-{index}.log"

    def screenshot(self, step, element=None):
        self.step += 1
        slug = re.sub(r"[^A-Za-z0-9]+", "-", step).strip("-").lower() or "step"
        path = self.screenshots_root / self.test / f"{self.step:02d}-{slug}.png"
        path.parent.mkdir(parents=True, exist_ok=True)
        area = element.geometry if isinstance(element, Element) else element
        picture = _keys().grab_screen()
        # The picture is taken now; turning it into a PNG waits for no one (finish_screenshots()).
        self.pending_screenshots.append(_encoder().submit(lambda: _write_png(path, *_crop(picture, area))))
        return path

    def finish_screenshots(self):
        """Waits until every screenshot taken so far is written; raises what failed."""
        pending, self.pending_screenshots = self.pending_screenshots, []
        for written in pending:
            written.result()

    def check_sanitizer_reports(self):
        for app in self.apps:
            text = app.log_text()
            match = re.search(r"^.*(ERROR: (Address|Leak)Sanitizer|runtime error:).*$", text, re.MULTILINE)
            if match:
                start = max(0, match.start() - 200)
                raise AssertionError(f"sanitizer report in {app.log}:\n{text[start:start + 4000]}")

    def log_tails(self, lines=40):
        parts = []
        for app in self.apps:
            tail = app.log_text().splitlines()[-lines:]
            parts.append(f"--- last lines of {app.log} ---\n" + "\n".join(tail) + "\n")
        return "".join(parts)


# -- the local engine ---------------------------------------------------------------------

def stop_engine():
    """No engine answers on 127.0.0.1:11434 until the test starts one (the next test has it)."""
    _session().engine.stop_engine()


def set_engine_models(lines):
    """The models the engine lists from now on, as a pull from its command line would:
    one "name[<TAB>parameter_size[<TAB>quantization]]" a line."""
    _session().engine.engine_models.write_text("".join(f"{line}\n" for line in lines))


def install_fake_ollama(signal_log, start_delay=1.0, environment_log=None):
    """Puts an "ollama" into the application's ~/.local/bin whose "serve" runs the scripted
    engine on the engine's address after `start_delay` seconds (so that the start can be
    seen on screen); the engine writes the signal that ended it to `signal_log`. With
    `environment_log`, each start appends the environment it was given there."""
    run = _session()
    folder = run.profile / "home" / ".local" / "bin"
    folder.mkdir(parents=True, exist_ok=True)
    command = " ".join(shlex.quote(part) for part in run.engine.engine_command() + ["--signal-log", str(signal_log)])
    record = f"/usr/bin/env >> {shlex.quote(str(environment_log))}\n" if environment_log else ""
    script = folder / "ollama"
    script.write_text(f"#!/bin/sh\n[ \"$1\" = serve ] || exit 2\n{record}/usr/bin/sleep {start_delay}\nexec {command}\n")
    script.chmod(0o755)
    return script


def start_compatible_server(*arguments):
    """Starts the OpenAI-compatible server of tests/support (tessal_compatible_server, built
    beside the scripted engine) on a free loopback port, with its options ("--api-key",
    "--model", "--reply", "--log"); returns its base address, "http://127.0.0.1:PORT/v1".
    It stops at the test's end."""
    run = _session()
    executable = run.engine.engine_executable.with_name("tessal_compatible_server")
    process = subprocess.Popen([str(executable), *arguments], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, start_new_session=True)
    run.helpers.append(process)
    announcement = process.stdout.readline()
    match = re.fullmatch(r"port (\d+)\n?", announcement)
    if not match:
        raise AssertionError(f"the compatible server did not start: {announcement!r}")
    return f"http://127.0.0.1:{match.group(1)}/v1"


def secret_lookup(service, account):
    """The secret the keyring holds for these attributes (as the application stores API
    keys), or None."""
    result = subprocess.run(["secret-tool", "lookup", "service", service, "account", account],
                            capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
    return result.stdout if result.returncode == 0 else None


def _session():
    if session is None or session.test is None:
        raise RuntimeError("tessal_atspi is used outside run-app-test")
    return session


# -- the application ----------------------------------------------------------------------

class App:
    """One Tessal process started by the test; stopped at the test's end if still running."""

    def __init__(self, arguments=(), environment=None):
        run = _session()
        self.log = run.next_log("tessal")
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen([str(run.app_executable), *arguments], stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=subprocess.STDOUT, cwd=run.profile / "home",
                                            env=run.app_environment(environment), start_new_session=True)
        self.pid = self.process.pid
        run.apps.append(self)

    @property
    def returncode(self):
        return self.process.poll()

    def running(self):
        return self.process.poll() is None

    def log_text(self):
        return self.log.read_text(errors="replace") if self.log.exists() else ""

    def application(self, timeout=WINDOW_TIMEOUT):
        """The process's node on the accessibility bus."""
        def registered():
            if not self.running():
                raise AssertionError(f"Tessal exited with {self.returncode} before it showed a window\n"
                                     + self.log_text()[-3000:])
            desktop = Atspi.get_desktop(0)
            for index in range(desktop.get_child_count()):
                child = desktop.get_child_at_index(index)
                with contextlib.suppress(GLib.Error):
                    if child is not None and child.get_process_id() == self.pid:
                        return child
            return None
        return Element(_wait(registered, timeout, lambda: f"process {self.pid} on the accessibility bus"))

    def windows(self):
        """The process's top-level windows, as they stand (a Qt Quick window is a frame)."""
        application = self.application()
        application.accessible.clear_cache()
        return application.children()

    def window(self, name="Tessal", timeout=WINDOW_TIMEOUT):
        """The top-level window with this accessible name (its title), once it is on
        screen."""
        application = self.application(timeout)
        matches = _name_matcher(name)

        def shown():
            if not self.running():
                raise AssertionError(f"Tessal exited with {self.returncode}\n" + self.log_text()[-3000:])
            application.accessible.clear_cache()
            _pump()
            for child in application.children():
                if matches(child.name) and "showing" in child.states:
                    return child
            return None
        return _wait(shown, timeout, lambda: f"a window named {name!r}\n{application.dump(depth=1)}")

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """The process's return code; fails when it is still running after `timeout` s."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"Tessal (pid {self.pid}) still runs after {timeout} s") from None

    def terminate(self, limit=10.0):
        """Sends SIGTERM; returns (return code, seconds until the process was gone). The
        limit only bounds the wait: the caller checks the seconds against its budget."""
        started = time.monotonic()
        self.process.send_signal(signal.SIGTERM)
        returncode = self.wait_exit(limit)
        return returncode, time.monotonic() - started

    def kill(self):
        if self.running():
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.pid, signal.SIGKILL)
        self.process.wait()


def open_settings(app, section=None):
    """Opens the settings window with Ctrl+, once the main window shows, then the sidebar's
    `section` if named ("Models"); returns the settings window."""
    find(app.window("Tessal"), None, "Workspace")
    key("ctrl+comma")
    settings = app.window("Settings")
    if section:
        find(settings, "push button", section).press()
    return settings


def start_app(*arguments, environment=None):
    """Starts the built Tessal with `arguments` (e.g. a tessal://chat/ link) in the test's
    profile; `environment` adds or replaces variables. Returns at once: wait with
    App.window() or App.wait_exit()."""
    return App(arguments, environment)


# -- controls -----------------------------------------------------------------------------

def _role_name(role):
    if isinstance(role, Atspi.Role):
        return Atspi.role_get_name(role)
    return role.lower().replace("_", " ")


def _name_matcher(name):
    if name is None:
        return lambda _: True
    if isinstance(name, re.Pattern):
        return lambda actual: actual is not None and name.search(actual) is not None
    if callable(name):
        return name
    return lambda actual: actual == name


class Element:
    """One accessible object; `accessible` is the Atspi.Accessible for what this lacks."""

    def __init__(self, accessible=None, resolve=None):
        self._accessible = accessible
        self._resolve = resolve

    @property
    def accessible(self):
        # An element a search found is looked up through libatspi only when first used:
        # most searches use one match, or none but their count.
        if self._accessible is None:
            self._accessible = self._resolve()
        return self._accessible

    def __repr__(self):
        try:
            return f"<{self.role} {self.name!r}>"
        except GLib.Error:
            return "<gone>"

    @property
    def name(self):
        return self.accessible.get_name() or ""

    @property
    def role(self):
        return self.accessible.get_role_name()

    @property
    def description(self):
        return self.accessible.get_description() or ""

    @property
    def states(self):
        state_set = self.accessible.get_state_set()
        return {Atspi.StateType(value).value_nick for value in range(Atspi.StateType.LAST_DEFINED)
                if state_set.contains(Atspi.StateType(value))}

    @property
    def text(self):
        """The text of a text control or label; its name when it has no text interface."""
        text = self.accessible.get_text_iface()
        if text is None:
            return self.name
        return Atspi.Text.get_text(text, 0, Atspi.Text.get_character_count(text))

    @property
    def geometry(self):
        """The extents on the screen, in pixels."""
        extents = Atspi.Component.get_extents(self.accessible.get_component_iface(), Atspi.CoordType.SCREEN)
        return Rect(extents.x, extents.y, extents.width, extents.height)

    def actions(self):
        action = self.accessible.get_action_iface()
        if action is None:
            return []
        return [Atspi.Action.get_action_name(action, index) for index in range(Atspi.Action.get_n_actions(action))]

    def press(self):
        """Runs the control's press action (or click, activate, toggle, else its first):
        what a screen reader does, not a pointer click."""
        names = [name.lower() for name in self.actions()]
        if not names:
            raise AssertionError(f"{self!r} has no action to press")
        for wanted in ("press", "click", "activate", "toggle"):
            if wanted in names:
                index = names.index(wanted)
                break
        else:
            index = 0
        if not Atspi.Action.do_action(self.accessible.get_action_iface(), index):
            raise AssertionError(f"{self!r} refused its action {names[index]!r}")
        return self

    def focus(self):
        """Gives the control the keyboard focus and waits until it has it (keys typed next
        reach the window that has the X input focus, which may still be another)."""
        Atspi.Component.grab_focus(self.accessible.get_component_iface())
        if "focusable" in self.states:
            def focused():
                self.accessible.clear_cache()
                return "focused" in self.states
            _wait(focused, DEFAULT_TIMEOUT, lambda: f"{self!r} did not take the focus")
        return self

    def wait_enabled(self, timeout=DEFAULT_TIMEOUT):
        """Waits until the control is enabled (a press on a disabled one does nothing)."""
        def enabled():
            self.accessible.clear_cache()
            return "enabled" in self.states
        _wait(enabled, timeout, lambda: f"{self!r} not enabled after {timeout} s")
        return self

    def set_text(self, text):
        """Replaces a field's text through AT-SPI (for long texts; type_text() types)."""
        editable = self.accessible.get_editable_text_iface()
        if editable is None or not Atspi.EditableText.set_text_contents(editable, text):
            raise AssertionError(f"{self!r} takes no text")
        return self

    def children(self):
        result = []
        for index in range(self.accessible.get_child_count()):
            child = self.accessible.get_child_at_index(index)
            if child is not None:
                result.append(Element(child))
        return result

    def find(self, role=None, name=None, timeout=DEFAULT_TIMEOUT, **filters):
        return find(self, role, name, timeout, **filters)

    def find_all(self, role=None, name=None, **filters):
        return find_all(self, role, name, **filters)

    def dump(self, depth=12, indent=0):
        """The tree under this element, one `role "name"` per line, for failure messages."""
        try:
            line = "  " * indent + f"{self.role} {self.name!r}"
            if self.description:
                line += f" ({self.description!r})"
            lines = [line]
            if depth > 0:
                for child in self.children():
                    lines.append(child.dump(depth - 1, indent + 1))
            return "\n".join(lines)
        except GLib.Error as error:
            return "  " * indent + f"<gone: {error.message}>"


_ACCESSIBLE = "org.a11y.atspi.Accessible"
_bus = None


def _a11y_bus():
    """A Gio connection to the accessibility bus, beside libatspi's own, for the searches'
    asynchronous calls."""
    global _bus
    if _bus is not None and not _bus.is_closed():
        return _bus
    address = os.environ.get("AT_SPI_BUS_ADDRESS")
    if not address:
        session_bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session_bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                        GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    _bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    return _bus


def _read_tree(root, properties):
    """The tree under `root` (itself included) as (index path from root, bus name, object
    path, {property: value}) in tree order. One asynchronous round of calls per level
    of the tree: a search that asked for each child and property in turn waited for a
    round trip through the bus each time, most of a window test's time."""
    bus = _a11y_bus()
    context = GLib.MainContext.default()
    nodes = []
    level = [((), root.accessible.app.bus_name, root.accessible.path)]
    calls = [("children", _ACCESSIBLE, "GetChildren", None)]
    for wanted in properties:
        if wanted == "role":
            calls.append(("role", _ACCESSIBLE, "GetRole", None))
        elif wanted == "states":
            calls.append(("states", _ACCESSIBLE, "GetState", None))
        else:
            calls.append((wanted, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (_ACCESSIBLE, wanted.capitalize()))))
    while level:
        answers = {}
        pending = [0]

        def answered(source, result, key):
            pending[0] -= 1
            try:
                answers[key] = source.call_finish(result).unpack()[0]
            except GLib.Error:
                answers[key] = None  # gone while the tree was read
        for position, (_, bus_name, path) in enumerate(level):
            for key, interface, method, parameters in calls:
                pending[0] += 1
                bus.call(bus_name, path, interface, method, parameters, None, Gio.DBusCallFlags.NONE, 10000, None,
                         answered, (position, key))
        while pending[0]:
            context.iteration(True)
        next_level = []
        for position, (chain, bus_name, path) in enumerate(level):
            values = {key: answers.get((position, key)) for key, *_ in calls}
            if any(value is None for value in values.values()):
                continue
            nodes.append((chain, bus_name, path, values))
            for index, (child_bus, child_path) in enumerate(values["children"]):
                next_level.append((chain + (index,), child_bus, child_path))
        level = next_level
    nodes.sort(key=lambda node: node[0])
    return nodes


def _resolver(root):
    """Finds the libatspi object at an index path under `root`, reusing the steps already
    taken; fails with GLib.Error when what is there now is not the object that was read."""
    known = {(): root.accessible}

    def resolve(chain, path):
        depth = len(chain)
        while chain[:depth] not in known:
            depth -= 1
        current = known[chain[:depth]]
        for step in range(depth, len(chain)):
            current = current.get_child_at_index(chain[step])
            if current is None:
                raise GLib.Error(f"gone: {path}")
            known[chain[:step + 1]] = current
        if current.path != path:
            raise GLib.Error(f"moved: {path}")
        return current
    return resolve


def find_all(root, role=None, name=None, showing=None, description=None):
    """Every element under `root` (itself included) with this role and name, in tree
    order, as the tree stands now. `showing` True keeps only elements on screen;
    `description` matches like `name`."""
    wanted_role = None if role is None else _role_name(role)
    matches_name = _name_matcher(name)
    matches_description = _name_matcher(description)
    root.accessible.clear_cache()
    _pump()
    properties = [wanted for wanted, asked in (("role", role is not None), ("name", name is not None),
                                               ("description", description is not None),
                                               ("states", showing is not None)) if asked]
    resolve = _resolver(root)
    found = []
    for chain, _, path, values in _read_tree(root, properties):
        element = root if not chain else Element(resolve=lambda chain=chain, path=path: resolve(chain, path))
        if wanted_role is not None and _read_role(values["role"], element) != wanted_role:
            continue
        if name is not None and not matches_name(values["name"]):
            continue
        if description is not None and not matches_description(values["description"]):
            continue
        if showing is not None:
            bit = int(Atspi.StateType.SHOWING)
            shown = bool(values["states"][bit // 32] >> (bit % 32) & 1) if len(values["states"]) > bit // 32 else False
            if shown != showing:
                continue
        found.append(element)
    return found


def _read_role(number, element):
    """The role's name as Element.role gives it: libatspi's own name of a role it knows,
    else the application's."""
    try:
        role = Atspi.Role(number)
    except ValueError:
        role = None
    if role is None or role in (Atspi.Role.EXTENDED, Atspi.Role.LAST_DEFINED):
        try:
            return element.role
        except GLib.Error:
            return None
    return Atspi.role_get_name(role)


def find(root, role=None, name=None, timeout=DEFAULT_TIMEOUT, **filters):
    """The first element under `root` with this role and name, waiting up to `timeout` s
    for it to appear; fails with the tree when none does."""
    def first():
        found = find_all(root, role, name, **filters)
        if not found:
            return None
        # Resolved now, while the tree is as it was read: an element found by its index
        # path cannot be resolved once a sibling comes or goes before it.
        found[0].accessible
        return found[0]
    what = lambda: (f"no {_role_name(role) if role else 'element'} named {name!r} under {root!r} "
                    f"after {timeout} s; the tree:\n{root.dump()}")
    return _wait(first, timeout, what)


def wait_gone(root, role=None, name=None, timeout=DEFAULT_TIMEOUT, **filters):
    """Waits until nothing under `root` has this role and name."""
    _wait(lambda: not find_all(root, role, name, **filters), timeout,
          lambda: f"{_role_name(role) if role else 'element'} {name!r} still there after {timeout} s")


def text(element):
    return element.text


def geometry(element):
    return element.geometry


def press(element):
    return element.press()


def click(element):
    """A pointer click in the middle of the element: for controls of Qt's own (such as the
    buttons of its file dialogs) whose press action does nothing."""
    area = element.geometry
    Atspi.generate_mouse_event(area.x + area.width // 2, area.y + area.height // 2, "b1c")
    time.sleep(0.05)


def hover(element):
    """Moves the pointer to the middle of the element (for tool tips)."""
    area = element.geometry
    Atspi.generate_mouse_event(area.x + area.width // 2, area.y + area.height // 2, "abs")
    time.sleep(0.05)


class NameChanges:
    """The changes of name the application's elements report from now on: a name that lasts
    only until one of the application's timers fires may be gone by the time a loaded
    machine has looked at the tree once, but its change is reported all the same (Qt says
    which element changed, not to what). Made before the application starts, so that the
    application knows from its start that someone listens."""

    EVENT = "object:property-change:accessible-name"

    def __init__(self):
        self._paths = []
        self._listener = Atspi.EventListener.new(self._changed)
        self._listener.register(self.EVENT)

    def _changed(self, event):
        self._paths.append(event.source.path)

    def count(self, element):
        """How many changes of its name `element` has reported so far."""
        _pump()
        return self._paths.count(element.accessible.path)

    def close(self):
        self._listener.deregister(self.EVENT)


def wait_for(condition, timeout=DEFAULT_TIMEOUT, what="the condition"):
    """Polls `condition` until it returns a true value, which it returns; fails after
    `timeout` s naming `what`. A `what` that reads the window is a function, called only on
    failure: read before the wait, the element it reads may be replaced under it."""
    def describe():
        try:
            said = what() if callable(what) else what
        except GLib.Error:
            said = "the condition (the tree changed while it was described)"
        return f"{said}: not so after {timeout} s"
    return _wait(condition, timeout, describe)


def _wait(condition, timeout, describe):
    deadline = time.monotonic() + timeout
    while True:
        _pump()
        try:
            result = condition()
        except GLib.Error:
            result = None  # the tree changed under the search
        if result:
            return result
        if time.monotonic() >= deadline:
            raise NotFound(describe())
        time.sleep(0.1)


# -- the keyboard (XTest, through the accessibility registry) -----------------------------

_MODIFIERS = {"ctrl": "Control_L", "control": "Control_L", "shift": "Shift_L", "alt": "Alt_L", "super": "Super_L",
              "meta": "Super_L"}
_ALIASES = {"enter": "Return", "esc": "Escape", "del": "Delete", ",": "comma", ".": "period", "+": "plus",
            "-": "minus", "/": "slash", " ": "space"}


def _ximage_type():
    import ctypes

    class XImage(ctypes.Structure):
        # The leading fields of Xlib's XImage, as far as the masks.
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                    ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                    ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]
    return XImage


_XImage = _ximage_type()
# The pixels of a screen grab: rows of bytes_per_line bytes, masks as (red, green, blue).
_Picture = collections.namedtuple("_Picture", "width height bytes_per_line bits_per_pixel byte_order masks pixels")


class _X11:
    """The keysym and keycode tables of the display, and its pixels, from libX11."""

    def __init__(self):
        import ctypes
        self.library = ctypes.CDLL("libX11.so.6")
        self.library.XOpenDisplay.restype = ctypes.c_void_p
        self.library.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.library.XStringToKeysym.restype = ctypes.c_ulong
        self.library.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.library.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.library.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.display = self.library.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")

    def grab_screen(self):
        """The whole root window as a Picture (XGetImage, ZPixmap)."""
        import ctypes
        library = self.library
        if not hasattr(self, "root"):
            library.XDefaultRootWindow.restype = ctypes.c_ulong
            library.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            library.XGetImage.restype = ctypes.POINTER(_XImage)
            library.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
            library.XFree.argtypes = [ctypes.c_void_p]
            library.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
            self.root = library.XDefaultRootWindow(self.display)
        root, x, y, width, height, border, depth = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int(), ctypes.c_uint(),
                                                    ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint())
        library.XGetGeometry(self.display, self.root, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                             ctypes.byref(width), ctypes.byref(height), ctypes.byref(border), ctypes.byref(depth))
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = library.XGetImage(self.display, self.root, 0, 0, width.value, height.value, all_planes, z_pixmap)
        if not image:
            raise RuntimeError("the screen could not be read")
        try:
            fields = image.contents
            picture = _Picture(fields.width, fields.height, fields.bytes_per_line, fields.bits_per_pixel,
                               fields.byte_order, (fields.red_mask, fields.green_mask, fields.blue_mask),
                               ctypes.string_at(fields.data, fields.bytes_per_line * fields.height))
        finally:
            library.XFree(image.contents.data)
            library.XFree(image)
        return picture

    def keysym(self, name):
        value = self.library.XStringToKeysym(name.encode())
        if value == 0:
            raise ValueError(f"unknown key name {name!r}")
        return value

    def keycode(self, name):
        keysym = self.keysym(name)
        code = self.library.XKeysymToKeycode(self.display, keysym)
        if code == 0:
            # Xlib keeps the keymap it first read, and one read while the accessibility
            # registry had a key mapped elsewhere for typing lacks that key: read it anew.
            code = wait_for(lambda: self._fresh_keycode(keysym), timeout=5, what=f"a key for {name!r} on this keyboard")
        return code

    def _fresh_keycode(self, keysym):
        import ctypes
        self.library.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.library.XCloseDisplay(self.display)
        self.display = self.library.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")
        return self.library.XKeysymToKeycode(self.display, keysym)


_x11 = None


def _keys():
    global _x11
    if _x11 is None:
        _x11 = _X11()
    return _x11


def _press(combination):
    parts = combination.split("+") if combination != "+" else ["+"]
    *modifiers, last = [part for part in parts if part] or ["plus"]
    codes = [_keys().keycode(_MODIFIERS[m.lower()]) for m in modifiers]
    name = _ALIASES.get(last.lower(), last)
    keycode = _keys().keycode(name)
    for code in codes:
        Atspi.generate_keyboard_event(code, None, Atspi.KeySynthType.PRESS)
    Atspi.generate_keyboard_event(keycode, None, Atspi.KeySynthType.PRESSRELEASE)
    for code in reversed(codes):
        Atspi.generate_keyboard_event(code, None, Atspi.KeySynthType.RELEASE)


def key(combination):
    """Presses a key with modifiers, e.g. "ctrl+comma", "ctrl+shift+o", "Escape",
    "Return", "Tab", "shift+Tab", "F10"."""
    _press(combination)
    time.sleep(0.05)


def keys_at_once(*combinations):
    """Presses the keys one right after the other, as fast as a person never types: the
    next key is on its way before the application has handled the one before it."""
    for combination in combinations:
        _press(combination)
    time.sleep(0.05)


def type_text(text):
    """Types `text` into whatever has the keyboard focus, key by key."""
    Atspi.generate_keyboard_event(0, text, Atspi.KeySynthType.STRING)
    time.sleep(0.05)


# -- the desktop --------------------------------------------------------------------------

def set_clipboard(data, target="image/png"):
    """Puts `data` on the clipboard as `target` (xclip serves it from the background) and
    returns once the clipboard gives these very bytes, so that a paste right after it never
    meets the owner before."""
    with subprocess.Popen(["xclip", "-selection", "clipboard", "-t", target, "-i"], stdin=subprocess.PIPE) as clip:
        clip.communicate(data)

    def served():
        read = subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-o"], capture_output=True,
                              timeout=DEFAULT_TIMEOUT, check=False)
        return read.returncode == 0 and read.stdout == data

    wait_for(served, what="the clipboard's new content")


def screenshot(step, element=None):
    """Saves a PNG of the screen, or of `element`'s extents (an Element or a Rect), as the
    test's next numbered step under the build folder; returns its path."""
    return _session().screenshot(step, element)


def active_window():
    """The window the window manager shows as active: Window(id, pid, title); id 0 and
    pid None when there is none."""
    def prop(*arguments):
        return subprocess.run(["xprop", *arguments], capture_output=True, text=True).stdout
    match = re.search(r"window id # (0x[0-9a-f]+)", prop("-root", "_NET_ACTIVE_WINDOW"))
    if not match or int(match.group(1), 16) == 0:
        return Window(0, None, "")
    window = match.group(1)
    details = prop("-id", window, "_NET_WM_PID", "_NET_WM_NAME", "WM_NAME")
    pid = re.search(r"_NET_WM_PID\(CARDINAL\) = (\d+)", details)
    title = (re.search(r'_NET_WM_NAME\(UTF8_STRING\) = "(.*)"', details)
             or re.search(r'WM_NAME\([A-Z_]+\) = "(.*)"', details))
    return Window(int(window, 16), int(pid.group(1)) if pid else None, title.group(1) if title else "")


@contextlib.contextmanager
def window_manager_held():
    """Stops the window manager for the block and lets it go on after it, also when the
    block fails: a window shown meanwhile is made but not mapped, and the keyboard stays
    with the window that had it."""
    manager = dict(_session().engine.processes)["openbox"]
    manager.send_signal(signal.SIGSTOP)
    try:
        yield
    finally:
        manager.send_signal(signal.SIGCONT)


def x_window_states(title):
    """The map states ("IsViewable", "IsUnMapped", ...) of the X windows with this title,
    mapped by the window manager or not."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    states = []
    for line in tree.splitlines():
        if f' "{title}": ' in line:
            info = subprocess.run(["xwininfo", "-id", line.split()[0]], capture_output=True, text=True).stdout
            state = re.search(r"Map State: (\w+)", info)
            if state:
                states.append(state.group(1))
    return states


def resize_active_window(width, height):
    """Asks the window manager to give the active window a client area of `width` by
    `height` (it keeps the window's minimum); returns at once, as the request does."""
    import ctypes
    window = active_window()
    if not window.id:
        raise AssertionError("no active window to resize")
    library = _keys().library
    library.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
    library.XFlush.argtypes = [ctypes.c_void_p]
    library.XResizeWindow(_keys().display, window.id, width, height)
    library.XFlush(_keys().display)


def cover_screen(title="Other window"):
    """Starts a plain window over the whole screen that takes the focus (so that a later
    check can see a Tessal window come back to the front); closed at the test's end."""
    run = _session()
    process = subprocess.Popen(["xmessage", "-geometry", "1600x1000+0+0", "-title", title, title],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run.helpers.append(process)
    deadline = time.monotonic() + DEFAULT_TIMEOUT
    while time.monotonic() < deadline:
        window = active_window()
        if window and window.title == title:
            return process
        time.sleep(0.05)
    raise AssertionError(f"the window {title!r} did not become active")


def storage_path(name=""):
    """A path under the application's storage root ($XDG_DATA_HOME/TessalAI) of this test."""
    return _session().data_home / "TessalAI" / name


def profile_path(name=""):
    """A path under this test's profile: home, data, config, cache, state."""
    return _session().profile / name


def bind_over(path, text):
    """Mounts a file holding `text` over `path` (a private /etc/hosts or CA bundle),
    inside this run's mount namespace only."""
    replacement = profile_path(pathlib.Path(path).name + ".private")
    replacement.write_text(text)
    subprocess.run(["mount", "--bind", str(replacement), path], check=True)


def serve_https(handler, certificate, key, port=443):
    """An HTTPS server of `handler` (a request handler class) on 127.0.0.1:`port` with this
    certificate, serving on a thread of its own; stop it with shutdown() and server_close()."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Datagrams:
    """Counts the datagrams that reach one address and port."""

    def __init__(self, address, port):
        self.count = 0
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.listener.bind((address, port))
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                self.listener.recvfrom(4096)
            except OSError:
                return
            self.count += 1

    def close(self):
        self.listener.close()


def peer_connections_script(hosts, port):
    """A page script's `peerConnections()`: it tries peer connections (WebRTC) with STUN and
    TURN servers at `port` of each of `hosts`, in the page and in a blank frame it makes
    (the body must exist), and resolves to what each saw and what a plain
    `new RTCPeerConnection()` did, joined by spaces."""
    return (f"const peerHosts = {json.dumps(list(hosts))};"
            f"const peerServers = [{{urls: peerHosts.map((host) => 'stun:' + host + ':{port}')}},"
            f" {{urls: peerHosts.map((host) => 'turn:' + host + ':{port}?transport=udp'),"
            " username: 'u', credential: 'c'}];"
            "const offer = async (w) => { const Made = w.RTCPeerConnection || w.webkitRTCPeerConnection;"
            "  if (!Made) return 'none';"
            "  const connection = new Made({iceServers: peerServers}); connection.createDataChannel('d');"
            "  await connection.setLocalDescription(await connection.createOffer()); return 'offered'; };"
            "const peerConnections = async () => { const frame = document.createElement('iframe');"
            "  document.body.appendChild(frame); const seen = [];"
            "  for (const w of [window, frame.contentWindow]) seen.push(await offer(w).catch((e) => e.name));"
            "  try { new RTCPeerConnection(); seen.push('made'); } catch (e) { seen.push(e.name); }"
            "  return seen.join(' '); };")


def engine_requests(path=None):
    """The requests the scripted engine received in this run, oldest first, each a dict
    with method, path and body; only those to `path` when given."""
    log = _session().engine_log
    if not log.exists():
        return []
    # One request a line; a U+2028 inside a request's text is no line break.
    requests = [json.loads(line) for line in log.read_text().split("\n") if line.strip()]
    return [request for request in requests if path is None or request["path"] == path]


# -- screenshots: the screen's pixels in, PNG out -----------------------------------------

_screenshot_encoder = None


def _encoder():
    """The one worker that writes the screenshots' PNG files beside the test."""
    global _screenshot_encoder
    if _screenshot_encoder is None:
        import concurrent.futures
        _screenshot_encoder = concurrent.futures.ThreadPoolExecutor(max_workers=1)
    return _screenshot_encoder


def _crop(picture, area=None):
    """Width, height and RGB rows of a screen grab (TrueColor with 24 or 32 bits per
    pixel, as Xvfb makes), cropped to `area` when given."""
    width, height, bytes_per_line, bits_per_pixel, byte_order, masks, pixels = picture
    if bits_per_pixel not in (24, 32) or masks != (0xFF0000, 0xFF00, 0xFF):
        raise RuntimeError(f"unexpected picture format: {bits_per_pixel} bits, masks {masks}")
    step = bits_per_pixel // 8
    left, top, right, bottom = 0, 0, width, height
    if area is not None:
        left, top = max(0, area.x), max(0, area.y)
        right, bottom = min(width, area.x + area.width), min(height, area.y + area.height)
        if right <= left or bottom <= top:
            left, top, right, bottom = 0, 0, width, height
    # Byte positions of red, green and blue inside one pixel: least significant byte
    # first (0) or last.
    red, green, blue = (2, 1, 0) if byte_order == 0 else (step - 3, step - 2, step - 1)
    rows = []
    for y in range(top, bottom):
        source = pixels[y * bytes_per_line + left * step:y * bytes_per_line + right * step]
        row = bytearray(len(source) // step * 3)
        row[0::3], row[1::3], row[2::3] = source[red::step], source[green::step], source[blue::step]
        rows.append(bytes(row))
    return right - left, bottom - top, rows


def shows_colour(element, colour, tolerance=12):
    """Whether some pixel of `element` on screen is `colour` (red, green, blue), each part
    within `tolerance`: how a test sees a control drawn off, which Qt 6.4 does not put on
    the accessibility bus."""
    _, _, rows = _crop(_keys().grab_screen(), element.geometry)
    for row in rows:
        for index in range(0, len(row), 3):
            if all(abs(row[index + part] - colour[part]) <= tolerance for part in range(3)):
                return True
    return False


def _write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + row for row in rows)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def engine_reply(reply, piece_size=0, pieces_per_second=0, fail_at_piece=None, first_piece_delay_ms=0,
                 held=False, held_after=1, follow_ups=None):
    """Scripts the scripted engine's next chat replies until the test ends: the text, bytes
    per piece (0: word by word), pieces per second (0: no pause), a break-off before piece
    N, and a pause before the first piece. A `held` reply stops after `held_after` pieces
    until engine_release_replies(): a test that needs a reply still streaming holds it, as
    no rate is slow enough on a loaded machine; `follow_ups` answer the follow-up question
    request."""
    script = {"reply": reply, "pieceSize": piece_size, "piecesPerSecond": pieces_per_second,
              "firstPieceDelayMs": first_piece_delay_ms}
    if fail_at_piece is not None:
        script["failAtPiece"] = fail_at_piece
    hold = _session().engine_script.with_suffix(".released")
    if held:
        for path in (hold, hold.with_name(hold.name + ".taken"), hold.with_name(hold.name + ".sent")):
            path.unlink(missing_ok=True)
        script["holdFile"] = str(hold)
        script["holdAfterPieces"] = held_after
    if follow_ups is not None:
        script["followUps"] = follow_ups
    path = _session().engine_script
    temporary = path.with_suffix(".tmp")
    temporary.write_text(json.dumps(script))
    temporary.replace(path)


def engine_agent_steps(steps):
    """Scripts the agent's next requests (those that offer tools), one step each: a tool
    call {"tool": name, "arguments": {...}}, a final answer {"reply": text}, or a hold
    {"hold": True} that waits for engine_release(); a step with "pause": True waits for
    engine_resume_agent() before it answers, and a step with "delayMs" is answered that
    many milliseconds late."""
    path = _session().engine_script.with_name("engine-agent.json")
    temporary = path.with_suffix(".tmp")
    temporary.write_text(json.dumps(steps))
    temporary.replace(path)


def engine_release():
    """Ends every held agent request (it fails)."""
    _session().engine_script.with_name("engine-agent.json.released").write_text("")


def engine_agent_paused():
    """The body of the agent request that waits at a {"pause": True} step, or None."""
    path = _session().engine_script.with_name("engine-agent.json.paused")
    return path.read_text() if path.exists() else None


def engine_resume_agent():
    """Lets the paused agent request ({"pause": True} in its step) answer."""
    _session().engine_script.with_name("engine-agent.json.resumed").write_text("")


def hold_pulls(hold):
    """While held, a pull on the scripted engine stays at a quarter of its bytes."""
    path = pathlib.Path(str(_session().engine_script) + ".pull-hold")
    if hold:
        path.write_text("hold\n")
    else:
        path.unlink(missing_ok=True)


def engine_held_reply_taken():
    """Whether a chat request has taken the held reply's script (so the next may be written)."""
    hold = _session().engine_script.with_suffix(".released")
    return hold.with_name(hold.name + ".taken").exists()


def engine_release_replies(pieces=None):
    """Lets the held replies of engine_reply(held=True) go on, now and later: to their end,
    or to `pieces` pieces each in all, where they wait again."""
    hold = _session().engine_script.with_suffix(".released")
    temporary = hold.with_name(hold.name + ".tmp")
    temporary.write_text("" if pieces is None else f"{pieces}\n")
    temporary.replace(hold)


def engine_held_pieces_sent():
    """How many pieces the held reply that streamed last has sent (0 before its first)."""
    try:
        return int(_session().engine_script.with_suffix(".released.sent").read_text())
    except (FileNotFoundError, ValueError):
        return 0


def set_default(key, value):
    """Stores a user default before the application starts (its defaults.json)."""
    path = profile_path("config") / "TessalAI" / "defaults.json"
    path.parent.mkdir(parents=True, exist_ok=True)
    values = json.loads(path.read_text()) if path.exists() else {}
    values[key] = value
    path.write_text(json.dumps(values))


def status_text(window):
    """The text of the window's status line, empty when none shows."""
    bars = window.find_all("status bar")
    return bars[0].name if bars else ""


# The composer's send button by what it does with Return; "Steer" is also each queued row's.
_COMPOSER_SEND = re.compile(r"^(Run task|Send message|Queue message|Save queued message) \(Return\)$")
# The composer's field: named for a task in Work and Plan, for a message in Chat.
COMPOSER_FIELD = re.compile(r"^(Development task|Chat message)$")


def send_task(window, text):
    """Replaces the composer's draft ("Development task", in Chat "Chat message") with
    `text`, waits until the field holds it and the composer can send it, and presses
    Return."""
    field = find(window, None, COMPOSER_FIELD)
    field.focus()
    key("ctrl+a")
    key("Delete")
    type_text(text)
    wait_for(lambda: field.text == text, what=f"the draft {text!r}")
    # Return does nothing while the send button is off: while the connection is checked at
    # start, or the model list is being read, on a busy machine for seconds.
    send = find_all(window, "push button", _COMPOSER_SEND, showing=True)
    if send:
        send[0].wait_enabled(timeout=30)
    key("Return")


def start_on_agent_project(folder_name, model, environment=None):
    """Starts the application for agent work: a folder `folder_name` of HOME holding
    notes.md, the engine listing `model` (selected), commands under Full access. Returns
    the application, its main window and the folder; the folder is not opened yet."""
    folder = profile_path("home") / folder_name
    folder.mkdir()
    (folder / "notes.md").write_text("Buy milk.\n")
    set_engine_models([f"{model}\t24B\tQ4_K_M"])
    set_default("selectedLocalModel", model)
    set_default("projectCommandApprovalMode", "fullAccess")
    app = start_app(environment=environment)
    return app, app.window("Tessal"), folder


def open_project(window, folder_name):
    """Opens the folder `folder_name` of HOME as the project through "Choose Workspace…"
    (Ctrl+Shift+O) and waits until it has opened."""
    # The shortcut reaches the window with the input focus: one started just before may
    # still hold it while the window manager raises this one.
    pid = window.accessible.get_process_id()
    wait_for(lambda: active_window().pid == pid, what="Tessal's window active")
    key("ctrl+shift+o")
    find(window, None, folder_name).press()
    # Qt's dialog button takes no press action: a pointer click.
    click(find(window, "push button", "Open project"))
    wait_for(lambda: status_text(window) != "Opening project…", what="the project to open")
