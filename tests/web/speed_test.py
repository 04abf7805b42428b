#!/usr/bin/python3
"""What the page does ahead of the moments a visitor watches, and what it keeps, in
headless Chromium driven by Selenium, as a visitor's browser (sound only after a
gesture):

- the audio context is made before the first click, by the page alone, and the first
  click starts it;
- the debrief's time of day reads as the browser's own toLocaleTimeString;
- the lists the page keeps (key events, sounds, frame times) keep their newest entries
  only, however many came;
- the bounding itself, on its own, for lists of every length around its bound.

usage: speed_test.py SITE
"""
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from tarnwick_tests.page_session import CHROMEDRIVER, CHROMIUM, CHROMIUM_FLAGS, SKIPPED, missing_tool

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
# The page tests' browser, as a visitor's: without the flag that lets sound start before a
# gesture, which is what this test is about.
CHROMIUM_FLAGS = [flag for flag in CHROMIUM_FLAGS if not flag.startswith("--autoplay-policy=")]
SITE = None


class BoundedListTest(unittest.TestCase):
    """web/upkeep.js's keepNewest under node: a list is cut back to its bound's newest
    entries once it holds more than twice the bound, and left alone before."""

    def test_keeps_the_newest(self):
        node = shutil.which("node")
        if node is None:
            self.skipTest("no node")
        cases = [(0, 3), (5, 3), (6, 3), (7, 3), (20, 3), (1, 0), (2001, 1000)]
        script = (f"import {{ keepNewest }} from {json.dumps((ROOT / 'web' / 'upkeep.js').as_uri())};"
                  f"const out = [];"
                  f"for (const [n, bound] of {json.dumps(cases)}) {{"
                  f"  const list = Array.from({{ length: n }}, (_, i) => i); keepNewest(list, bound); out.push(list); }}"
                  f"console.log(JSON.stringify(out));")
        result = subprocess.run([node, "--input-type=module", "-e", script], capture_output=True, text=True, check=True)
        for (n, bound), kept in zip(cases, json.loads(result.stdout)):
            with self.subTest(entries=n, bound=bound):
                expected = list(range(n - bound, n)) if n > 2 * bound else list(range(n))
                self.assertEqual(kept, expected)


class PageAheadTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        cls.server = subprocess.Popen(
            [sys.executable, str(ROOT / "tools" / "web_site.py"), SITE, "--port", "0"],
            stdout=subprocess.PIPE, text=True)
        cls.url = cls.server.stdout.readline().split(" at ", 1)[1].split()[0]
        cls.profile = tempfile.mkdtemp()
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in CHROMIUM_FLAGS + [f"--user-data-dir={cls.profile}"]:
            options.add_argument(flag)
        cls.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        cls.driver.get(cls.url)
        if not cls.wait_for("return tarnwickPage.ready || tarnwickPage.error !== null", 30):
            raise RuntimeError("the page did not become ready")

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.kill()
        cls.server.wait()
        shutil.rmtree(cls.profile, ignore_errors=True)

    @classmethod
    def wait_for(cls, condition, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = cls.driver.execute_script(
                "try { return (function() {" + condition + "})(); } catch (e) { return null; }")
            if value:
                return value
            time.sleep(0.05)
        return None

    def page(self, expression):
        return self.driver.execute_script("return " + expression)

    def press_lever(self):
        """The lever's upper half pressed as a visitor presses it (its button, Space)."""
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys
        button = self.driver.find_element(By.CSS_SELECTOR, "#panel-areas button[aria-label^='Lever, upper half']")
        button.send_keys(Keys.SPACE)

    def test_1_audio_is_made_before_the_first_gesture_and_started_by_it(self):
        self.assertEqual(self.page("tarnwickPage.error"), None)
        # No gesture yet: the page made its context while idle; a browser keeps it
        # suspended until a gesture.
        self.assertEqual(self.wait_for("return tarnwickPage.page.audio && tarnwickPage.page.audio.state"),
                         "suspended")
        self.press_lever()
        self.assertEqual(self.wait_for("return tarnwickPage.page.audio.state === 'running' && 'running'"), "running",
                         self.page("tarnwickPage.page.audio.state"))
        self.assertTrue(self.wait_for("return tarnwickPage.lever === 1"), self.page("tarnwickPage.lever"))

    def test_2_the_time_of_day_reads_as_the_browsers_own(self):
        upkeep = next(pathlib.Path(SITE).glob("upkeep.*.js")).name
        shown = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            f"import('./{upkeep}').then(({{ timeOfDay }}) => {{"
            "  const dates = [new Date(2026, 0, 1, 0, 0, 0), new Date(2026, 6, 15, 12, 5, 9),"
            "                 new Date(2026, 11, 31, 23, 59, 59), new Date()];"
            "  done(dates.map((d) => [timeOfDay(d), d.toLocaleTimeString()]));"
            "});")
        for ours, browsers in shown:
            self.assertEqual(ours, browsers)

    def test_3_kept_lists_hold_their_newest_entries_only(self):
        # A new launch on the start, lists far over any bound, marked, then the lever:
        # the marks go, what came last stays.
        restarts = self.page("tarnwickPage.restarts")
        self.driver.find_element("id", "fly-again").click()
        self.assertTrue(self.wait_for(f"return tarnwickPage.restarts > {restarts} && tarnwickPage.lever === 0", 30))
        self.driver.execute_script(
            "for (const name of ['events', 'sounds', 'frameTimes'])"
            "  tarnwickPage[name] = Array.from({ length: 50000 }, () => 'old');")
        self.press_lever()
        # The lever's click sends the launch's start burst; each frame its frame time.
        for name in ("events", "frameTimes"):
            with self.subTest(list=name):
                self.assertTrue(self.wait_for(f"return tarnwickPage.{name}.at(-1) !== 'old'", 30))
                self.assertLess(self.page(f"tarnwickPage.{name}.length"), 50000)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    reason = missing_tool()
    if reason:
        print(f"skipped: {reason}")
        sys.exit(SKIPPED)
    SITE = str(pathlib.Path(sys.argv[1]).resolve())
    unittest.main(argv=sys.argv[:1], verbosity=2)
