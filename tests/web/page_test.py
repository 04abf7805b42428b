#!/usr/bin/python3
"""The page in headless Chromium, driven by Selenium (tarnwick_tests.page_session); each
test opens its own page, so any one runs alone (TARNWICK_TESTS=NAME) and in any order:

- it becomes ready and flies, with no console error and no request outside its own
  origin, while it loads, flies a launch and runs a script (how fast it becomes ready
  is a figure of `tools/web benchmark`, not a test);
- live, it opens ready to fly (lamp green, lever down, LCD 0450); the up and down
  arrows move the LCD by 10 m; a click on the lever's upper half gives lever up, a
  yellow lamp, the start burst of key events the native bench sends for the same click,
  and the switch sound;
- examples/demo.tws run in the script box gives the native trace byte for byte, and a
  script error shows NAME:LINE: message as the command line does while the live panel
  keeps flying;
- the canvas showing where a script ended equals the native bench's snapshot of the
  same point, pixel for pixel outside the text boxes; the canvas is kept as
  page-screenshot.png in the artifact folder;
- a site without its module, with a corrupt one, or opened from a file, and a browser
  without WebAssembly or without Web Audio, show a plain message saying so;
- the keyboard alone reaches the lever and starts a launch; every visible control has
  an accessible name; a setting outside what the launch takes is refused with a message;
- at ?speed=6, left alone, the page's pilot flies to the release (440 m or more with the
  defaults), #debrief then says it in metres, and the side view moves meanwhile;
- the script box runs a chosen file's bytes (CR-only line ends as the command line
  reads them), refuses an empty box and a file over its limit, and Stop ends a long run
  while the live panel flies on;
- restarts let each old instance of the host, module and memory, go (none is kept);
- on a 390 x 844 touch screen the whole panel is on the screen, the page does not scroll
  sideways, and a tap on the lever starts a launch.

usage: page_test.py NATIVE_BENCH SITE ARTIFACT_DIR
"""
import base64
import pathlib
import shutil
import subprocess
import tempfile
import time

from tarnwick_tests.geometry import GEOMETRY
from tarnwick_tests import page_session
from tarnwick_tests.page_session import key_events

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
SWITCH_SOUND = 0x1400
START_PANEL = "install switch lamp setup display\nmodel winch\nframe 60 50\n"
# A point of a launch for the picture: the winch pulling, the lamp blinking.
PICTURE_SCRIPT = START_PANEL + "click switch 10 10\nframe 180 50\n"


class PageTest(page_session.PageTestCase):
    @classmethod
    def site_folder(cls):
        # The site, and beside it two broken copies: one without the module, one with a
        # module file cut short.
        cls.served = tempfile.mkdtemp()
        site = pathlib.Path(cls.served, "site")
        shutil.copytree(cls.site, site)
        for broken in ("missing", "corrupt"):
            shutil.copytree(cls.site, site / broken)
        # The module under its versioned name, with its precompressed copies beside it.
        module = next(site.glob("tarnwick.*.wasm"))
        for copy in [*(site / "missing").glob(module.name + "*"), *(site / "corrupt").glob(module.name + ".*")]:
            copy.unlink()
        (site / "corrupt" / module.name).write_bytes(module.read_bytes()[:module.stat().st_size // 2])
        return site

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.served, ignore_errors=True)

    def native_run(self, script_text, name="script.tws", extra=""):
        return page_session.native_run(self.bench, script_text, name, extra)

    def test_loads_clean(self):
        state = self.open()
        self.assertEqual(state["error"], None)
        # When it became ready is recorded, for the benchmark to read.
        self.assertGreater(state["readyMs"], 0)
        self.assertTrue(self.wait_for("return tarnwickPage.frames > 30"), "the live panel does not fly")
        self.assert_console_clean()

    def test_live_arrows_and_lever(self):
        state = self.open()
        self.assertEqual([state["lamp"], state["lever"], state["lcd"]], [3, 0, "0450"])
        self.click_canvas("setup", 441, 49)
        self.assertTrue(self.wait_for("return tarnwickPage.lcd === '0460'"), self.page("tarnwickPage.lcd"))
        self.click_canvas("setup", 441, 136)
        self.click_canvas("setup", 441, 136)
        self.assertTrue(self.wait_for("return tarnwickPage.lcd === '0440'"), self.page("tarnwickPage.lcd"))

        result, _ = self.native_run(START_PANEL + "click switch 10 10\n")
        burst = key_events(result.stdout.decode().split("> click switch 10 10\n", 1)[1])
        self.assertTrue(burst)
        self.driver.execute_script("tarnwickPage.events = []; tarnwickPage.sounds = [];")
        self.click_canvas("switch", 10, 10)
        self.assertTrue(self.wait_for("return tarnwickPage.lever === 1 && tarnwickPage.lamp === 1", 10),
                        self.page("[tarnwickPage.lever, tarnwickPage.lamp]"))
        events = [tuple(e) for e in self.page("tarnwickPage.events")]
        self.assertEqual(events[:len(burst)], burst)
        self.assertIn(SWITCH_SOUND, [sound[0] for sound in self.page("tarnwickPage.sounds")])
        # The first gesture gave the page its audio context, and the sound was decoded.
        self.assertTrue(self.wait_for("return tarnwickPage.page.audio !== null && [...tarnwickPage.page.sounds.handles.values()].every(s => s.buffer)", 10),
                        self.page("[tarnwickPage.page.audio && tarnwickPage.page.audio.state, [...tarnwickPage.page.sounds.handles.values()].map(s => [s.resourceId, s.bytes && s.bytes.length, !!s.buffer, !!s.decoding])]"))

    def run_script_box(self, name, text):
        """Puts the script in the box through its file input, runs it, returns the result."""
        from selenium.webdriver.common.by import By
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder, name)
            path.write_bytes(text)
            self.driver.find_element(By.ID, "script-file").send_keys(str(path))
            self.wait_for(f"return document.getElementById('script').value.length === {len(text)}")
        self.driver.find_element(By.ID, "run-script").click()
        run = self.wait_for(f"return tarnwickPage.script && tarnwickPage.script.name === '{name}' "
                            "&& tarnwickPage.script", 60)
        # The page holds the trace as a Blob it never reads; the test reads it.
        if run and "status" in run:
            run["trace"] = self.driver.execute_async_script(
                "const trace = tarnwickPage.script.trace;"
                "(typeof trace === 'string' ? Promise.resolve(trace) : trace.text()).then(arguments[0])")
        return run

    def test_script_box(self):
        self.open()
        demo = (ROOT / "examples" / "demo.tws").read_bytes()
        # What the page's own thread decodes and copies into Blobs: the result's trace
        # is the worker's to hand over, whole, without the page reading it.
        self.driver.execute_script("""
            const counted = (window.mainThreadBytes = { decoded: 0, blobs: 0 });
            const decode = TextDecoder.prototype.decode;
            TextDecoder.prototype.decode = function (bytes, options) {
              counted.decoded += bytes ? bytes.byteLength : 0;
              return decode.call(this, bytes, options);
            };
            const PageBlob = window.Blob;
            window.Blob = class extends PageBlob {
              constructor(parts, options) { super(parts, options); counted.blobs += this.size; }
            };""")
        run = self.run_script_box("demo.tws", demo)
        native = subprocess.run([self.bench, "run", "demo.tws"], cwd=ROOT / "examples", capture_output=True, timeout=120)
        read = self.page("window.mainThreadBytes")
        self.assertGreater(len(native.stdout), 2 * 200000)
        # The script's own bytes, read into the box, and the trace's shown head at most.
        self.assertLess(read["decoded"], 2 * len(demo) + 200000, "the page's thread decoded the trace")
        self.assertLess(read["blobs"], len(native.stdout), "the page's thread copied the trace")
        self.assertEqual(run["status"], native.returncode)
        self.assertEqual(run["errors"], native.stderr.decode())
        self.assertTrue(run["trace"].encode() == native.stdout, "the script box's trace differs from the native one")

        broken = START_PANEL.encode() + b"frame many\n"
        run = self.run_script_box("broken.tws", broken)
        native, _ = self.native_run(broken.decode(), "broken.tws")
        self.assertEqual(run["status"], 2)
        self.assertEqual(run["errors"], native.stderr.decode())
        self.assertTrue(run["errors"].startswith("broken.tws:4: "), run["errors"])
        self.assertEqual(run["trace"].encode(), native.stdout)
        self.assertEqual(self.page("document.getElementById('script-error').textContent"), run["errors"])
        frames = self.page("tarnwickPage.frames")
        self.assertTrue(self.wait_for(f"return tarnwickPage.frames > {frames + 10}"), "the live panel stopped")

    def test_picture_equals_snapshot(self):
        self.open()
        # The live LCD moved away from the script's 0450 before the script runs.
        self.click_canvas("setup", 441, 136)
        self.assertTrue(self.wait_for("return tarnwickPage.lcd === '0440'"), self.page("tarnwickPage.lcd"))
        run = self.run_script_box("picture.tws", PICTURE_SCRIPT.encode())
        self.assertEqual(run["status"], 0)
        picture = self.driver.execute_script("""
            const canvas = document.getElementById('panel');
            const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            let text = '';
            for (let i = 0; i < data.length; i += 32768) text += String.fromCharCode(...data.subarray(i, i + 32768));
            return {width: canvas.width, height: canvas.height, rgba: btoa(text), png: canvas.toDataURL('image/png')};""")
        png = base64.b64decode(picture["png"].split(",", 1)[1])
        pathlib.Path(self.artifacts, "page-screenshot.png").write_bytes(png)
        rgba = base64.b64decode(picture["rgba"])
        _, pictures = self.native_run(PICTURE_SCRIPT, extra="snapshot native.png\n")
        width, height, rows = pictures["native.png"]
        self.assertEqual((picture["width"], picture["height"]), (width, height))
        boxes = [(t["x"], t["y"], t["x"] + t["width"], t["y"] + t["height"]) for t in run["texts"]]
        self.assertTrue(boxes)
        differing = []
        for y in range(height):
            for x in range(width):
                if any(left <= x < right and top <= y < bottom for left, top, right, bottom in boxes):
                    continue
                page = tuple(rgba[(y * width + x) * 4:(y * width + x) * 4 + 3])
                native = tuple(rows[y][x * 3:x * 3 + 3])
                if page != native:
                    differing.append((x, y, page, native))
        self.assertEqual(differing[:10], [], f"{len(differing)} pixels differ")

        # Back on the live panel, the live module still has its own host: its LCD (left
        # at 0440 above) reads the live units and moves with the arrow.
        from selenium.webdriver.common.by import By
        self.driver.find_element(By.ID, "back-live").click()
        self.click_canvas("setup", 441, 49)
        self.assertTrue(self.wait_for("return tarnwickPage.lcd === '0450'"), self.page("tarnwickPage.lcd"))

    def test_console_and_requests(self):
        # Loading, a launch flown to its end (its sounds fetched and played), and a script
        # run in the box: what the page does, with every request it makes on the way.
        self.open("?speed=8")
        self.press_lever_up()
        self.assertTrue(self.wait_for("return !document.getElementById('debrief').hidden", 30),
                        self.page("[tarnwickPage.height, tarnwickPage.launchMs]"))
        run = self.run_script_box("picture.tws", PICTURE_SCRIPT.encode())
        self.assertEqual(run["status"], 0)
        self.assert_console_clean()
        requests = self.session.requests()
        self.assertTrue(any(url.endswith(".wasm") for url in requests), requests)
        # The browser's own pages (chrome://) are not the page's requests.
        outside = [url for url in requests if url.split(":", 1)[0] in ("http", "https", "ws", "wss", "ftp")
                   and not url.startswith(self.url)]
        self.assertEqual(outside, [])

    def test_plain_messages(self):
        from selenium.webdriver.common.by import By
        cases = [
            (self.url + "missing/", "tarnwick.wasm is missing"),
            (self.url + "corrupt/", "tarnwick.wasm is corrupt"),
            (self.site.joinpath("index.html").as_uri(), "opened from a file"),
        ]
        for url, words in cases:
            with self.subTest(url=url):
                self.driver.get(url)
                self.assertTrue(self.wait_for("return tarnwickPage.error !== null"), url)
                message = self.driver.find_element(By.ID, "message")
                self.assertTrue(message.is_displayed())
                self.assertIn(words, message.text)
        # A browser without WebAssembly, and one without Web Audio, where the panel still
        # flies without its sounds.
        for missing, words, flies in (("WebAssembly", "cannot run WebAssembly", False),
                                      ("AudioContext", "no Web Audio", True)):
            with self.subTest(missing=missing):
                added = self.driver.execute_cdp_cmd(
                    "Page.addScriptToEvaluateOnNewDocument", {"source": f"delete window.{missing};"})
                try:
                    self.driver.get(self.url)
                    self.assertTrue(self.wait_for("return tarnwickPage.error !== null"), missing)
                    self.assertIn(words, self.driver.find_element(By.ID, "message").text)
                    self.assertEqual(bool(self.wait_for("return tarnwickPage.frames > 10")), flies)
                finally:
                    self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                                {"identifier": added["identifier"]})

    # ---- the pilot's seat ------------------------------------------------------------

    def test_keyboard_and_names(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        self.open()
        reached = None
        for _ in range(40):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            name = self.page("document.activeElement.getAttribute('aria-label') || ''")
            if "lever" in name.lower():
                reached = name
                break
        self.assertTrue(reached, "Tab never reached the lever")
        self.assertIn("upper half", reached)
        ActionChains(self.driver).send_keys(Keys.SPACE).perform()
        self.assertTrue(self.wait_for("return tarnwickPage.lever === 1 && tarnwickPage.lamp !== 3", 5),
                        self.page("[tarnwickPage.lever, tarnwickPage.lamp]"))

        # Every control the browser shows has a name in its accessibility tree.
        tree = self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        roles = {"button", "checkbox", "combobox", "spinbutton", "slider", "textbox", "link",
                 "radio", "menulistpopup", "image", "img"}
        nameless = []
        for node in tree:
            role = node.get("role", {}).get("value")
            if node.get("ignored") or role not in roles:
                continue
            if not node.get("name", {}).get("value", "").strip():
                nameless.append(role)
        self.assertEqual(nameless, [])
        # Each display line says what it shows, and the host variable by the host's name.
        lines = self.page("[...document.querySelectorAll('#display-lines li')].map(l => l.textContent)")
        self.assertEqual(len(lines), GEOMETRY["display"]["lines"])
        self.assertIn("throttle lever (ENGINE1_THROTTLE_LEVER_POS)", lines[0])
        self.assertIn("rad", lines[4])
        self.assertIn("Airspeed, km/h", lines[5])
        self.assertIn("(AIRSPEED)", lines[5])
        self.assert_console_clean()

    def test_settings_refused(self):
        self.open()
        cases = [("wind", "500", "-20 to 60"), ("wind", "1e308", "-20 to 60"),
                 ("elevation", "-100", "0 to 3000"), ("cable", "1e12", "400 to 3000"),
                 ("cable", "100", "400 to 3000")]
        for field, value, words in cases:
            with self.subTest(field=field, value=value):
                restarts = self.page("tarnwickPage.restarts")
                self.driver.execute_script(
                    "const box = document.getElementById(arguments[0]); box.value = arguments[1];"
                    "box.dispatchEvent(new Event('change'));", field, value)
                message = self.page("document.getElementById('settings-message')")
                self.assertTrue(message.is_displayed())
                self.assertIn(words, message.text)
                self.assertEqual(self.page("tarnwickPage.restarts"), restarts, "a refused value restarted")
                self.driver.execute_script(
                    "const box = document.getElementById(arguments[0]); box.value = box.defaultValue;"
                    "box.dispatchEvent(new Event('change'));", field)
                self.assertTrue(self.wait_for(f"return tarnwickPage.restarts > {restarts} && tarnwickPage.lamp === 3"))
                self.assertFalse(self.page("document.getElementById('settings-message')").is_displayed())
        # A value typed out of range while a restart is under way: the restart takes the
        # last values, the live panel runs on, and the refusal stays shown.
        restarts = self.page("tarnwickPage.restarts")
        self.driver.execute_async_script("""
            const done = arguments[0];
            const restarting = tarnwickPage.page.restart();
            const box = document.getElementById('wind');
            box.value = '500';
            box.dispatchEvent(new Event('change'));
            restarting.then(done);""")
        frames = self.page("tarnwickPage.frames")
        self.assertTrue(self.wait_for(f"return tarnwickPage.frames > {frames + 10}"), "the live panel stopped")
        self.assertEqual(self.page("tarnwickPage.restarts"), restarts + 1)
        self.assertIsNone(self.page("tarnwickPage.error"))
        self.assertIn("-20 to 60", self.page("document.getElementById('settings-message')").text)
        self.driver.execute_script(
            "const box = document.getElementById('wind'); box.value = box.defaultValue;"
            "box.dispatchEvent(new Event('change'));")
        self.assertTrue(self.wait_for(f"return tarnwickPage.restarts > {restarts + 1} && tarnwickPage.lamp === 3"))
        self.assertFalse(self.page("document.getElementById('settings-message')").is_displayed())
        self.assert_console_clean()

    def test_pilot_flies_to_release(self):
        self.open("?speed=6")
        scene = "document.getElementById('scene').toDataURL()"
        before = self.page(scene)
        self.press_lever_up()
        self.assertTrue(self.wait_for("return tarnwickPage.height > 20", 20))
        self.assertNotEqual(self.page(scene), before, "the side view did not move")
        self.assertTrue(self.wait_for("return !document.getElementById('debrief').hidden", 30),
                        self.page("[tarnwickPage.height, tarnwickPage.launchMs]"))
        text = self.page("document.getElementById('debrief').textContent")
        import re
        release = re.search(r"Release at (\d+) m \(set 450 m\)", text)
        self.assertTrue(release, text)
        self.assertGreaterEqual(int(release.group(1)), 440)
        self.assertRegex(text, r"Top height \d+ m")
        self.assertIn("Flown by the page's pilot", text)
        rows = self.page("document.querySelectorAll('#launches tr').length")
        self.assertEqual(rows, 2)
        # The chart, drawn a few rows at a time through the launch, shows what one drawing
        # of all its rows shows, up to the smoothing where the pieces meet (which moves a
        # pixel by less than a quarter; a piece that leaves out the row where the last one
        # ended makes about 40 pixels differ by more).
        differing, pixels, chart_rows = self.driver.execute_script("""
            const chart = tarnwickPage.page.chart, canvas = chart.canvas, context = canvas.getContext('2d');
            chart.draw();
            const grab = () => context.getImageData(0, 0, canvas.width, canvas.height).data;
            const pieces = grab();
            chart.shown = 0;
            chart.draw();
            const whole = grab();
            let differing = 0;
            for (let i = 0; i < whole.length; i += 4) {
              if (Math.max(...[0, 1, 2].map((c) => Math.abs(pieces[i + c] - whole[i + c]))) > 64) differing++;
            }
            return [differing, whole.length / 4, chart.rows.length];""")
        self.assertGreater(chart_rows, 100)
        self.assertLess(differing, 10, f"{differing} of {pixels} pixels differ")
        self.assert_console_clean()

    def test_script_box_bytes_empty_stop(self):
        from selenium.webdriver.common.by import By
        self.open()
        # A file's own bytes: CR-only line ends are one line to the command line, where
        # `install` then meets words it does not know.
        crlf_less = START_PANEL.replace("\n", "\r").encode() + b"frame 10 50\r"
        with tempfile.TemporaryDirectory() as folder:
            pathlib.Path(folder, "cr.tws").write_bytes(crlf_less)
            native = subprocess.run([self.bench, "run", "cr.tws"], cwd=folder, capture_output=True, timeout=60)
        self.assertEqual(native.returncode, 2)
        run = self.run_script_box("cr.tws", crlf_less)
        self.assertEqual((run["status"], run["errors"]), (2, native.stderr.decode()))

        # An empty box does not run.
        self.driver.execute_script("tarnwickPage.script = null; const box = document.getElementById('script');"
                                   "box.value = '  \\n'; box.dispatchEvent(new Event('input'));")
        self.driver.find_element(By.ID, "run-script").click()
        self.assertIn("empty", self.page("document.getElementById('script-status').textContent"))
        self.assertEqual(self.page("[tarnwickPage.script, tarnwickPage.scriptRunning]"), [None, False])

        # A file over the limit is refused, saying the limit.
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder, "big.tws")
            path.write_bytes(b"frame 1 50\n" * 200000)
            self.driver.find_element(By.ID, "script-file").send_keys(str(path))
            self.assertTrue(self.wait_for(
                "return document.getElementById('script-status').textContent.includes('up to 1.0 MB')"),
                self.page("document.getElementById('script-status').textContent"))

        # A long run shows its progress, Stop ends it, and the live panel flies meanwhile.
        self.driver.execute_script("const box = document.getElementById('script');"
                                   "box.value = 'install switch lamp setup display\\nmodel winch\\nframe 5000000 50\\n';"
                                   "box.dispatchEvent(new Event('input'));")
        frames = self.page("tarnwickPage.frames")
        self.driver.find_element(By.ID, "run-script").click()
        self.assertTrue(self.wait_for(
            "return /[1-9][0-9]* frames/.test(document.getElementById('script-status').textContent)", 20),
            self.page("document.getElementById('script-status').textContent"))
        self.assertGreater(self.page("tarnwickPage.frames"), frames + 5, "the live panel stopped")
        self.driver.find_element(By.ID, "stop-script").click()
        self.assertEqual(self.page("[tarnwickPage.scriptRunning, tarnwickPage.script.stopped]"), [False, True])
        self.assertIn("stopped by you", self.page("document.getElementById('script-status').textContent"))
        self.assert_console_clean()

    def test_restarts_let_the_old_instances_go(self):
        self.open()
        # Each instance's memory is watched through a weak reference: once let go and
        # collected, the reference is empty.
        self.driver.set_script_timeout(120)
        kept = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const page = tarnwickPage.page;
            const watched = [];
            (async () => {
              for (let i = 0; i < 40; i++) {
                watched.push(new WeakRef(page.host.HEAPU8.buffer));
                await page.restart();
              }
              for (let i = 0; i < 5; i++) { gc(); await new Promise(r => setTimeout(r, 50)); }
              done([watched.filter(w => w.deref() !== undefined).length, tarnwickPage.restarts,
                    tarnwickPage.lamp, tarnwickPage.error]);
            })();""")
        self.assertEqual(kept, [0, 40, 3, None])
        self.assert_console_clean()

    def test_phone(self):
        with page_session.PageSession(self.url, {"width": 390, "height": 844, "pixelRatio": 3,
                                                 "touch": True}) as phone:
            phone.open()
            layout = phone.page("""(() => {
                const box = document.getElementById('panel').getBoundingClientRect();
                return {left: box.left, right: box.right, width: innerWidth,
                        scroll: document.documentElement.scrollWidth,
                        pixels: document.getElementById('panel').width}; })()""")
            self.assertEqual(layout["width"], 390)
            self.assertGreaterEqual(layout["left"], 0)
            self.assertLessEqual(layout["right"], 390)
            self.assertLessEqual(layout["scroll"], 390, "the page scrolls sideways")
            # Sharp on a dense screen: the canvas has the screen's pixels, not the CSS ones.
            self.assertGreater(layout["pixels"], layout["right"] - layout["left"] + 1)
            # A tap on the lever's upper half (its large stand-in on a touch screen) starts
            # the launch.
            lever = phone.page("""(() => {
                const b = document.getElementById('touch-lever-up');
                b.scrollIntoView({block: 'center'});
                const r = b.getBoundingClientRect();
                return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
            for kind in ("touchStart", "touchEnd"):
                points = [{"x": lever[0], "y": lever[1]}] if kind == "touchStart" else []
                phone.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
            self.assertTrue(phone.wait_for("return tarnwickPage.lever === 1", 5), "the tap did not start a launch")
            self.assertEqual(phone.console_errors(), [])

    def launch_holding(self, key):
        """A launch with `key` held for its first 8 s: height and speed 12 s in."""
        from selenium.webdriver.common.action_chains import ActionChains
        self.driver.execute_async_script("tarnwickPage.page.restart().then(arguments[0])")
        self.press_lever_up()
        self.driver.execute_script("document.activeElement.blur()")
        ActionChains(self.driver).key_down(key).perform()
        try:
            self.assertTrue(self.wait_for("return tarnwickPage.launchMs >= 8000", 20))
        finally:
            ActionChains(self.driver).key_up(key).perform()
        self.assertTrue(self.wait_for("return tarnwickPage.launchMs >= 12000", 20))
        self.assertEqual(self.page("tarnwickPage.flying"), "you")
        self.assertIn("You have the glider", self.page("document.getElementById('pilot').textContent"))
        return self.page("[tarnwickPage.height, tarnwickPage.speed]")

    def test_you_fly(self):
        from selenium.webdriver.common.keys import Keys
        self.open("?speed=6")
        pushed = self.launch_holding(Keys.ARROW_UP)
        pulled = self.launch_holding(Keys.ARROW_DOWN)
        self.assertTrue(pulled[0] - pushed[0] >= 15 or abs(pulled[1] - pushed[1]) >= 10, (pushed, pulled))
        self.assertGreater(pulled[0], pushed[0], "pulling climbs more than pushing")
        self.assert_console_clean()

    def test_cable_break_low(self):
        self.open("?speed=6")
        self.driver.execute_script(
            "const choice = document.getElementById('failure'); choice.value = "
            "[...choice.options].find(o => o.textContent === 'cable break, low in the climb').value;"
            "choice.dispatchEvent(new Event('change'));")
        # Taken for the launch to come, without putting the panel up anew.
        self.assertTrue(self.wait_for("return tarnwickPage.failurePlan.startsWith('1:')"))
        self.assertEqual(self.page("tarnwickPage.restarts"), 0)
        self.press_lever_up()
        self.assertTrue(self.wait_for("return tarnwickPage.page.figures.failureKind > 0", 20))
        self.assertIn("two pulls on the lever's lower half", self.page("document.getElementById('failure-advice').textContent"))
        top = 0
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and self.page("document.getElementById('debrief').hidden"):
            top = max(top, self.page("tarnwickPage.height"))
            time.sleep(0.05)
        self.assertLess(top, 400)
        self.assertIn("Cable break at", self.page("document.getElementById('debrief').textContent"))
        self.assert_console_clean()


if __name__ == "__main__":
    page_session.main(__doc__)
