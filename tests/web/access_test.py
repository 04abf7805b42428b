#!/usr/bin/python3
"""The page as everyone flies it, in headless Chromium (tarnwick_tests.page_session), one
fresh page per test:

- axe-core finds no violation of impact serious or critical on a 1366 x 768 laptop and on
  a 390 x 844 touch phone, after a launch with the debrief shown. axe-core is taken from
  npm at test time, at the version pinned below (`npm pack` into a scratch folder; no
  build step downloads it); when npm cannot be reached those tests say so and skip;
- on the phone every button and control is at least 44 x 44 CSS px with space between;
  a swipe on the side view scrolls the page and leaves the page's pilot flying, the
  stick control takes the glider, and the stick does not move when the page's texts do;
  the launches' table shows a phone's columns within the screen, the rest on demand;
- the live regions say the lamp's change to yellow and to red, the set height after
  "Release height up", a planned failure at once, the release, and the height and
  airspeed on H and at most every 3 s of a launch;
- a gamepad stood in through navigator.getGamepads starts a launch (A), works the
  airbrakes (X) and releases (B), and the instructions then name the gamepad's buttons;
- on a laptop (1366 x 640 under the browser's bars) the lever, the panel, the side view
  and the failure choice are in view on opening; the developers' section comes after
  the pilot's page; "Fly again" leaves the focus on the lever; a failure chosen takes
  effect at the next launch without putting the panel up anew;
- a pilot's words: the display's key in a pilot's terms with the host's variable on a
  second line, the debrief's sentences begin with a capital, the CSV's start in ISO 8601;
  the arrow keys scroll the page while nothing flies.

usage: access_test.py NATIVE_BENCH SITE ARTIFACT_DIR
"""
import pathlib
import re
import subprocess
import tarfile
import tempfile
import time

from tarnwick_tests import page_session
from tarnwick_tests.geometry import GEOMETRY
from tarnwick_tests.host_tables import TOKENS

AXE_VERSION = "4.14.1"
LAPTOP = {"width": 1366, "height": 768, "pixelRatio": 1, "touch": False}
# What a 1366 x 768 laptop leaves the page under the browser's tabs and address bar.
LAPTOP_VIEW = {"width": 1366, "height": 640, "pixelRatio": 1, "touch": False}
PHONE = {"width": 390, "height": 844, "pixelRatio": 3, "touch": True}

# Every control a visitor can reach, as the page shows it.
CONTROLS = "button, select, input, textarea, summary, a[href], [role=slider], [tabindex]:not([tabindex='-1'])"


def fetch_axe():
    """axe-core's script from npm, or None with the reason."""
    with tempfile.TemporaryDirectory() as folder:
        try:
            done = subprocess.run(["npm", "pack", f"axe-core@{AXE_VERSION}", "--silent"], cwd=folder,
                                  capture_output=True, text=True, timeout=180)
        except (OSError, subprocess.TimeoutExpired) as error:
            return None, f"npm could not be run: {error}"
        packs = list(pathlib.Path(folder).glob("axe-core-*.tgz"))
        if done.returncode != 0 or not packs:
            return None, f"npm could not fetch axe-core {AXE_VERSION}: {done.stderr.strip()[-300:]}"
        with tarfile.open(packs[0]) as pack:
            return pack.extractfile("package/axe.min.js").read().decode(), None


class AccessTest(page_session.PageTestCase):
    axe = None
    axe_missing = None
    sessions = {}

    @classmethod
    def tearDownClass(cls):
        for session in cls.sessions.values():
            session.close()
        cls.sessions = {}
        super().tearDownClass()

    def on(self, device):
        """A browser emulating `device` (LAPTOP, LAPTOP_VIEW or PHONE), kept for the class."""
        key = tuple(sorted(device.items()))
        if key not in self.sessions:
            self.sessions[key] = page_session.PageSession(self.url, device)
        return self.sessions[key]

    def need_axe(self):
        cls = type(self)
        if cls.axe is None and cls.axe_missing is None:
            cls.axe, cls.axe_missing = fetch_axe()
        if cls.axe is None:
            self.skipTest(f"skipped: {cls.axe_missing}")

    # ---- helpers ---------------------------------------------------------------------

    def box(self, session, selector):
        return session.driver.execute_script("""const r = document.querySelector(arguments[0]).getBoundingClientRect();
            return {left: r.left, top: r.top, right: r.right, bottom: r.bottom};""", selector)

    def tap(self, session, selector):
        point = session.page(f"""(() => {{ const e = document.querySelector('{selector}');
            e.scrollIntoView({{block: 'center'}}); const r = e.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2]; }})()""")
        session.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": "touchStart", "touchPoints": [{"x": point[0], "y": point[1]}]})
        session.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def press(self, session, selector, key=None):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        session.driver.execute_script(f"document.querySelector('{selector}').focus()")
        ActionChains(session.driver).send_keys(key or Keys.ENTER).perform()

    def fly_to_the_debrief(self, session, touch):
        session.open("?speed=8")
        if touch:
            self.tap(session, "#touch-lever-up")
            self.assertTrue(session.wait_for("return tarnwickPage.lever === 1", 5), "the tap did not start a launch")
        else:
            session.press_lever_up()
        self.assertTrue(session.wait_for("return !document.getElementById('debrief').hidden", 60),
                        "no debrief after the launch")

    def serious(self, session):
        session.driver.execute_script(self.axe)
        result = session.driver.execute_async_script(
            "axe.run(document, {resultTypes: ['violations']}).then(r => arguments[0](r.violations))")
        return [(v["id"], v["impact"], [n["target"] for n in v["nodes"]][:4])
                for v in result if v["impact"] in ("serious", "critical")]

    # ---- axe-core --------------------------------------------------------------------

    def test_no_serious_violation_on_a_laptop_and_a_phone(self):
        self.need_axe()
        for name, device, touch in (("laptop", LAPTOP, False), ("phone", PHONE, True)):
            with self.subTest(device=name):
                session = self.on(device)
                self.fly_to_the_debrief(session, touch)
                # Every column shown as well, so that the whole table is checked.
                if touch:
                    self.tap(session, "#all-columns")
                self.assertEqual(self.serious(session), [])
                self.assertEqual(session.console_errors(), [])

    # ---- the phone -------------------------------------------------------------------

    def test_phone_targets_and_a_swipe_on_the_side_view(self):
        phone = self.on(PHONE)
        self.fly_to_the_debrief(phone, True)
        # The launches' table: a phone's columns fit the screen; every column on demand.
        self.assertLessEqual(phone.page("document.getElementById('launches').getBoundingClientRect().right"),
                             phone.page("document.documentElement.clientWidth"))
        columns = "[...document.querySelectorAll('#launches tr:first-child th')].filter(e => e.offsetWidth > 0).length"
        shown = phone.page(columns)
        self.tap(phone, "#all-columns")
        self.assertGreater(phone.page(columns), shown)
        phone.page("document.getElementById('display-key').open = true")
        boxes = phone.page(f"""[...document.querySelectorAll("{CONTROLS}")]
            .filter(e => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden')
            .map(e => {{ const r = e.getBoundingClientRect();
                return {{name: e.id || e.getAttribute('aria-label') || e.textContent.trim().slice(0, 30),
                        left: r.left + scrollX, top: r.top + scrollY, right: r.right + scrollX,
                        bottom: r.bottom + scrollY}}; }})""")
        self.assertGreater(len(boxes), 10)
        small = [(b["name"], round(b["right"] - b["left"]), round(b["bottom"] - b["top"])) for b in boxes
                 if b["right"] - b["left"] < 44 - 0.5 or b["bottom"] - b["top"] < 44 - 0.5]
        self.assertEqual(small, [], "controls under 44 x 44 CSS px")
        touching = [(a["name"], b["name"]) for i, a in enumerate(boxes) for b in boxes[i + 1:]
                    if a["left"] <= b["right"] and b["left"] <= a["right"] and
                    a["top"] <= b["bottom"] and b["top"] <= a["bottom"]]
        self.assertEqual(touching, [], "controls with no space between")

        # A new launch; a swipe up on the side view scrolls and the page's pilot flies on.
        phone.page("document.getElementById('fly-again').click()")
        self.assertTrue(phone.wait_for("return tarnwickPage.restarts === 1 && tarnwickPage.lamp === 3"))
        self.tap(phone, "#touch-lever-up")
        self.assertTrue(phone.wait_for("return tarnwickPage.lever === 1", 5))
        phone.page("document.getElementById('scene').scrollIntoView({block: 'center'})")
        before = phone.page("scrollY")
        scene = self.box(phone, "#scene")
        x = (scene["left"] + scene["right"]) / 2
        y = scene["bottom"] - 5
        send = lambda kind, points: phone.driver.execute_cdp_cmd(  # noqa: E731
            "Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        send("touchStart", [{"x": x, "y": y}])
        for step in range(1, 11):
            send("touchMove", [{"x": x, "y": y - 15 * step}])
            time.sleep(0.02)
        send("touchEnd", [])
        self.assertTrue(phone.wait_for(f"return scrollY > {before} + 40", 5),
                        f"the swipe did not scroll: {before} -> {phone.page('scrollY')}")
        self.assertEqual(phone.page("tarnwickPage.flying"), "the page's pilot")
        # The stick takes the glider, and stays where the finger is as the texts change
        # (measured on the page, once the swipe's fling has come to rest).
        self.assertTrue(phone.wait_for("""const y = scrollY;
            return new Promise(r => setTimeout(() => r(scrollY === y), 300));""", 10))
        stick = self.box(phone, "#stick")
        scrolled = phone.page("scrollY")
        sx, sy = (stick["left"] + stick["right"]) / 2, (stick["top"] + stick["bottom"]) / 2
        send("touchStart", [{"x": sx, "y": sy}])
        send("touchMove", [{"x": sx, "y": sy - 10}])
        self.assertTrue(phone.wait_for("return tarnwickPage.flying === 'you'", 5))
        page = lambda box, y: {k: v + (y if k in ("top", "bottom") else 0) for k, v in box.items()}  # noqa: E731
        self.assertEqual(page(self.box(phone, "#stick"), phone.page("scrollY")), page(stick, scrolled),
                         "the stick moved on the page")
        send("touchEnd", [])
        self.assertEqual(phone.console_errors(), [])

    # ---- the live regions ------------------------------------------------------------

    def said(self):
        return [entry["text"] for entry in self.page("tarnwickPage.said")]

    def test_what_a_screen_reader_hears(self):
        self.open("?speed=3")
        set_m = self.page("tarnwickPage.page.figures.setHeight")
        self.press(self.session, '#panel-areas button[aria-label^="Release height up"]')
        self.assertTrue(self.wait_for(
            f"return document.getElementById('say').textContent.includes('Release height {round(set_m) + 10} m.')", 5),
            self.said())
        self.assertIn(f"release height set to {round(set_m) + 10} m", self.page("document.getElementById('panel').getAttribute('aria-label')"))
        self.press_lever_up()
        self.assertTrue(self.wait_for("return tarnwickPage.said.some(s => s.text.startsWith('Lamp yellow'))", 10),
                        self.said())
        from selenium.webdriver.common.action_chains import ActionChains
        self.driver.execute_script("document.activeElement.blur()")
        asked = len(self.said())
        ActionChains(self.driver).send_keys("h").perform()
        self.assertTrue(self.wait_for(f"return tarnwickPage.said.length > {asked}", 5))
        self.assertRegex(self.said()[asked], r"^Height \d+ m, airspeed \d+ km/h\.$")
        self.assertTrue(self.wait_for("return tarnwickPage.said.some(s => s.text.startsWith('Lamp red'))", 40),
                        self.said())
        self.assertTrue(self.wait_for(
            "return document.getElementById('say-urgent').textContent.startsWith('Released at')", 10))
        # The height and airspeed said of themselves (all but the one asked for), never
        # closer than 3 s apart by the page's clock.
        calls = [entry["at"] for i, entry in enumerate(self.page("tarnwickPage.said"))
                 if entry["text"].startswith("Height") and i != asked]
        self.assertGreaterEqual(len(calls), 2, self.said())
        gaps = [b - a for a, b in zip(calls, calls[1:])]
        self.assertGreaterEqual(min(gaps), 2999, gaps)
        self.assert_console_clean()

    def test_a_failure_is_said_at_once_and_comes_with_the_next_launch(self):
        self.open("?speed=6")
        self.driver.execute_script(
            "const choice = document.getElementById('failure'); choice.value = "
            "[...choice.options].find(o => o.textContent === 'cable break, low in the climb').value;"
            "choice.dispatchEvent(new Event('change'));")
        plan = self.page("document.getElementById('failure').value")
        self.assertTrue(self.wait_for(f"return tarnwickPage.failurePlan === '{plan}'", 5))
        self.assertEqual(self.page("tarnwickPage.restarts"), 0, "the choice put the panel up anew")
        self.press_lever_up()
        self.assertTrue(self.wait_for(
            "return document.getElementById('say-urgent').textContent.startsWith('Cable break at')", 20),
            self.said())
        self.assertIn("Attitude", self.page("document.getElementById('say-urgent').textContent"))
        # Chosen in the launch, the next failure waits for the next one.
        self.driver.execute_script(
            "const choice = document.getElementById('failure'); choice.value = 'none';"
            "choice.dispatchEvent(new Event('change'));")
        self.assertIn("next launch", self.page("document.getElementById('failure-note').textContent"))
        self.assertEqual(self.page("tarnwickPage.failurePlan"), plan)
        self.assertEqual(self.page("tarnwickPage.restarts"), 0)
        self.assert_console_clean()

    # ---- the gamepad -----------------------------------------------------------------

    def test_gamepad_starts_works_the_airbrakes_and_releases(self):
        self.open("?speed=6")
        self.driver.execute_script("""
            const pad = {id: 'test pad', index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                         buttons: Array.from({length: 16}, () => ({pressed: false, value: 0}))};
            window.testPad = pad;
            navigator.getGamepads = () => [pad];
            window.dispatchEvent(new Event('gamepadconnected'));""")

        def button(index):
            self.driver.execute_script(f"testPad.buttons[{index}] = {{pressed: true, value: 1}}")
            frames = self.page("tarnwickPage.frames")
            self.assertTrue(self.wait_for(f"return tarnwickPage.frames > {frames} + 2", 5))
            self.driver.execute_script(f"testPad.buttons[{index}] = {{pressed: false, value: 0}}")
            frames = self.page("tarnwickPage.frames")
            self.assertTrue(self.wait_for(f"return tarnwickPage.frames > {frames} + 2", 5))

        button(0)
        self.assertTrue(self.wait_for("return tarnwickPage.lever === 1", 5), "A did not start the launch")
        self.assertEqual(self.page("tarnwickPage.input"), "gamepad")
        self.assertIn("A starts", self.page("document.getElementById('how').textContent"))
        self.assertTrue(self.wait_for("return tarnwickPage.height > 60", 20))
        button(2)
        self.assertTrue(self.wait_for("return tarnwickPage.page.figures.airbrakes > 0.9", 5), "X did not open the airbrakes")
        button(2)
        self.assertTrue(self.wait_for("return tarnwickPage.page.figures.airbrakes === 0", 5), "X did not shut them")
        button(1)
        self.assertTrue(self.wait_for("return tarnwickPage.page.figures.cable === 0 && tarnwickPage.lever === 0", 5),
                        "B did not release")
        self.assert_console_clean()

    # ---- the laptop ------------------------------------------------------------------

    def test_laptop_first_screen_and_fly_again(self):
        laptop = self.on(LAPTOP_VIEW)
        laptop.open()
        self.assertEqual(laptop.page("[innerWidth, innerHeight]"), [1366, 640])
        for selector in ('#panel-areas button[aria-label^="Lever, upper"]',
                         '#panel-areas button[aria-label^="Lever, lower"]', "#panel", "#scene", "#stick", "#failure"):
            with self.subTest(selector=selector):
                box = self.box(laptop, selector)
                self.assertTrue(box["top"] >= 0 and box["left"] >= 0 and box["bottom"] <= 640 and box["right"] <= 1366,
                                (selector, box))
        # The developers' section after the pilot's page.
        for selector in ("#developers", "#script", "#chart", "#trace", "#gate"):
            self.assertGreater(self.box(laptop, selector)["top"], self.box(laptop, "#debrief-area")["top"], selector)
        laptop.page("document.getElementById('fly-again').click()")
        self.assertTrue(laptop.wait_for("return tarnwickPage.restarts === 1 && tarnwickPage.lamp === 3"))
        self.assertTrue(laptop.wait_for(
            "return (document.activeElement.getAttribute('aria-label') || '').startsWith('Lever, upper half')", 5),
            laptop.page("document.activeElement.outerHTML"))
        self.assertEqual(laptop.console_errors(), [])

    # ---- words -----------------------------------------------------------------------

    def test_a_pilots_words(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        self.open("?speed=8")
        self.page("document.getElementById('display-key').open = true")
        # The display's key: a pilot's words first, the host's variable below, the value.
        self.assertTrue(self.wait_for(
            "return [...document.querySelectorAll('#display-lines .value')].every(v => v.textContent !== '')", 5))
        lines = self.page("""[...document.querySelectorAll('#display-lines li')].map(li =>
            [li.firstChild.textContent, li.querySelector('.host').textContent,
             parseFloat(getComputedStyle(li.querySelector('.host')).fontSize), parseFloat(getComputedStyle(li).fontSize)])""")
        self.assertEqual(len(lines), GEOMETRY["display"]["lines"])
        for label, host, host_size, size in lines:
            self.assertRegex(label, r"^[A-Z]")
            self.assertNotIn("token", label)
            self.assertLess(host_size, size)
        self.assertTrue(any("above sea level" in label for label, *_ in lines))
        self.assertTrue(all(re.search(r"\((\w+)\)$", host) and re.search(r"\((\w+)\)$", host).group(1) in TOKENS
                            or "clock" in host for _, host, *_ in lines), lines)
        # The arrow keys scroll the page while nothing flies.
        self.driver.execute_script("scrollTo(0, 0); document.activeElement.blur()")
        ActionChains(self.driver).send_keys(Keys.ARROW_DOWN).perform()
        self.assertTrue(self.wait_for("return scrollY > 0", 3), "ArrowDown did not scroll the page")
        self.driver.execute_script("scrollTo(0, 0)")
        self.press_lever_up()
        self.assertTrue(self.wait_for("return !document.getElementById('debrief').hidden", 60))
        for line in self.page("[...document.querySelectorAll('#debrief p')].map(p => p.textContent)"):
            self.assertRegex(line, r"^[A-Z]", line)
        csv = self.page("tarnwickPage.page.debrief.csv()").splitlines()
        when = csv[0].split(",").index("when")
        self.assertRegex(csv[1].split(",")[when], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$")
        self.assert_console_clean()


if __name__ == "__main__":
    page_session.main(__doc__)
