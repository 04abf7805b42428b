#!/usr/bin/python3
"""The launch-failure trainer in headless Chromium, as a glider student uses it, one fresh
page per test:

- a failure answered by a push and the lever's lower half, by keyboard and by touch, early
  or late (after the approach speed is back), is debriefed as that launch: the failure,
  the response time, "you"; the visitor keeps the glider through the press;
- full back stick through the launch ends in a named stall or a parted weak link;
- the advice differs by height and puts the attitude before the release;
- on a laptop's 1366 x 768 screen (a viewport of 1366 x 640 under the browser's bars)
  the advice is in view without scrolling when the failure comes;
- the release comes at another time at a field elevation of 3000 m than at 0 m;
- with feet, the debrief gives the height set as the setup shows it, and every height in
  feet.

usage: trainer_test.py NATIVE_BENCH SITE ARTIFACT_DIR
"""
import re

from tarnwick_tests import page_session

# What a 1366 x 768 laptop leaves the page under the browser's tabs and address bar.
LAPTOP = {"width": 1366, "height": 640}


class TrainerTest(page_session.PageTestCase):
    def fresh_page(self, query="?speed=6", failure=None, units=None, elevation=None, touch=False):
        """The page loaded anew and ready to fly, with `failure` (the choice's text), the
        `units` ("metres" or "feet") and the field `elevation` (m) set."""
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": touch, "maxTouchPoints": 1})
        self.open(query)
        restarts = 0
        if failure:
            self.driver.execute_script(
                "const choice = document.getElementById('failure');"
                "choice.value = [...choice.options].find(o => o.textContent === arguments[0]).value;"
                "choice.dispatchEvent(new Event('change'));", failure)
            # Taken for the launch to come, without putting the panel up anew.
            self.assertTrue(self.wait_for("return tarnwickPage.failurePlan === document.getElementById('failure').value"))
        if elevation is not None:
            restarts += 1
            self.driver.execute_script(
                "const box = document.getElementById('elevation'); box.value = arguments[0];"
                "box.dispatchEvent(new Event('change'));", str(elevation))
            self.assertTrue(self.wait_for(f"return tarnwickPage.restarts === {restarts} && tarnwickPage.lamp === 3"))
        if units:
            self.driver.execute_script(
                "const box = document.getElementById('units');"
                "box.value = [...box.options].find(o => o.textContent === arguments[0]).value;"
                "box.dispatchEvent(new Event('change'));", units)

    def centre(self, selector):
        return self.driver.execute_script("""
            const r = document.querySelector(arguments[0]).getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2, r.top];""", selector)

    def touch(self, kind, point=None):
        points = [{"x": point[0], "y": point[1]}] if point else []
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def lever(self, half, touch=False):
        """The lever's `half` ("upper" or "lower"), by a tap or by the keyboard."""
        button = f'#panel-areas button[aria-label^="Lever, {half}"]'
        if touch:
            # On a touch screen the large buttons below the panel stand in for its areas.
            button = "#touch-lever-up" if half == "upper" else "#touch-lever-down"
            point = self.centre(button)
            self.touch("touchStart", point)
            self.touch("touchEnd")
        else:
            from selenium.webdriver.common.action_chains import ActionChains
            from selenium.webdriver.common.keys import Keys
            self.driver.execute_script(f"document.querySelector('{button}').focus({{preventScroll: true}})")
            ActionChains(self.driver).send_keys(Keys.ENTER).perform()
            self.driver.execute_script("document.activeElement.blur()")

    def start_launch(self, touch=False):
        self.lever("upper", touch)
        self.assertTrue(self.wait_for("return tarnwickPage.lever === 1", 5), "the launch did not start")

    def hold_stick(self, direction, touch, until, seconds=20):
        """The stick held fully forward (`direction` 1) or back (-1), by the arrow key or
        by a finger on the on-screen stick, until `until` holds."""
        if touch:
            x, y, top = self.centre("#stick")
            self.touch("touchStart", (x, y))
            self.touch("touchMove", (x, y - direction * 2 * (y - top)))
        else:
            from selenium.webdriver.common.action_chains import ActionChains
            from selenium.webdriver.common.keys import Keys
            key = Keys.ARROW_UP if direction > 0 else Keys.ARROW_DOWN
            ActionChains(self.driver).key_down(key).perform()
        try:
            return self.wait_for(until, seconds)
        finally:
            if touch:
                self.touch("touchEnd")
            else:
                ActionChains(self.driver).key_up(key).perform()

    def debrief(self, seconds=90):
        self.assertTrue(self.wait_for("return !document.getElementById('debrief').hidden", seconds),
                        self.page("[tarnwickPage.height, tarnwickPage.speed, tarnwickPage.page.figures.phase]"))
        return self.page("document.getElementById('debrief').innerText")

    def last_row(self):
        """The newest launch of the table, by its column titles."""
        return self.driver.execute_script("""
            const rows = [...document.querySelectorAll('#launches tr')];
            const titles = [...rows[0].children].map((c) => c.textContent);
            const cells = [...rows[1].children].map((c) => c.textContent);
            return Object.fromEntries(titles.map((t, i) => [t, cells[i]]));""")

    # The tests.

    def test_answered_failures_are_debriefed_as_that_launch(self):
        # Each kind of failure, by keyboard and by touch, the release pressed at once
        # after the push or only once the approach speed is back.
        # A worn weak link parts once the tension passes what is left of it: a little
        # above the height planned.
        for failure, said, touch, late in (
                ("cable break, in the middle of the climb", r"Cable break at 120 m", False, False),
                ("cable break, in the middle of the climb", r"Cable break at 120 m", True, True),
                ("weak-link break, in the middle of the climb", r"Weak link broke at 1[2-4]\d m", True, False),
                ("loss of winch power, in the middle of the climb", r"Winch power lost at 120 m", False, True),
                ("power fade, in the middle of the climb", r"Power fade at 120 m", True, False)):
            with self.subTest(failure=failure, touch=touch, late=late):
                self.fresh_page("?speed=6", failure=failure, touch=touch)
                approach = self.page("tarnwickPage.page.constants.teaching.approachKmh")
                self.start_launch(touch)
                self.assertTrue(self.wait_for("return tarnwickPage.page.figures.failureKind > 0", 40))
                self.assertTrue(self.hold_stick(1, touch, "return tarnwickPage.page.figures.pitch <= 0", 10),
                                "the push did not bring the nose down")
                if late:
                    self.assertTrue(self.wait_for(f"return tarnwickPage.speed >= {approach}", 20))
                    self.assertTrue(self.wait_for(
                        "const f = tarnwickPage.page.figures; return f.time - tarnwickPage.page.debrief.launch.failureMs > 4500"))
                self.lever("lower", touch)
                self.assertTrue(self.wait_for("return tarnwickPage.page.debrief.launch.responseS >= 0", 5))
                # The abort burst does not start a launch: the visitor keeps the glider.
                self.assertEqual(self.page("tarnwickPage.flying"), "you")
                self.assertIn("You have the glider", self.page("document.getElementById('pilot').textContent"))
                text = self.debrief()
                self.assertRegex(text, said)
                response = re.search(r"Released (\d+\.\d) s after the failure", text)
                self.assertTrue(response, text)
                self.assertGreater(float(response.group(1)), 4.0 if late else 0.0)
                self.assertIn("Flown by you.", text)
                self.assertRegex(text, r"Nose down to the horizon \d+\.\d s after the failure")
                self.assertRegex(text, r"Lowest airspeed after the failure \d+ km/h")
                self.assertRegex(text, r"At rest \d+ m from the start")
                for line in text.splitlines():
                    if line:
                        self.assertTrue(line[0].isupper(), line)
                row = self.last_row()
                self.assertNotEqual(row["failure"], "none")
                self.assertEqual(row["response (s)"], response.group(1))
                self.assertEqual(row["flown by"], "you")
                self.assert_console_clean()

    def test_full_back_stick_ends_in_a_stall_or_a_parted_weak_link(self):
        for touch in (False, True):
            with self.subTest(touch=touch):
                self.fresh_page("?speed=4", touch=touch)
                self.start_launch(touch)
                self.hold_stick(-1, touch, "return !document.getElementById('debrief').hidden", 90)
                text = self.debrief(5)
                self.assertRegex(
                    text, r"(Stalled [a-z ]+ at \d+ m and \d+ km/h.*wing drop or a spin|"
                          r"The weak link parted from over-tension at \d+ m)")
                if "Stalled" in text:
                    # The buffet came first, heard and seen.
                    self.assertIn("buffet", self.page("tarnwickPage.cues"))
                    self.assertTrue(self.page("tarnwickPage.page.stallWarningSeen"))
                self.assert_console_clean()

    def test_advice_by_height_in_the_taught_order(self):
        advice = {}
        for band in ("low in the climb", "high in the climb"):
            with self.subTest(band=band):
                self.fresh_page(failure=f"cable break, {band}")
                self.start_launch()
                self.assertTrue(self.wait_for("return tarnwickPage.page.figures.failureKind > 0", 40))
                steps = self.page("[...document.querySelectorAll('#failure-advice li')].map((li) => li.textContent)")
                self.assertEqual([step.split(":")[0] for step in steps], ["Attitude", "Speed", "Decision", "Release"])
                self.assertIn("two pulls", steps[3])
                advice[band] = steps
        low, high = advice["low in the climb"], advice["high in the climb"]
        self.assertNotEqual(low, high)
        # Very low down: no shove forward; higher: the recovery attitude, below the approach's.
        self.assertIn("do not shove the stick forward", low[0])
        self.assertIn("more nose-down than the approach attitude", high[0])

    def test_airbrakes_by_key_and_slider(self):
        from selenium.webdriver.common.action_chains import ActionChains
        self.fresh_page()
        for act, expected in (("key", 1.0), ("slider", 0.5), ("key", 0.0), ("key", 1.0)):
            if act == "key":
                ActionChains(self.driver).send_keys("b").perform()
            else:
                self.driver.execute_script(
                    "const s = document.getElementById('airbrakes'); s.value = '0.5';"
                    "s.dispatchEvent(new Event('input'));")
            self.driver.execute_script("tarnwickPage.page.update(false)")
            self.assertEqual(self.page("tarnwickPage.page.figures.airbrakes"), expected, act)
            self.assertEqual(float(self.page("document.getElementById('airbrakes').value")), expected)
        self.assert_console_clean()

    def test_advice_in_view_on_a_laptop(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {**LAPTOP, "deviceScaleFactor": 1, "mobile": False})
        try:
            self.fresh_page(failure="cable break, low in the climb")
            self.start_launch()
            self.assertTrue(self.wait_for("return tarnwickPage.page.figures.failureKind > 0", 40))
            place = self.page("""(() => {
                const r = document.getElementById('failure-advice').getBoundingClientRect();
                return {top: r.top, bottom: r.bottom, left: r.left, right: r.right, height: r.height,
                        width: innerWidth, tall: innerHeight, scroll: scrollY};})()""")
            self.assertEqual((place["width"], place["tall"]), (LAPTOP["width"], LAPTOP["height"]))
            self.assertEqual(place["scroll"], 0)
            self.assertGreater(place["height"], 0)
            self.assertGreaterEqual(place["top"], 0)
            self.assertLessEqual(place["bottom"], place["tall"], place)
            self.assertLessEqual(place["right"], place["width"], place)
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_field_elevation_changes_the_launch(self):
        times = {}
        for elevation in (0, 3000):
            self.fresh_page(elevation=elevation)
            self.start_launch()
            self.debrief(60)
            times[elevation] = float(self.last_row()["to release (s)"])
        self.assertGreaterEqual(abs(times[3000] - times[0]), 0.3, times)

    def test_feet_throughout(self):
        self.fresh_page(units="feet")
        self.assertTrue(self.wait_for("return tarnwickPage.lcd === '1500'", 5), self.page("tarnwickPage.lcd"))
        self.start_launch()
        text = self.debrief(60)
        self.assertRegex(text, r"^Release at 1[45]\d\d ft \(set 1500 ft\)")
        self.assertRegex(text, r"Top height \d+ ft")
        self.assertNotRegex(text, r"\d m\b")
        row = self.last_row()
        self.assertEqual(row["set (ft)"], "1500")
        # Said once on the page, beside the choice.
        body = self.page("document.body.innerText")
        self.assertEqual(body.count("metres × 10/3"), 1, body)
        self.assert_console_clean()


if __name__ == "__main__":
    page_session.main(__doc__)
