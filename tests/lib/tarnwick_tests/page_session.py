"""The page in headless Chromium, driven by Selenium, for the page's tests: the built site
served on 127.0.0.1, a browser, a fresh page for each test, and the native bench beside
it to compare with.

A test file is a unittest module whose cases derive from PageTestCase and which ends in
page_session.main(__doc__); ctest runs it as

    NAME_test.py NATIVE_BENCH SITE ARTIFACT_DIR

main() says "skipped: ..." and exits 77 when Selenium, Chromium or chromedriver is
missing; otherwise it sets PageTestCase.bench, .site and .artifacts and runs the cases
(TARNWICK_TESTS, space-separated, picks some by name, as unittest's command line does).

    class SeatTest(page_session.PageTestCase):
        def test_lever(self):
            self.open("?speed=6")                   # every test opens its own page
            self.press_lever_up()
            self.assertTrue(self.wait_for("return tarnwickPage.height > 20", 20))
            self.assert_console_clean()

What it offers:

    SKIPPED                       77, the exit status ctest reads as skipped
    missing_tool() -> str|None    what is missing to drive the page, or None
    start_browser(profile, mobile=None) -> WebDriver
                                  headless Chromium logging its console and network, with
                                  the profile folder given; `mobile`: device metrics to
                                  emulate, e.g. {"width": 390, "height": 844,
                                  "pixelRatio": 3, "touch": True}
    SiteServer(folder)            tools/web_site.py serving `folder` on a free port: .url
                                  (ending in "/"), .close(); a context manager
    native_run(bench, script_text, name="script.tws", extra="")
                                  -> (CompletedProcess with bytes, {NAME.png: read_png()})
                                  the native bench running the script in a scratch folder
    key_events(trace_text) -> [(id, value), ...]
                                  the key events of a piece of a trace, in order
    PageSession(url, mobile=None) one browser on the site at `url`; a context manager
        .driver                   the Selenium WebDriver
        .open(query="", ready=True, seconds=20) -> dict
                                  loads url + query anew (all page state starts over) and
                                  waits until tarnwickPage.ready, or with ready=False until
                                  ready or an error; fails (AssertionError) on a timeout;
                                  empties the console and network logs first, so what
                                  console_errors() and requests() report is this page's;
                                  returns state()
        .wait_for(condition, seconds=10)
                                  polls the JavaScript function body `condition` (a
                                  `return ...`; a throw counts as false) until it gives a
                                  true value, and returns it, or None after `seconds`
        .page(expression)         the value of one JavaScript expression
        .state() -> dict          window.tarnwickPage's fields, all but its `page` object
        .console_errors() -> list the console's SEVERE entries since the last call
        .requests() -> [url]      the URLs requested since the last call
        .click_canvas(gauge, x, y)
                                  a real mouse click at (x, y) of a gauge on the live canvas
        .press_lever_up()         the lever's upper half pressed from the keyboard; fails
                                  unless the lever is then up
        .close()                  quits the browser
    PageTestCase(unittest.TestCase)
                                  one PageSession for the class, on a SiteServer of .site
                                  (override site_folder() to serve a prepared copy);
                                  self.session, and as methods: open, wait_for, page,
                                  state, click_canvas, press_lever_up, assert_console_clean;
                                  self.driver, self.url
    main(doc)                     the command line above
"""
import importlib.util
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from tarnwick_tests.png import read_png

ROOT = pathlib.Path(__file__).resolve().parents[3]
SKIPPED = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--autoplay-policy=no-user-gesture-required", "--window-size=1700,1200", "--js-flags=--expose-gc",
]


def missing_tool():
    if importlib.util.find_spec("selenium") is None:
        return f"no Selenium for {sys.executable} (package python3-selenium)"
    if not os.path.exists(CHROMIUM):
        return "no Chromium (package chromium)"
    if not os.path.exists(CHROMEDRIVER):
        return "no chromedriver (package chromium-driver)"
    return None


def start_browser(profile, mobile=None):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in CHROMIUM_FLAGS + [f"--user-data-dir={profile}"]:
        options.add_argument(flag)
    if mobile:
        options.add_experimental_option("mobileEmulation", {"deviceMetrics": mobile})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


class SiteServer:
    def __init__(self, folder):
        self.process = subprocess.Popen(
            [sys.executable, str(ROOT / "tools" / "web_site.py"), str(folder), "--port", "0"],
            stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if " at " not in line:
            self.close()
            raise RuntimeError(f"tools/web_site.py did not say where it serves: {line!r}")
        self.url = line.split(" at ", 1)[1].split()[0]
        if not self.url.endswith("/"):
            self.url += "/"

    def close(self):
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def native_run(bench, script_text, name="script.tws", extra=""):
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder, name)
        path.write_text(script_text + extra)
        result = subprocess.run([str(bench), "run", name], cwd=folder, capture_output=True, timeout=120)
        pictures = {p.name: read_png(p) for p in pathlib.Path(folder).glob("*.png")}
        return result, pictures


def key_events(trace_text):
    return [tuple(int(x) for x in line.split()[1:3]) for line in trace_text.splitlines()
            if line.startswith("event ")]


class PageSession:
    def __init__(self, url, mobile=None):
        self.url = url
        self.profile = tempfile.mkdtemp()
        try:
            self.driver = start_browser(self.profile, mobile)
        except BaseException:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_script_timeout(120)

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def open(self, query="", ready=True, seconds=20):
        self.driver.get_log("browser")
        self.driver.get_log("performance")
        self.driver.get(self.url + query)
        condition = "return tarnwickPage.ready" if ready else \
            "return tarnwickPage.ready || tarnwickPage.error !== null"
        if not self.wait_for(condition, seconds):
            raise AssertionError(f"{self.url + query} not ready after {seconds} s: "
                                 f"{self.page('window.tarnwickPage && tarnwickPage.error')}")
        return self.state()

    def wait_for(self, condition, seconds=10):
        deadline = time.monotonic() + seconds
        while True:
            value = self.driver.execute_script(
                "try { return (function() {" + condition + "})(); } catch (e) { return null; }")
            if value or time.monotonic() >= deadline:
                return value or None
            time.sleep(0.05)

    def page(self, expression):
        return self.driver.execute_script("return " + expression)

    def state(self):
        return self.driver.execute_script(
            "return Object.fromEntries(Object.entries(window.tarnwickPage).filter(([k]) => k !== 'page'))")

    def console_errors(self):
        return [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def requests(self):
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls

    def click_canvas(self, gauge, x, y):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.by import By
        place = self.page(f"JSON.parse(tarnwickPage.page.api.view(0, 0)).gauges.find(g => g.name === '{gauge}')")
        canvas = self.driver.find_element(By.ID, "panel")
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", canvas)
        size = canvas.size
        ActionChains(self.driver).move_to_element_with_offset(
            canvas, place["left"] + x - size["width"] // 2, place["top"] + y - size["height"] // 2
        ).click().perform()

    def press_lever_up(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        self.driver.execute_script(
            "document.querySelector('#panel-areas button[aria-label^=\"Lever, upper\"]').focus()")
        ActionChains(self.driver).send_keys(Keys.ENTER).perform()
        if not self.wait_for("return tarnwickPage.lever === 1", 5):
            raise AssertionError("the launch did not start")


class PageTestCase(unittest.TestCase):
    bench = site = artifacts = None

    @classmethod
    def site_folder(cls):
        """The folder to serve; a class may prepare a copy of cls.site here."""
        return cls.site

    @classmethod
    def setUpClass(cls):
        cls.server = SiteServer(cls.site_folder())
        try:
            cls.session = PageSession(cls.server.url)
        except BaseException:
            cls.server.close()
            raise
        cls.driver = cls.session.driver
        cls.url = cls.server.url

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
        cls.server.close()

    def open(self, query="", ready=True, seconds=20):
        return self.session.open(query, ready, seconds)

    def wait_for(self, condition, seconds=10):
        return self.session.wait_for(condition, seconds)

    def page(self, expression):
        return self.session.page(expression)

    def state(self):
        return self.session.state()

    def click_canvas(self, gauge, x, y):
        self.session.click_canvas(gauge, x, y)

    def press_lever_up(self):
        self.session.press_lever_up()

    def assert_console_clean(self):
        self.assertEqual(self.session.console_errors(), [])


def main(doc):
    if len(sys.argv) != 4:
        print(doc, file=sys.stderr)
        sys.exit(2)
    reason = missing_tool()
    if reason:
        print(f"skipped: {reason}")
        sys.exit(SKIPPED)
    PageTestCase.bench = pathlib.Path(sys.argv[1]).resolve()
    PageTestCase.site = pathlib.Path(sys.argv[2]).resolve()
    PageTestCase.artifacts = pathlib.Path(sys.argv[3])
    unittest.main(module="__main__", argv=sys.argv[:1] + os.environ.get("TARNWICK_TESTS", "").split(),
                  verbosity=2)
