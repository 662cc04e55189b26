#!/usr/bin/env python3
"""Tests the web page in headless Chromium against the native binary.

Usage: web_test.py NATIVE_MODDFA PAGE_DIR [--screenshots DIR] [--only NAME]

Serves PAGE_DIR (made by web/build.sh) on 127.0.0.1, drives Chromium through
chromedriver's HTTP interface, and checks the page against what the native
binary writes for the same argument vectors: the text byte for byte, the
picture's states and edges, the address, reading a number, the messages of
bad inputs, and a huge picture that must not freeze the page.
"""

import base64
import functools
import http.server
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.error
import urllib.parse
import urllib.request

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
# The auditing tools, installed from tests/web/package-lock.json by
# `npm ci --prefix tests/web`.
AUDIT_MODULES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web", "node_modules")
CHROME_FLAGS = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"]


class skipped(Exception):
    """A test that cannot run here (and need not: MODDFA_REQUIRE_TOOLS is not set)."""
CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class quiet_handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(quiet_handler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class browser:
    """One Chromium session, driven over chromedriver's W3C interface."""

    def __init__(self, profile):
        self.port = free_port()
        self.driver = subprocess.Popen(
            [CHROMEDRIVER, f"--port={self.port}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = f"http://127.0.0.1:{self.port}"
        deadline = time.monotonic() + 30
        while True:
            try:
                if self.call("GET", "/status")["ready"]:
                    break
            except (OSError, urllib.error.URLError):
                pass
            if self.driver.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError(f"chromedriver ({CHROMEDRIVER}) did not start")
            time.sleep(0.1)
        args = CHROME_FLAGS + [f"--user-data-dir={profile}", "--window-size=1280,900"]
        # Chromium refuses to run as root inside its sandbox.
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {"binary": CHROMIUM, "args": args},
            "goog:loggingPrefs": {"browser": "ALL"},
        }}}
        self.session = self.call("POST", "/session", caps)["sessionId"]

    def call(self, method, path, body=None, timeout=120):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read())["value"]
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"{method} {path}: {error.read().decode()[:500]}") from None

    def session_call(self, method, path, body=None, timeout=120):
        return self.call(method, f"/session/{self.session}{path}", body, timeout)

    def go(self, url):
        self.session_call("POST", "/url", {"url": url})

    def js(self, script, *args, timeout=120):
        return self.session_call("POST", "/execute/sync", {"script": script, "args": list(args)},
                                 timeout)

    def js_async(self, script, *args):
        return self.session_call("POST", "/execute/async", {"script": script, "args": list(args)})

    def size(self, width, height):
        self.session_call("POST", "/window/rect", {"width": width, "height": height})

    def viewport(self, width, height):
        """A window whose page area is width by height CSS px."""
        self.size(width, height)
        inner = self.js("return [innerWidth, innerHeight];")
        self.size(width + width - inner[0], height + height - inner[1])

    def cdp(self, cmd, **params):
        return self.session_call("POST", "/goog/cdp/execute", {"cmd": cmd, "params": params})

    def media(self, features):
        """Emulates CSS media features: [{"name": "forced-colors", "value": "active"}]."""
        self.cdp("Emulation.setEmulatedMedia", features=features)

    def observe_page(self):
        """Records in every page, from its start, its layout shifts and long tasks."""
        self.cdp("Page.addScriptToEvaluateOnNewDocument", source="""
            window.seen_shifts = []; window.seen_long_tasks = [];
            new PerformanceObserver((list) => { for (const e of list.getEntries())
              if (!e.hadRecentInput) seen_shifts.push(e.value); }).observe({type: 'layout-shift', buffered: true});
            new PerformanceObserver((list) => { for (const e of list.getEntries())
              seen_long_tasks.push(e.duration); }).observe({type: 'longtask'});""")

    def element(self, selector):
        found = self.session_call("POST", "/element", {"using": "css selector", "value": selector})
        return next(iter(found.values()))

    def type_into(self, selector, text, clear=True):
        element = self.element(selector)
        if clear:
            self.session_call("POST", f"/element/{element}/clear", {})
        self.session_call("POST", f"/element/{element}/value", {"text": text})

    def click(self, selector):
        self.session_call("POST", f"/element/{self.element(selector)}/click", {})

    def keys(self, *names):
        codes = {"ArrowRight": "\ue014", "ArrowLeft": "\ue012", "ArrowUp": "\ue013",
                 "ArrowDown": "\ue015", "Home": "\ue011", "End": "\ue010", "Shift": "\ue008"}
        actions = []
        for name in names:
            # "Shift+ArrowLeft": the key with Shift held.
            *held, last = name.split("+") if len(name) > 1 else [name]
            for key in held:
                actions.append({"type": "keyDown", "value": codes[key]})
            key = codes.get(last, last)
            actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
            for key in reversed(held):
                actions.append({"type": "keyUp", "value": codes[key]})
        self.session_call("POST", "/actions",
                          {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def screenshot(self, path):
        """The whole page, also what lies below the window."""
        shot = self.session_call("POST", "/goog/cdp/execute", {
            "cmd": "Page.captureScreenshot",
            "params": {"format": "png", "captureBeyondViewport": True}})
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def window_screenshot(self, path):
        """What the window shows."""
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.session_call("GET", "/screenshot")))

    def console_errors(self):
        try:
            entries = self.session_call("POST", "/se/log", {"type": "browser"})
        except RuntimeError:
            return []
        return [e["message"] for e in entries if e.get("level") == "SEVERE"]

    def close(self):
        try:
            self.call("DELETE", f"/session/{self.session}")
        finally:
            self.driver.terminate()
            self.driver.wait(10)


class page_tests:
    def __init__(self, native, url, shots):
        self.native = native
        self.url = url
        self.shots = shots
        self.b = None

    # --- helpers -------------------------------------------------------

    def run_native(self, argv):
        """The native binary's status, stdout and stderr for argv (argv[0] is the name)."""
        done = subprocess.run(argv, executable=self.native, capture_output=True)
        return done.returncode, done.stdout, done.stderr

    @staticmethod
    def argv(n, base="", alphabet="", fmt="gastex", standalone=False, width="", height="", accept="",
             minimal=False, read=""):
        """The command line the page's fields stand for, written out independently of
        the page's own code."""
        argv = ["moddfa"]
        if fmt != "gastex":
            argv.append(f"--format={fmt}")
        if standalone:
            argv.append("--standalone")
        if width:
            argv.append(f"--width={width}")
        if height:
            argv.append(f"--height={height}")
        if accept:
            argv.append(f"--accept={accept}")
        if minimal:
            argv.append("--minimal")
        if read:
            argv.append(f"--read={read}")
        operands = [] if n == "" else [n]
        if operands and (base or alphabet):
            operands.append(base or "2")
        if operands and alphabet:
            operands.append(alphabet)
        if any(o.startswith("-") for o in operands):
            argv.append("--")
        return argv + operands

    @staticmethod
    def query(**fields):
        return "?" + urllib.parse.urlencode({k: v for k, v in fields.items() if v not in ("", None)})

    def wait_done(self, timeout=60):
        """Waits until the page has answered the last job it started."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            state = self.b.js("const d = document.body.dataset;"
                              "return [d.job || '', d.done || ''];")
            if state[0] and state[0] == state[1]:
                return
            time.sleep(0.05)
        raise AssertionError("the page did not finish its run in time")

    def load(self, **fields):
        self.b.go(self.url + self.query(**fields))
        self.wait_done()

    def set_fields(self, timeout=60, **fields):
        """Sets fields as pasting into them would (one event each, with no run between
        them) and waits for the run."""
        self.b.js("for (const [name, value] of Object.entries(arguments[0])) {"
                  "  const e = document.getElementById(name);"
                  "  if (e.type === 'checkbox') e.checked = value === '1'; else e.value = value;"
                  "  e.dispatchEvent(new Event(e.tagName === 'SELECT' || e.type === 'checkbox' ?"
                  "      'change' : 'input', {bubbles: true}));"
                  "}", fields)
        self.wait_done(timeout)

    def output(self):
        return self.b.js("return document.getElementById('output').textContent;")

    def text_bytes(self):
        """The whole text the page holds for Download, as bytes."""
        encoded = self.b.js_async(
            "const done = arguments[arguments.length - 1];"
            "text_result.blob.arrayBuffer().then((buffer) => {"
            "  const bytes = new Uint8Array(buffer); let s = '';"
            "  for (let i = 0; i < bytes.length; i += 0x8000)"
            "    s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));"
            "  done(btoa(s)); });")
        return base64.b64decode(encoded)

    def error(self):
        return self.b.js("return document.getElementById('error').textContent;")

    def notice(self):
        return self.b.js("return document.getElementById('notice').textContent;")

    def open_table(self):
        """Opens the table of transitions and returns its rows' cells."""
        self.b.click("#table-box summary")
        # (The details element tells it opened in a task of its own.)
        self.b.js_async("const done = arguments[arguments.length - 1];"
                        "const look = () => document.querySelector('#table-room table') ? done() :"
                        " setTimeout(look, 10); look();")
        return self.b.js("return Array.from(document.querySelectorAll('#table-room tbody tr'),"
                         " (r) => Array.from(r.cells, (c) => c.textContent));")

    def picture_ids(self):
        return self.b.js("return Array.from(document.querySelectorAll('#picture svg [id]'),"
                         " (e) => e.id);")

    # --- tests ----------------------------------------------------------

    TEXT_TABLE = [
        # (n, base, alphabet, format, standalone)
        ("3", "", "", "gastex", False),
        ("12", "10", "", "gastex", False),
        ("5", "3", "abc", "gastex", True),
        ("0", "", "", "gastex", False),
        ("300", "62", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "gastex", False),
        ("5", "", "", "tikz", False),
        ("7", "4", "&<>\"", "tikz", False),
        ("4", "2", "-x", "tikz", True),
        ("2", "2", "é", "gastex", False),
        ("4", "10", "", "dot", False),
        ("4", "2", "", "table", False),
        ("4", "2", "&$", "table", True),
        ("6", "3", "|*_", "markdown", False),
        ("6", "16", "", "dot", False),
        ("1", "3", "{}%", "dot", False),
        ("5", "", "", "svg", False),
        ("8", "3", "<&'", "svg", False),
        ("0", "", "", "svg", False),
    ]

    def test_text_equals_native(self):
        for n, base, alphabet, fmt, standalone in self.TEXT_TABLE:
            self.load(n=n, base=base, alphabet=alphabet, format=fmt,
                      standalone="1" if standalone else "")
            argv = self.argv(n, base, alphabet, fmt, standalone)
            status, out, err = self.run_native(argv)
            assert status == 0, f"{argv}: native status {status}: {err!r}"
            assert self.error() == "", f"{argv}: page shows {self.error()!r}"
            got = self.text_bytes()
            assert got == out, f"{argv}: the page's text differs from the native binary's " \
                               f"({len(got)} and {len(out)} bytes)"
            shown = self.output()
            assert shown == out.decode("utf-8", errors="replace"), f"{argv}: #output differs"
        # A NUL byte (which only an address can put in a field) ends that
        # argument, as in C, and leaves the others where they are.
        self.load(n="5\x00 9", base="3", alphabet="abc\x00a", format="dot")
        _, out, _ = self.run_native(self.argv("5", "3", "abc", "dot"))
        assert self.error() == "" and self.text_bytes() == out, self.error()

    def test_download_saves_the_text(self):
        for n, base, alphabet, fmt, name in (("5", "", "", "tikz", "moddfa-5.tex"),
                                             ("6", "3", "abc", "dot", "moddfa-6.dot"),
                                             ("4", "", "", "svg", "moddfa-4.svg")):
            self.load(n=n, base=base, alphabet=alphabet, format=fmt)
            # The link the button makes is caught instead of followed.
            saved = self.b.js_async(
                "const done = arguments[arguments.length - 1];"
                "const click = HTMLAnchorElement.prototype.click;"
                "HTMLAnchorElement.prototype.click = function () {"
                "  HTMLAnchorElement.prototype.click = click;"
                "  fetch(this.href).then((r) => r.text()).then((text) => done([this.download, text]));"
                "};"
                "document.getElementById('download').click();")
            _, out, _ = self.run_native(self.argv(n, base, alphabet, fmt))
            assert saved == [name, out.decode()], (n, fmt, saved[0])

    def test_copy_puts_the_text_on_the_clipboard(self):
        self.load(n="6", base="3", format="tikz")
        origin = urllib.parse.urlsplit(self.url)
        self.b.session_call("POST", "/goog/cdp/execute", {
            "cmd": "Browser.grantPermissions",
            "params": {"origin": f"{origin.scheme}://{origin.netloc}",
                       "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]}})
        self.b.click("#copy")
        self.b.js_async("const done = arguments[arguments.length - 1];"
                        "const wait = () => document.getElementById('copy').textContent === 'Copied' ?"
                        " done() : setTimeout(wait, 20); wait();")
        pasted = self.b.js_async("const done = arguments[arguments.length - 1];"
                                 "navigator.clipboard.readText().then(done, (e) => done(String(e)));")
        _, out, _ = self.run_native(self.argv("6", "3", fmt="tikz"))
        assert pasted == out.decode(), pasted[:200]

    # 30 by 30 mm is too small for five states: the tool draws a larger
    # picture and says so on standard error, which the page shows as a notice.
    SIZE_TABLE = [("80mm", ""), ("", "6cm"), ("80mm", "6cm"), ("30mm", "30mm"), ("-3mm", ""),
                  ("wide", "")]

    def test_size_fields_are_passed_as_options(self):
        # Whatever the command line makes of a size, the page makes the same.
        for width, height in self.SIZE_TABLE:
            for fmt in ("tikz", "svg"):
                self.load(n="5", format=fmt, width=width, height=height)
                status, out, err = self.run_native(self.argv("5", fmt=fmt, width=width, height=height))
                if status == 0:
                    assert self.error() == "" and self.text_bytes() == out, (width, height, fmt)
                    assert self.notice() == err.decode(), (width, height, fmt, self.notice())
                else:
                    assert self.error() == err.decode(), (width, height, fmt, self.error())

    PICTURE_TABLE = [("1", "2", ""), ("3", "2", ""), ("5", "3", "abc"), ("12", "10", ""),
                     ("40", "2", ""), ("7", "16", "")]

    def test_picture_has_every_state_and_edge(self):
        for n, base, alphabet in self.PICTURE_TABLE:
            self.load(n=n, base=base, alphabet=alphabet, format="tikz")
            states = self.b.js("return document.querySelectorAll('#picture svg .state').length;")
            k, b = int(n), int(base)
            assert states == k, f"n={n} b={b}: {states} state elements"
            expected = {f"q{j}" for j in range(k)} | {
                f"q{j}-q{(j * b + d) % k}" for j in range(k) for d in range(b)}
            ids = set(self.picture_ids())
            assert expected <= ids, f"n={n} b={b}: missing ids {sorted(expected - ids)[:5]}"
            edges = self.b.js("return document.querySelectorAll('#picture svg .edge, #picture svg .loop').length;")
            assert edges == len(expected) - k, f"n={n} b={b}: {edges} edges and loops"

    def test_labels_readable_at_1280(self):
        self.b.size(1280, 900)
        for n, base in (("3", "2"), ("12", "10"), ("40", "2"), ("120", "2")):
            self.load(n=n, base=base)
            smallest = self.b.js(
                "const svg = document.querySelector('#picture svg');"
                "const scale = svg.getScreenCTM().a;"
                "return Math.min(...Array.from(svg.querySelectorAll('text'),"
                " (t) => parseFloat(getComputedStyle(t).fontSize) * scale));")
            assert smallest >= 11.99, f"n={n}: labels {smallest:.1f} px tall"

    def test_address_round_trips(self):
        fields = {"n": "7", "base": "3", "alphabet": "xyz", "format": "dot", "digits": "yzx"}
        self.load(**fields)
        shown = self.b.js("return ['n','base','alphabet','format','digits'].map("
                          "(id) => document.getElementById(id).value);")
        assert shown == [fields[k] for k in ("n", "base", "alphabet", "format", "digits")], shown
        _, out, _ = self.run_native(self.argv("7", "3", "xyz", "dot"))
        assert self.text_bytes() == out
        # Edit the fields as a user would; the address follows, and loading it
        # gives the same fields, text and picture.
        self.b.type_into("#n", "9")
        self.wait_done()
        self.b.type_into("#alphabet", "&pq")
        self.wait_done()
        self.set_fields(format="tikz")
        address = self.b.js("return location.href;")
        text = self.text_bytes()
        picture = self.b.js("return document.querySelector('#picture svg').outerHTML;")
        _, out, _ = self.run_native(self.argv("9", "3", "&pq", "tikz"))
        assert text == out, "the edited page's text differs from the native binary's"
        self.b.go("about:blank")
        self.b.go(address)
        self.wait_done()
        again = self.b.js("return ['n','base','alphabet','format'].map("
                          "(id) => document.getElementById(id).value);")
        assert again == ["9", "3", "&pq", "tikz"], again
        assert self.text_bytes() == text
        assert self.b.js("return document.querySelector('#picture svg').outerHTML;") == picture

    READ_TABLE = [
        # (n, base, alphabet, digits)
        ("3", "2", "", "110"),        # 6: accepted
        ("5", "2", "", "10111"),      # 23: residue 3
        ("7", "10", "", "343"),       # 49: accepted
        ("4", "3", "abc", "cab"),     # 19: residue 3
        ("6", "16", "", "FF"),        # 255: residue 3
    ]

    def read_state(self):
        return self.b.js(
            "return [Array.from(document.querySelectorAll('#picture .current'), (e) => e.id),"
            " Array.from(document.querySelectorAll('#picture .taken'), (e) => e.id),"
            " document.getElementById('verdict').textContent,"
            " document.getElementById('reading').textContent];")

    def test_reading_numbers(self):
        for n, base, alphabet, digits in self.READ_TABLE:
            self.load(n=n, base=base, alphabet=alphabet)
            symbols = alphabet or "0123456789ABCDEF"
            k, b = int(n), int(base)
            states = [0]
            for c in digits:
                states.append((states[-1] * b + symbols.index(c)) % k)
            self.b.type_into("#digits", digits)
            # Back to the start with the button, then one digit at a time with
            # the arrow key on the buttons, checking every state on the way.
            self.b.click("#read-start")
            current, taken, verdict, _ = self.read_state()
            assert current == ["q0"] and taken == [] and verdict == "", (n, digits, current)
            for i in range(1, len(digits) + 1):
                self.b.keys("ArrowRight")
                current, taken, verdict, reading = self.read_state()
                assert current == [f"q{states[i]}"], (n, digits, i, current)
                assert taken == [f"q{states[i - 1]}-q{states[i]}"], (n, digits, i, taken)
                assert f"state {states[i]}" in reading, reading
                if i < len(digits):
                    assert verdict == "", (n, digits, i, verdict)
            residue = int("".join(str(symbols.index(c)) for c in digits), 10) if b == 10 else None
            value = 0
            for c in digits:
                value = value * b + symbols.index(c)
            assert residue is None or residue == value
            assert states[-1] == value % k
            assert verdict.startswith("Accepted" if value % k == 0 else "Rejected"), (n, digits, verdict)
            # Back one with the button and the key, then the end again.
            self.b.click("#read-back")
            assert self.read_state()[0] == [f"q{states[-2]}"]
            self.b.click("#read-end")
            assert self.read_state()[0] == [f"q{states[-1]}"]
        # A symbol outside the base stops the reading and says so.
        self.load(n="3", base="2", digits="10x1")
        current, _, verdict, reading = self.read_state()
        assert current == ["q2"] and verdict == "" and "not a digit" in reading, (current, reading)

    BAD_TABLE = [
        # (n, base, alphabet, format)
        ("-1", "", "", "gastex"),
        ("99999999999", "", "", "tikz"),
        ("5", "0", "", "dot"),
        ("5", "17", "", "gastex"),
        ("5", "3", "ab", "tikz"),
        ("5", "3", "abca", "gastex"),
        ("", "", "", "dot"),
    ]

    def test_bad_input_shows_message_and_keeps_picture(self):
        self.load(n="4", base="2")
        picture = self.b.js("return document.querySelector('#picture svg').outerHTML;")
        text = self.output()
        for n, base, alphabet, fmt in self.BAD_TABLE:
            self.set_fields(format=fmt, alphabet=alphabet, base=base, n=n)
            argv = self.argv(n, base, alphabet, fmt)
            status, _, err = self.run_native(argv)
            assert status == 1, f"{argv}: native status {status}"
            assert self.error() == err.decode(), f"{argv}: page says {self.error()!r}, " \
                                                 f"native {err.decode()!r}"
            assert self.b.js("return document.querySelector('#picture svg').outerHTML;") == picture
            assert self.output() == text
            # Back to the good input: the message goes.
            self.set_fields(n="4", base="2", alphabet="", format="gastex")
            assert self.error() == ""
            assert self.output() == text

    def test_huge_picture_does_not_freeze(self):
        self.load(n="3")
        # A heartbeat on the main thread: a frozen page would leave a gap of
        # seconds between its beats.
        self.b.js("window.beats = []; window.beat = setInterval(() => beats.push(performance.now()), 50);")
        self.b.type_into("#n", "2000000")
        time.sleep(0.3)
        working = self.b.js("return document.body.dataset.job !== document.body.dataset.done;")
        assert working, "the huge picture finished at once: nothing to test"
        # While it works, the page takes an edit and draws a small picture.
        self.b.type_into("#n", "6")
        self.wait_done()
        assert self.b.js("return document.querySelectorAll('#picture svg .state').length;") == 6
        _, out, _ = self.run_native(self.argv("6"))
        assert self.text_bytes() == out
        # Then the huge one again, to the end: text only, and why.
        self.b.type_into("#n", "2000000")
        self.wait_done(timeout=240)
        gaps = self.b.js("clearInterval(beat); return beats.slice(1).map((t, i) => t - beats[i]);")
        assert max(gaps) < 1000, f"the page froze for {max(gaps):.0f} ms"
        assert self.b.js("return document.querySelector('#picture svg');") is None
        notice = self.b.js("return document.getElementById('notice').textContent;")
        assert "text only" in notice and "4,000,000" in notice, notice
        assert self.error() == ""
        status, out, _ = self.run_native(self.argv("2000000"))
        shown = self.output().encode()
        assert 0 < len(shown) < len(out) and out.startswith(shown)
        size = self.b.js("return text_result.blob.size;")
        assert size == len(out), f"{size} bytes for Download, native {len(out)}"
        note = self.b.js("return document.getElementById('text-note').textContent;")
        assert "Download" in note, note

    def test_text_too_large_for_the_page(self):
        self.load(n="4")
        picture = self.b.js("return document.querySelector('#picture svg').outerHTML;")
        # About 640 MB of GasTeX, past what the page holds. Pasted, not typed:
        # typed, its first digits are pictures of their own, and a slow
        # machine draws one before the last digit comes.
        self.set_fields(timeout=240, n="5000000")
        assert "more than the page can hold" in self.error(), self.error()
        assert self.b.js("return document.querySelector('#picture svg').outerHTML;") == picture

    def test_reading_a_million_digits(self):
        # A step costs the same at any length: the digits are read once per
        # edit, and the tape and the number shown are cut short.
        digits = "".join("1011001110001"[i % 13] for i in range(1_000_000))
        value_states = [0]
        for c in digits[:500_006]:
            value_states.append((value_states[-1] * 2 + int(c)) % 7)
        self.load(n="7", digits="1")
        self.set_fields(digits=digits)
        self.b.click("#read-start")
        steps = self.b.js(
            "const button = document.getElementById('read-step'); const times = [];"
            "for (let i = 0; i < 20; ++i) { const t = performance.now();"
            "  button.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowRight', bubbles: true}));"
            "  times.push(performance.now() - t); }"
            "document.getElementById('read-end').click();"
            "const t = performance.now();"
            "for (let i = 0; i < 10; ++i) document.getElementById('read-back').click();"
            "return [times, (performance.now() - t) / 10];")
        assert max(steps[0]) < 30 and steps[1] < 30, f"a step took {max(steps[0]):.0f} ms " \
            f"(back at the end {steps[1]:.0f} ms)"
        current, _, _, reading = self.read_state()
        assert current == [f"q{int(digits[:999_990], 2) % 7}"], current
        assert "999,990 of 1,000,000" in reading and len(reading) < 300, reading[:300]
        assert self.b.js("return document.getElementById('tape').textContent.length;") < 300
        # The address holds them after its #, which no server sees; the same
        # digits from there, at a step in the middle.
        # (While the digits are long the address is rewritten a quarter of a
        # second after the last step.)
        time.sleep(0.5)
        address = self.b.js("return location.href;")
        assert "#digits=1011" in address, address[:200]
        self.b.go("about:blank")
        self.b.go(self.url + "?n=7#" + urllib.parse.urlencode({"digits": digits, "step": "500000"}))
        self.wait_done()
        current, taken, verdict, reading = self.read_state()
        assert current == [f"q{value_states[500_000]}"] and verdict == "", (current, verdict)
        assert taken == [f"q{value_states[499_999]}-q{value_states[500_000]}"], taken
        # (Timed in the page: the driver itself is slow with an address of a
        # megabyte.)
        # The first step also lays out the page with its field of a megabyte,
        # once; the steps after it are timed.
        took = self.b.js("const button = document.getElementById('read-step'); button.click();"
                         "const times = []; for (let i = 0; i < 5; ++i) {"
                         "  const t = performance.now(); button.click(); times.push(performance.now() - t); }"
                         "return Math.max(...times);")
        assert self.read_state()[0] == [f"q{value_states[500_006]}"]
        assert took < 30, f"a step at 10^6 digits took {took:.0f} ms"

    # Every byte but NUL can be a symbol, line feeds and carriage returns
    # among them; bytes that are not UTF-8 reach the tool as they are.
    BYTES_TABLE = [
        ("3", "127", bytes(range(1, 128))),
        ("4", "3", b"\n\r\t"),
        ("5", "4", b"\x80\xff\xc3 "),
        ("2", "3", "'é\\".encode()),
    ]

    def test_alphabets_of_any_bytes(self):
        for n, base, alphabet in self.BYTES_TABLE:
            query = "?" + urllib.parse.urlencode({"n": n, "base": base, "alphabet": alphabet,
                                                  "format": "dot"})
            self.b.go(self.url + query)
            self.wait_done()
            argv = ["moddfa", "--format=dot", n, base, alphabet]
            status, out, err = self.run_native(argv)
            assert status == 0, (alphabet, err)
            assert self.error() == "" and self.text_bytes() == out, (alphabet, self.error())
            # The command shown gives the same text in a shell.
            command = self.b.js("return document.getElementById('command').textContent;")
            assert command.startswith("moddfa "), command
            pasted = subprocess.run(["bash", "-c", 'moddfa() { "$MODDFA" "$@"; }; ' + command],
                                    capture_output=True, env={"MODDFA": self.native})
            assert pasted.stdout == out, (alphabet, command)
            # An edit elsewhere keeps the alphabet's bytes in the address, and
            # typing into the alphabet keeps the bytes around the caret.
            self.b.type_into("#n", "6")
            self.wait_done()
            address = urllib.parse.urlsplit(self.b.js("return location.href;")).query
            assert urllib.parse.parse_qs(address.encode("latin1").decode("latin1"),
                                         encoding="latin1")["alphabet"] == \
                [alphabet.decode("latin1")], address
            self.b.js("const e = document.getElementById('alphabet');"
                      "e.focus(); e.setSelectionRange(e.value.length, e.value.length);")
            self.b.keys("€")
            self.wait_done()
            wider = str(int(base) + 3)  # the three bytes of € are three symbols
            _, out, _ = self.run_native(["moddfa", "--format=dot", "6", wider, alphabet + "€".encode()])
            self.set_fields(base=wider)
            assert self.error() == "" and self.text_bytes() == out, (alphabet, self.error())
        # A NUL ends an argument (nothing after it could reach the tool), in
        # the field and the command shown as for the tool: N is left empty.
        for query, argv in (("?n=%00", ["moddfa"]), ("?n=5%009&alphabet=ab%00c", ["moddfa", "5", "2", "ab"])):
            self.b.go(self.url + query)
            self.wait_done()
            command = self.b.js("return document.getElementById('command').textContent;")
            status, out, err = self.run_native(argv)
            assert command == " ".join(argv), command
            assert self.error() == err.decode() and (status != 0 or self.text_bytes() == out), query

    def test_policy_and_the_pictures_elements(self):
        self.load(n="3")
        # Only the page's own scripts run: no inline handler, no eval.
        blocked = self.b.js_async(
            "const done = arguments[arguments.length - 1]; window.ran = [];"
            "const img = document.createElement('div');"
            "img.innerHTML = '<img src=\"data:,x\" onerror=\"ran.push(1)\">';"
            "document.body.append(img);"
            # (This script itself is the driver's, which no policy stops; text
            # it hands to the page to compile is the page's.)
            "try { setTimeout('ran.push(2)'); } catch (e) {}"
            "const s = document.createElement('script'); s.textContent = 'ran.push(3)';"
            "document.body.append(s);"
            "setTimeout(() => { img.remove(); s.remove(); done(ran); }, 300);")
        assert blocked == [], f"scripts the policy should stop ran: {blocked}"
        # The picture is rebuilt from the writer's elements and attributes only.
        hostile = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'
                   ' viewBox="0 0 100 100" onload="ran.push(4)">'
                   '<image href="data:,x" onerror="ran.push(5)"/>'
                   '<foreignObject width="50" height="50"><div xmlns="http://www.w3.org/1999/xhtml">'
                   '<img src="data:,x" onerror="ran.push(6)"/></div></foreignObject>'
                   '<a href="javascript:ran.push(7)"><text x="1" y="9">x</text></a>'
                   '<g id="q0" class="state" onclick="ran.push(8)" style="fill:red">'
                   '<circle cx="5" cy="5" r="4" fill="url(javascript:1)"/><text x="5" y="5">0</text></g>'
                   '<script>ran.push(9)</script><animate attributeName="x" to="1"/>'
                   '<use href="#q0"/>'
                   # Names an object has of its own are no elements or attributes of the list,
                   # and a value is checked once its references are read.
                   '<toString/><constructor><script>ran.push(10)</script></constructor>'
                   '<circle cx="9" cy="9" r="1" constructor="1" xlink:href="javascript:ran.push(11)"'
                   ' fill="&#x75;rl(javascript:1)" stroke="&#35;000"/></svg>')
        found = self.b.js_async(
            "const done = arguments[arguments.length - 1]; window.ran = [];"
            "show_picture(arguments[0], pending).then(() => {"
            "const svg = document.querySelector('#picture svg');"
            "for (const e of svg.querySelectorAll('a, text')) e.dispatchEvent(new MouseEvent('click'));"
            "document.getElementById('q0').dispatchEvent(new MouseEvent('click', {bubbles: true}));"
            "setTimeout(() => done([ran, Array.from(svg.querySelectorAll('*'), (e) => e.localName),"
            "  Array.from(svg.querySelectorAll('*'), (e) => e.getAttributeNames()).flat()"
            "    .concat(svg.getAttributeNames()), svg.getAttribute('viewBox'),"
            "  document.getElementById('error').textContent]), 300); });", hostile)
        ran, elements, attributes, view_box, error = found
        assert view_box == "0 0 100 100" and error == "", f"the picture was not shown: {view_box} {error!r}"
        assert ran == [], f"the picture's scripts ran: {ran}"
        assert set(elements) <= {"g", "circle", "text"}, elements
        assert set(attributes) <= {"id", "class", "cx", "cy", "r", "x", "y", "stroke", "viewBox", "style", "role",
                                   "aria-label"}, \
            attributes
        assert self.b.js("return document.getElementById('q0').getAttribute('style');") is None
        assert self.b.js("return document.querySelector('#q0 circle').getAttribute('fill');") is None
        # The value of a character reference is what is checked and set.
        assert self.b.js("return Array.from(document.querySelectorAll('#picture svg > circle'),"
                         " (e) => [e.getAttribute('fill'), e.getAttribute('stroke')]);") == [[None, "#000"]]
        # What the policy stopped is in the console, and nothing else.
        stopped = self.b.console_errors()
        assert stopped and all("Content Security Policy" in e for e in stopped), stopped

    def rect(self, selector):
        return self.b.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                         "return [r.left, r.top, r.right, r.bottom];", selector)

    def states_of(self, n, base, digits, symbols="0123456789ABCDEF"):
        states = [0]
        for c in digits:
            states.append((states[-1] * base + symbols.index(c)) % n)
        return states

    def test_one_screen(self):
        # A projector: the whole picture, its labels readable, and the reader
        # in the first screen, at every step.
        self.b.viewport(1280, 900)
        for n, base, digits in (("7", "2", "10101"), ("12", "10", "1234"), ("5", "2", "101"), ("3", "2", "11")):
            self.load(n=n, base=base, digits=digits)
            left, top, right, bottom = self.rect("#picture svg")
            assert left >= 0 and top >= 0 and right <= 1280 and bottom <= 900, (n, base, left, top, right, bottom)
            assert self.rect(".reader")[3] <= 900, (n, self.rect(".reader"))
            assert self.rect("#fields")[3] <= 900, (n, self.rect("#fields"))
            smallest = self.b.js(
                "const svg = document.querySelector('#picture svg'); const scale = svg.getScreenCTM().a;"
                "return Math.min(...Array.from(svg.querySelectorAll('text'),"
                " (t) => parseFloat(getComputedStyle(t).fontSize) * scale));")
            assert smallest >= 11.99, f"n={n} b={base}: labels {smallest:.1f} px"
            assert self.b.js("return [scrollX, scrollY];") == [0, 0]
        # A phone: the picture before the fields that made it.
        self.b.viewport(390, 844)
        self.load(n="7", digits="10101")
        assert self.rect("#picture-box")[1] < self.rect(".reader")[1] < self.rect(".controls")[1]
        assert self.rect("#picture-box")[1] < 200, self.rect("#picture-box")
        assert self.b.js("return document.documentElement.scrollWidth;") <= 390
        # A picture larger than its box keeps the state being read in view.
        self.b.viewport(1280, 900)
        digits = "1101001110101"
        self.load(n="300", digits=digits)
        states = self.states_of(300, 2, digits)
        assert self.b.js("const p = document.getElementById('picture');"
                         "return p.scrollHeight > p.clientHeight || p.scrollWidth > p.clientWidth;")
        self.b.click("#read-start")
        for i in range(len(digits) + 1):
            box = self.rect("#picture")
            seen = self.rect(f"#q{states[i]} circle")
            assert box[0] <= seen[0] and seen[2] <= box[2] and box[1] <= seen[1] and seen[3] <= box[3], \
                (i, states[i], box, seen)
            self.b.click("#read-step")

    def test_keys(self):
        self.load(n="5", digits="1011")
        self.b.click("#read-end")
        reading = self.read_state()
        # In the digits field the keys move the caret and select, as anywhere.
        self.b.js("const e = document.getElementById('digits'); e.focus(); e.setSelectionRange(4, 4);")
        self.b.keys("ArrowLeft", "ArrowLeft")
        assert self.b.js("return document.getElementById('digits').selectionStart;") == 2
        self.b.keys("Shift+ArrowLeft")
        assert self.b.js("const e = document.getElementById('digits');"
                         "return [e.selectionStart, e.selectionEnd];") == [1, 2]
        self.b.keys("Home", "End")
        assert self.read_state() == reading, "keys in the digits field moved the reading"
        # On the picture (which fits) and on the reader's buttons they step.
        self.b.js("document.getElementById('picture').focus();")
        self.b.keys("ArrowLeft")
        assert self.read_state()[0] == ["q0"], self.read_state()  # 101 = 5: state 0
        self.b.keys("Home")
        assert self.read_state()[0] == ["q0"] and "Nothing read" in self.read_state()[3]
        self.b.js("document.getElementById('read-back').focus();")
        self.b.keys("ArrowRight", "ArrowRight")
        assert self.read_state()[0] == ["q2"], self.read_state()  # 10 = 2
        self.b.keys("Shift+ArrowRight")
        assert self.read_state()[0] == ["q2"], "Shift+→ stepped"
        # In a box that scrolls they scroll it.
        self.b.js("document.getElementById('output').focus();")
        self.b.keys("ArrowRight", "ArrowDown", "End")
        assert self.read_state()[0] == ["q2"], "keys in the text stepped the reading"
        self.load(n="300", digits="1101")
        self.b.js("const p = document.getElementById('picture'); p.focus(); p.scrollTo(0, 0);")
        before = self.read_state()
        self.b.keys("ArrowDown", "ArrowDown", "ArrowRight", "ArrowRight")
        assert self.read_state() == before, "keys on a picture that scrolls stepped the reading"
        # (Keys scroll smoothly: the box gets there within some frames.)
        scrolled = self.b.js_async("const done = arguments[arguments.length - 1];"
                                   "const p = document.getElementById('picture'); let left = 60;"
                                   "const look = () => p.scrollTop + p.scrollLeft > 0 || --left === 0 ?"
                                   " done(p.scrollTop + p.scrollLeft) : requestAnimationFrame(look); look();")
        assert scrolled > 0, "the keys did not scroll the picture"

    def test_for_every_reader(self):
        self.load(n="7", base="2", digits="10101")
        box = self.b.js("const p = document.getElementById('picture'); const svg = p.querySelector('svg');"
                        "return [p.getAttribute('role'), p.getAttribute('aria-label'),"
                        " svg.getAttribute('role'), svg.getAttribute('aria-label'),"
                        " p.querySelectorAll('.edge, .loop').length];")
        role, name, svg_role, svg_name, lines = box
        assert role == "slider" and svg_role == "img" and name == svg_name, box
        for words in ("7 states", "base 2", "digits 0 1", "State 0 is the start and the only accepting",
                      f"{lines} loops and edges", "14 transitions"):
            assert words in name, (words, name)
        # Every step is announced by a live region that is always there.
        live = self.b.js("const a = document.getElementById('announce');"
                         "return [a.getAttribute('aria-live'), getComputedStyle(a).display,"
                         " a.contains(document.getElementById('reading')),"
                         " a.contains(document.getElementById('verdict'))];")
        assert live == ["polite", "block", True, True], live
        for id in ("status", "error", "text-note"):
            assert self.b.js(f"return getComputedStyle(document.getElementById('{id}')).display;") != "none"
        self.b.click("#read-start")
        said = []
        for _ in range(5):
            self.b.click("#read-step")
            said.append(self.b.js("return document.getElementById('announce').textContent;"))
        assert len(set(said)) == 5 and "state 5" in said[2] and "Accepted" in said[4], said
        assert self.b.js("return document.getElementById('picture').getAttribute('aria-valuenow');") == "5"
        # The transitions as a table, on request.
        assert self.b.js("return document.querySelector('#table-room table');") is None
        cells = self.open_table()
        assert [row[1:] for row in cells] == [[str((k * 2 + d) % 7) for d in range(2)] for k in range(7)], cells
        assert self.b.js("return document.querySelector('#table-room tr[aria-current]').id;") == "row-0"
        # The current state's ring stands out from the paper, 3:1 at least.
        ring = self.b.js("const c = document.querySelector('#q0 circle');"
                         "return [getComputedStyle(c).stroke, parseFloat(getComputedStyle(c).strokeWidth)];")
        assert ring[0] not in ("rgb(0, 0, 0)", "none") and ring[1] > 21, ring

    # --- the accepting residues, the minimal automaton and the run ---------

    @staticmethod
    def tikz_run(text):
        """What the tool's TikZ run says, slide by slide: the state filled on each
        (by id), the loop or edge drawn thick on each, and the lines under the
        picture (the digits' line left out)."""
        filled, took, lines = {}, {}, {}
        for line in text.split("\n"):
            node = re.match(r"\\node\[state[^\]]*?run now=\{([0-9,]+)\}[^\]]*\] \((q[0-9]+)\)", line)
            if node:
                for slide in node.group(1).split(","):
                    filled[int(slide)] = node.group(2)
            edge = re.match(r"\\draw\[->,run took=\{([0-9,]+)\}\].*% (q[0-9]+) -> (q[0-9]+)$", line)
            if edge:
                for slide in edge.group(1).split(","):
                    took[int(slide)] = f"{edge.group(2)}-{edge.group(3)}"
            caption = re.match(r"\\only<([0-9]+)>\{\\begin\{tabular\}\{@\{\}c@\{\}\}(.*)\\end\{tabular\}\}%$", line)
            if caption:
                lines[int(caption.group(1))] = caption.group(2).split("\\\\")[1:]
        return filled, took, lines

    # (n, base, alphabet, accept, minimal, digits)
    RUN_TABLE = [
        ("5", "2", "", "", False, "1011"),
        ("4", "2", "", "3", True, "1011"),     # 1 and 3 merge; 11 mod 4 = 3 accepts
        ("4", "2", "", "", True, "110"),
        ("6", "3", "abc", "1,4", False, "cab"),
        ("12", "10", "", "0,6", True, "1234"),
        ("9", "3", "", "0,3,6", True, "2110"),  # accepting: the multiples of 3, three classes
    ]

    def test_the_run_in_the_text_agrees_with_the_reader(self):
        for n, base, alphabet, accept, minimal, digits in self.RUN_TABLE:
            case = (n, base, alphabet, accept, minimal, digits)
            self.load(n=n, base=base, alphabet=alphabet, accept=accept, minimal="1" if minimal else "",
                      format="tikz", read="1", digits=digits, step="0")
            argv = self.argv(n, base, alphabet, "tikz", accept=accept, minimal=minimal, read=digits)
            status, out, err = self.run_native(argv)
            assert status == 0, (argv, err)
            assert self.error() == "" and self.text_bytes() == out, (case, self.error())
            command = self.b.js("return document.getElementById('command').textContent;")
            assert command == " ".join(argv), (case, command)
            filled, took, lines = self.tikz_run(out.decode())
            assert len(lines) == len(digits) + 1, (case, sorted(lines))
            for k in range(len(digits) + 1):
                if k > 0:
                    self.b.click("#read-step")
                current, taken, verdict, reading = self.read_state()
                slide = k + 1
                assert current == [filled[slide]], (case, k, current, filled[slide])
                assert taken == ([took[slide]] if k > 0 else []), (case, k, taken, took.get(slide))
                told = lines[slide]
                said = told[:-1] if k == len(digits) else told
                assert reading.startswith(" ".join(said)), (case, k, reading, said)
                assert verdict == (told[-1] if k == len(digits) else ""), (case, k, verdict, told)
            # The picture's states are the tool's: each state's name is its class.
            if minimal:
                names = self.b.js("return Array.from(document.querySelectorAll('#picture svg .state'),"
                                  " (g) => g.id + ' ' + g.querySelector('text').textContent);")
                drawn = re.findall(r"\\node\[state[^\]]*\] \((q[0-9]+)\) at \([^)]*\) \{([^}]*)\};", out.decode())
                assert names == [f"{q} {name}" for q, name in drawn], (case, names, drawn)
        # In SVG the run's end is marked: the last state current, every loop and
        # edge taken, as the reader went.
        for n, base, alphabet, accept, minimal, digits in self.RUN_TABLE[1:4]:
            self.load(n=n, base=base, alphabet=alphabet, accept=accept, minimal="1" if minimal else "",
                      format="svg", read="1", digits=digits, step="0")
            argv = self.argv(n, base, alphabet, "svg", accept=accept, minimal=minimal, read=digits)
            _, out, _ = self.run_native(argv)
            assert self.text_bytes() == out, argv
            went = set()
            for _ in digits:
                self.b.click("#read-step")
                went.update(self.read_state()[1])
            text = out.decode()
            assert re.findall(r'<g id="(q[0-9]+)" class="state[a-z ]*current"', text) == self.read_state()[0]
            assert set(re.findall(r'<g id="(q[0-9]+-q[0-9]+)" class="(?:edge|loop) taken"', text)) == went, (argv, went)
            # The picture on the page is marked by the reader alone.
            assert self.b.js("return document.querySelectorAll('#picture [fill=\"#fdb863\"]').length;") == 0
        # The run is of the digits the reader reads: up to the first that is not
        # a digit; with none, the text is the picture alone.
        for digits, read in (("10x1", "10"), ("x1", "")):
            self.load(n="5", format="dot", read="1", digits=digits)
            _, out, _ = self.run_native(self.argv("5", fmt="dot", read=read))
            assert self.error() == "" and self.text_bytes() == out, (digits, self.error())
        # GasTeX cannot show a run: the tool's own message, as for the sizes.
        self.load(n="5", read="1", digits="101")
        status, _, err = self.run_native(self.argv("5", read="101"))
        assert status == 1 and self.error() == err.decode(), self.error()
        # Typing digits remakes the text of the run, not the picture.
        self.load(n="5", format="tikz", read="1", digits="1")
        picture = self.b.js("return document.querySelector('#picture svg');")
        self.b.type_into("#digits", "0", clear=False)
        self.wait_done()
        _, out, _ = self.run_native(self.argv("5", fmt="tikz", read="10"))
        assert self.text_bytes() == out
        assert self.b.js("return document.querySelector('#picture svg');") == picture, "the picture was redrawn"

    def test_accepting_residues_and_the_minimal_automaton(self):
        # The fields reach the command line, and its text is the tool's.
        for n, base, accept, minimal, fmt in (("6", "2", "1,3", False, "dot"), ("8", "2", "", True, "svg"),
                                              ("10", "10", "0,5", True, "markdown"),
                                              ("4", "2", "2", True, "gastex")):
            self.load(n=n, base=base, accept=accept, minimal="1" if minimal else "", format=fmt)
            argv = self.argv(n, base, fmt=fmt, accept=accept, minimal=minimal)
            status, out, err = self.run_native(argv)
            assert status == 0 and self.error() == "" and self.text_bytes() == out, (argv, self.error())
            # The picture is the SVG of the same automaton: its accepting states
            # and its states' names.
            _, svg, _ = self.run_native(self.argv(n, base, fmt="svg", accept=accept, minimal=minimal))
            drawn = re.findall(r'<g id="(q[0-9]+)" class="state( accepting)?"><circle[^>]*>(?:<circle[^>]*>)?'
                               r'<text[^>]*>([^<]*)</text>', svg.decode())
            shown = self.b.js("return Array.from(document.querySelectorAll('#picture svg .state'), (g) =>"
                              " [g.id, g.classList.contains('accepting') ? ' accepting' : '',"
                              "  g.querySelector('text').textContent]);")
            assert shown == [list(state) for state in drawn], (argv, shown)
        # The picture's name says which states accept, and of a minimal one its
        # classes; the table marks them.
        self.load(n="6", accept="1,3", digits="11")
        name = self.b.js("return document.querySelector('#picture svg').getAttribute('aria-label');")
        assert "State 0 is the start; the accepting states are 1 and 3." in name, name
        assert self.read_state()[2] == "Accepted: it ends in state 3, an accepting state.", self.read_state()
        self.set_fields(digits="100")
        assert self.read_state()[2] == "Rejected: it ends in state 4, which does not accept.", self.read_state()
        self.load(n="4", minimal="1", digits="1011")
        name = self.b.js("return document.querySelector('#picture svg').getAttribute('aria-label');")
        assert "minimal automaton of the residues mod 4: 3 states, 0; 1,3 and 2" in name, name
        assert "The state 0 is the start and the only accepting state. 6 loops and edges" in name, name
        cells = self.open_table()
        assert cells == [["0 (start, accepting)", "0", "1,3"], ["1,3", "2", "1,3"], ["2", "0", "1,3"]], cells
        assert self.b.js("return document.querySelector('#table-room tr[aria-current]').id;") == "row-1"
        self.b.click("#table-box summary")
        # A bad list is the tool's message, naming it.
        self.load(n="5", accept="1,7")
        status, _, err = self.run_native(self.argv("5", accept="1,7"))
        assert status == 1 and self.error() == err.decode() and "7" in self.error(), self.error()

    def test_the_address_is_the_state(self):
        digits = "10101"
        states = self.states_of(7, 2, digits)
        self.load(n="7", digits=digits, step="2")
        assert self.read_state()[0] == [f"q{states[2]}"]
        self.b.click("#read-step")
        address = self.b.js("return location.href;")
        assert "step=3" in address, address
        self.b.go("about:blank")
        self.b.go(address)
        self.wait_done()
        assert self.read_state()[0] == [f"q{states[3]}"], self.read_state()
        # What the page cannot take is named, never replaced by another value.
        for fields, named in (({"n": "5", "format": "bogus"}, "bogus"),
                              ({"n": "5", "format": "tikz", "width": "wide"}, "wide"),
                              ({"n": "5", "digits": "101", "step": "99"}, "99"),
                              ({"n": "5", "digits": "101", "step": "two"}, "two"),
                              ({"n": "5", "colour": "red"}, "colour")):
            self.load(**fields)
            assert named in self.error(), (fields, self.error())
            address = urllib.parse.parse_qs(urllib.parse.urlsplit(self.b.js("return location.href;")).query)
            assert all(address.get(k) == [v] for k, v in fields.items()), (fields, address)
        self.load(n="5", format="bogus")
        status, _, err = self.run_native(["moddfa", "--format=bogus", "5"])
        assert status == 1 and self.error() == err.decode(), self.error()
        assert self.b.js("return document.getElementById('format').value;") == "bogus"
        self.set_fields(format="dot")
        assert self.error() == "" and "format=dot" in self.b.js("return location.href;")

    def test_copy_and_download_say_when_they_fail(self):
        self.load(n="4")
        self.b.js("navigator.clipboard.writeText = () => Promise.reject(new Error('denied'));"
                  "document.execCommand = () => false;")
        self.b.click("#copy")
        time.sleep(0.2)
        note = self.b.js("return document.getElementById('action-note').textContent;")
        assert note.startswith("Copy failed"), note
        self.b.js("URL.createObjectURL = () => { throw new Error('no room'); };")
        self.b.click("#download")
        note = self.b.js("return document.getElementById('action-note').textContent;")
        assert note.startswith("Download failed") and "no room" in note, note

    def test_quick(self):
        # Nothing moves when the picture arrives, at any of the audited
        # addresses, on a projector or a phone.
        for width, height in ((1280, 900), (390, 844)):
            self.b.viewport(width, height)
            for fields in self.AUDITED:
                self.load(**fields)
                time.sleep(0.3)
                shifts = self.b.js("return seen_shifts;")
                assert sum(shifts) < 0.001, (width, fields, shifts)
        self.b.viewport(1280, 900)
        # Drawing n = 1000, no task holds the page's thread for more than 50 ms.
        # (Timed from the input: the page's own first frame, whatever the
        # picture, costs what loading any page costs.)
        # The machine is shared: a task over 50 ms is timed again, up to three
        # times in all, and the best kept.
        tries = []
        for _ in range(3):
            self.load(n="3")
            self.b.js("seen_long_tasks.length = 0;")
            self.set_fields(n="1000")
            time.sleep(0.3)
            tries.append(max(self.b.js("return seen_long_tasks;") or [0]))
            assert self.b.js("return document.querySelectorAll("
                             "'#picture svg .edge, #picture svg .loop').length;") == 2000
            if tries[-1] <= 50:
                break
        print(f"        the longest task drawing n = 1000: {', then '.join(f'{t:.0f} ms' for t in tries)}",
              flush=True)
        assert min(tries) <= 50, f"a task of {min(tries):.0f} ms at n = 1000"
        self.redraws()

    def redraws(self):
        """A redraw after typing, from the input to the painted picture, and where its
        time goes; what the page adds to the tool's own run (its layout is the
        tool's) is at most 100 ms up to 64 loops and edges and 150 ms up to 256, the
        best of three tries, the machine being shared."""
        self.load(n="3")
        # A worker started cold: until it answers its first run.
        cold = self.b.js_async(
            "const done = arguments[arguments.length - 1]; const t = performance.now();"
            "const w = new Worker('worker.js'); w.onmessage = () => { w.terminate(); done(performance.now() - t); };"
            "w.postMessage({module: compiled});"
            "w.postMessage({job: {key: 'cold', args: ['moddfa', '3'], keep_svg: false,"
            "  posted_at: performance.timeOrigin + performance.now()}});")
        print(f"        a worker started cold answers in {cold:.0f} ms (the page keeps them warm)", flush=True)
        goal = []
        for n, base, edges, most in (("5", "2", 10, 100), ("32", "2", 64, 100), ("16", "16", 256, 150),
                                     ("128", "2", 256, 150), ("1000", "2", 2000, None)):
            tries = []
            for _ in range(3):
                self.set_fields(n="3", base="2")
                # (The page keeps its latest answers: each try is made anew.)
                self.b.js("answers.clear();")
                self.set_fields(n=n, base=base)
                t = self.b.js("return last_timings;")
                lane = t["picture"] or t["text"]
                tool = max(x["run"] for x in (t["picture"], t["text"]) if x and "run" in x)
                tries.append((t["total"] - tool, t, lane, tool))
                if most is None or t["total"] - tool <= most:
                    break
            own, t, lane, tool = min(tries, key=lambda x: x[0])
            print(f"        n={n} b={base} ({edges} loops and edges): {t['total']:.0f} ms to the painted picture:"
                  f" to the run {t['to_run']:.0f}, the worker's wait {lane['waited']:.0f}, a fresh instance"
                  f" {lane['instance']:.1f}, the tool {tool:.0f}, the answer's way back {lane['transfer']:.0f},"
                  f" the SVG put in {t['insert']:.0f}, to the frame {t['to_frame']:.0f} and its paint"
                  f" {t['paint']:.0f}", flush=True)
            if edges <= 256:
                goal.append(t["total"] <= (100 if edges <= 64 else 200))
            if most is not None:
                assert own <= most, f"n={n} b={base}: the page added {own:.0f} ms to the tool's {tool:.0f}"
        # Back to an input just left, the answer kept: the page's part alone.
        self.set_fields(n="32", base="2")
        self.set_fields(n="3")
        self.set_fields(n="32")
        again = self.b.js("return last_timings;")
        assert again["picture"] == {"kept": True}, again
        print(f"        back to n=32: {again['total']:.0f} ms, the answer kept", flush=True)
        print(f"        the goal (100 ms up to 64 loops and edges, 200 ms up to 256) is "
              f"{'met' if all(goal) else 'not met: the tool lays these pictures out for longer'}", flush=True)

    AUDITED = [{}, {"n": "7", "base": "2", "format": "tikz"},
               {"n": "12", "base": "10", "format": "svg", "digits": "1234"}, {"n": "300", "base": "2"}]

    def axe(self):
        """axe-core's violations of every rule on the page as it stands."""
        if not hasattr(self, "axe_source"):
            with open(os.path.join(AUDIT_MODULES, "axe-core", "axe.min.js")) as f:
                self.axe_source = f.read()
        # The driver's scripts are not the page's: the policy does not stop them.
        self.b.js(self.axe_source + "; return 1;")
        return self.b.js_async(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document, {resultTypes: ['violations'],"
            "  runOnly: {type: 'rule', values: axe.getRules().map((r) => r.ruleId)}})"
            ".then((r) => done(r.violations.map((v) => v.id + ': ' +"
            "  v.nodes.map((n) => n.target.join(' ')).join(', '))), (e) => done(['axe: ' + e]));")

    def need_audit_tools(self):
        if not os.path.isdir(AUDIT_MODULES):
            if os.environ.get("MODDFA_REQUIRE_TOOLS") == "1":
                raise AssertionError(f"no {AUDIT_MODULES}: run npm ci --prefix tests/web")
            raise skipped("axe-core and lighthouse are not installed (npm ci --prefix tests/web)")

    def test_axe_finds_no_violation(self):
        self.need_audit_tools()
        found = []
        def audit(what):
            found.extend(f"{what}: {v}" for v in self.axe())
        for width, height in ((1280, 900), (390, 844)):
            self.b.viewport(width, height)
            for fields in self.AUDITED:
                self.load(**fields)
                audit(f"{width} px {fields}")
            self.load(n="7", digits="10101")
            self.b.click("#read-start")
            self.b.click("#read-step")
            self.b.click("#read-step")
            audit(f"{width} px after Start and two steps")
            self.b.click("#read-end")
            self.open_table()
            audit(f"{width} px at the end, with the table")
            self.load(n="7", digits="10x1")
            audit(f"{width} px with a bad digit")
        self.b.viewport(1280, 900)
        for features in ([{"name": "prefers-color-scheme", "value": "dark"}],
                         [{"name": "forced-colors", "value": "active"}]):
            self.b.media(features)
            self.load(n="7", digits="10101", step="3")
            audit(f"{features[0]['name']}")
        self.b.media([])
        assert found == [], "\n".join(found)

    def lighthouse(self, query, preset):
        """Lighthouse's category scores for the page at query, in its own Chromium."""
        flags = CHROME_FLAGS + (["--no-sandbox"] if os.geteuid() == 0 else [])
        with tempfile.TemporaryDirectory() as scratch:
            report = os.path.join(scratch, "report.json")
            command = ["node", os.path.join(AUDIT_MODULES, "lighthouse", "cli", "index.js"),
                       self.url + query, "--quiet", "--output=json", f"--output-path={report}",
                       "--only-categories=performance,accessibility,best-practices,seo",
                       "--chrome-flags=" + " ".join(flags)]
            if preset == "desktop":
                command.append("--preset=desktop")
            done = subprocess.run(command, capture_output=True, timeout=180,
                                  env=dict(os.environ, CHROME_PATH=CHROMIUM))
            assert done.returncode == 0, done.stderr.decode()[-2000:]
            with open(report) as f:
                result = json.load(f)
        scores = {name: round(100 * category["score"]) for name, category in result["categories"].items()}
        metrics = {name: result["audits"][name]["displayValue"] for name in
                   ("first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
                    "cumulative-layout-shift")}
        return scores, metrics

    def test_lighthouse_scores(self):
        self.need_audit_tools()
        low = []
        for fields in self.AUDITED:
            query = self.query(**fields)
            for preset in ("mobile", "desktop"):
                scores, metrics = self.lighthouse(query, preset)
                # Performance is timed on a machine that others share: a low
                # score is measured once more, and the better of the two kept.
                if scores["performance"] < 95:
                    again, metrics_again = self.lighthouse(query, preset)
                    print(f"        {preset} {query}: performance {scores['performance']}, "
                          f"again {again['performance']}", flush=True)
                    if again["performance"] > scores["performance"]:
                        scores, metrics = again, metrics_again
                print(f"        {preset} {query or '?'}: {scores} {metrics}", flush=True)
                if min(scores["accessibility"], scores["best-practices"], scores["seo"]) < 100 or \
                        scores["performance"] < 95:
                    low.append(f"{preset} {query}: {scores} {metrics}")
        assert low == [], "\n".join(low)

    def test_screenshots(self):
        self.b.size(1280, 900)
        self.load(n="5", base="2", format="tikz", digits="1011")
        self.b.click("#read-start")
        self.b.keys("ArrowRight", "ArrowRight", "ArrowRight")
        self.b.screenshot(os.path.join(self.shots, "page-1280.png"))
        # A phone: the top of the page, and scrolled down to the reading.
        self.b.size(390, 844)
        self.load(n="5", base="2", format="tikz", digits="1011")
        self.b.window_screenshot(os.path.join(self.shots, "page-phone.png"))
        self.b.js("document.getElementById('reader-title').scrollIntoView();")
        self.b.window_screenshot(os.path.join(self.shots, "page-phone-reading.png"))
        self.b.size(1280, 900)
        errors = self.b.console_errors()
        assert errors == [], errors

    def run(self, only=None):
        names = [name for name in dir(self) if name.startswith("test_") and (not only or only in name)]
        order = sorted(names, key=lambda name: type(self).__dict__[name].__code__.co_firstlineno)
        passed = failed = skips = 0
        with tempfile.TemporaryDirectory() as profile:
            try:
                self.b = browser(profile)
                self.b.observe_page()
            except Exception:  # pylint: disable=broad-except
                print("FAILED  starting Chromium through chromedriver", flush=True)
                traceback.print_exc()
                return 0, 1, 0
            try:
                for name in order:
                    started = time.monotonic()
                    try:
                        getattr(self, name)()
                        passed += 1
                        print(f"ok      {name} ({time.monotonic() - started:.1f} s)", flush=True)
                    except skipped as why:
                        skips += 1
                        print(f"skipped {name}: {why}", flush=True)
                    except Exception:  # pylint: disable=broad-except
                        failed += 1
                        print(f"FAILED  {name}", flush=True)
                        traceback.print_exc()
                        self.b.size(1280, 900)
                        self.b.media([])
            finally:
                self.b.close()
        return passed, failed, skips


def main():
    args = sys.argv[1:]
    shots = None
    only = None
    if "--screenshots" in args:
        at = args.index("--screenshots")
        shots = args[at + 1]
        del args[at:at + 2]
    if "--only" in args:
        at = args.index("--only")
        only = args[at + 1]
        del args[at:at + 2]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    native, folder = os.path.abspath(args[0]), os.path.abspath(args[1])
    with tempfile.TemporaryDirectory() as scratch:
        shots = shots or scratch
        os.makedirs(shots, exist_ok=True)
        server = serve(folder)
        try:
            tests = page_tests(native, f"http://127.0.0.1:{server.server_address[1]}/index.html", shots)
            passed, failed, skips = tests.run(only)
        finally:
            server.shutdown()
    print(f"{passed} passed, {failed} failed" + (f", {skips} skipped" if skips else ""))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
