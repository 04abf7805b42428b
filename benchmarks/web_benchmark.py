#!/usr/bin/python3
"""The web build's figures, measured here:

1. the module's panel frame in WebAssembly under node against the native one, in one
   run: the native Google Benchmark (frame_benchmark, BM_PanelFrame) and the same
   harness compiled to WebAssembly (web_frame_benchmark.js), side by side as a ratio;
2. the page as the browser sees it, in headless Chromium driven by Selenium, with a
   performance trace through the DevTools protocol, each figure beside a floor page's
   measured in the same run, the targets being ratios to the floor:
   - whole launches, from the lever's click to the debrief, plain and at 4x CPU slowdown
     (Emulation.setCPUThrottlingRate), three each in a fresh page, their frames pooled:
     the main-thread work of each animation frame (the renderer main thread's tasks,
     DevTools' "Task", from one requestAnimationFrame callback to the next): median,
     p95, p99, the worst frame and the share over 16.7 ms, beside a page that only loops
     on requestAnimationFrame as long; and the long tasks a PerformanceObserver sees
     from the click to the debrief;
   - three cold loads (a fresh browser, cache disabled) over an emulated 10 Mbit/s link
     with 40 ms latency (Network.emulateNetworkConditions): window.tarnwickPage.readyMs,
     beside a page that fetches the same files at once and compiles the WebAssembly ones;
   - the frames while the script box's long result arrives: a script whose trace runs to
     tens of MB is run in the box, and the gaps between animation frames on the page's
     own thread from the Run click until the result is handed over (and a second on)
     give the longest gap and the 99th percentile, beside the same page left flying;
   - the site's size, uncompressed.

usage: web_benchmark.py FRAME_BENCHMARK WEB_BUILD [SECONDS]
"""
import contextlib
import json
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

from devtools import DevTools

ROOT = pathlib.Path(__file__).resolve().parent.parent
# The browser as a visitor's: sound only after a gesture, as the page has to expect.
CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--window-size=1700,1200",
]
TRACE_CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "toplevel"]
ROUNDS = 3
RATES = (1, 4)
FRAME_BUDGET_MS = 16.7
LONG_TASK_MS = 50
# What the debrief's own drawing may take after it is filled in: its frame is the page's.
AFTER_DEBRIEF_S = 0.5
LAUNCH_LIMIT_S = 300
# 10 Mbit/s each way, 40 ms latency, in DevTools' units (bytes per second, ms).
SLOW_LINK = {"offline": False, "latency": 40, "downloadThroughput": 1_250_000, "uploadThroughput": 1_250_000}
COLD_LOADS = 3
# The targets, as ratios to the floor pages measured in the same run.
P99_RATIO = 2.0
OVER_BUDGET_RATIO = 2.0
READY_RATIO = 1.15
# The floor of the frame figures: a page that only loops on requestAnimationFrame.
EMPTY_LOOP_PAGE = "data:text/html,<!DOCTYPE html><title>rAF</title><script>" \
    "function loop(){requestAnimationFrame(loop)}loop()</script>"
# The floor of the ready figure: a page that fetches the files the page fetched, all at
# once, and compiles the WebAssembly ones; ready when the last is compiled. The files
# come as a JSON list in the address's fragment.
FLOOR_LOAD_PAGE = """<!DOCTYPE html><meta charset="utf-8"><title>floor</title>
<script type="module">
const files = JSON.parse(decodeURIComponent(location.hash.slice(1)));
await Promise.all(files.map((file) => file.endsWith(".wasm")
  ? WebAssembly.compileStreaming(fetch(file))
  : fetch(file).then((response) => response.arrayBuffer())));
window.tarnwickPage = { ready: true, readyMs: performance.now() };
</script>
"""
FLOOR_LOAD_NAME = "benchmark-floor.html"
# Put in every page before its own scripts: the long tasks the browser reports, the
# moment of the first press (the lever's click) and of the debrief's showing.
WATCH_SCRIPT = """
window.benchmarkWatch = { longTasks: [], clickAt: null, debriefAt: null };
try {
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) benchmarkWatch.longTasks.push([e.startTime, e.duration]);
  }).observe({ type: "longtask", buffered: true });
} catch (error) {}
addEventListener("pointerdown", (event) => {
  if (benchmarkWatch.clickAt === null) benchmarkWatch.clickAt = event.timeStamp;
}, true);
new MutationObserver(() => {
  const debrief = document.getElementById("debrief");
  if (debrief && !debrief.hidden && benchmarkWatch.debriefAt === null) benchmarkWatch.debriefAt = performance.now();
}).observe(document, { attributes: true, attributeFilter: ["hidden"], subtree: true });
"""
# Waits in the page until the debrief shows (true) or the time is up (false).
WAIT_FOR_DEBRIEF_SCRIPT = """
const [limit, done] = arguments;
const until = performance.now() + limit;
(function check() {
  if (benchmarkWatch.debriefAt !== null) done(true);
  else if (performance.now() > until) done(false);
  else setTimeout(check, 250);
})();
"""


def frame_ratio(frame_benchmark, web_build, seconds):
    native = subprocess.run(
        [frame_benchmark, "--benchmark_filter=^BM_PanelFrame/", "--benchmark_format=json",
         f"--benchmark_min_time={seconds}"], capture_output=True, check=True, text=True)
    native_ns = {b["name"]: b["real_time"] for b in json.loads(native.stdout)["benchmarks"]}
    web = subprocess.run(
        ["node", "--no-experimental-fetch", str(web_build / "web_frame_benchmark.js"),
         str(web_build / "tarnwick.wasm"), str(seconds)], capture_output=True, check=True, text=True)
    web_ns = dict((name, float(ns)) for name, ns in (line.split() for line in web.stdout.splitlines()))
    print("panel frame               native ns   WebAssembly ns   ratio")
    for name, phase in (("BM_PanelFrame/0", "idle"), ("BM_PanelFrame/1", "pull"), ("BM_PanelFrame/2", "release")):
        print(f"  {phase:<22} {native_ns[name]:>10.1f} {web_ns[name]:>16.1f} {web_ns[name] / native_ns[name]:>7.2f}")


@contextlib.contextmanager
def served(site):
    server = subprocess.Popen([sys.executable, str(ROOT / "tools" / "web_site.py"), str(site), "--port", "0"],
                              stdout=subprocess.PIPE, text=True)
    try:
        yield server.stdout.readline().split(" at ", 1)[1].split()[0]
    finally:
        server.kill()
        server.wait()


@contextlib.contextmanager
def chromium():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    with tempfile.TemporaryDirectory() as profile:
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in CHROMIUM_FLAGS + [f"--user-data-dir={profile}"]:
            options.add_argument(flag)
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        try:
            yield driver
        finally:
            driver.quit()


def wait_ready(driver, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        state = driver.execute_script("return window.tarnwickPage ? [tarnwickPage.ready, tarnwickPage.error] : null")
        if state and state[1]:
            raise RuntimeError(f"the page failed: {state[1]}")
        if state and state[0]:
            return
        time.sleep(0.02)
    raise RuntimeError(f"the page was not ready within {seconds} s")


def start_launch(driver):
    """The lever's upper half clicked, as a visitor does, so the winch pulls."""
    from selenium.webdriver.common.action_chains import ActionChains
    panel = driver.find_element("css selector", "canvas#panel")
    # The switch's point (10, 10) in the canvas's pixels, wherever the page scales it.
    x, y = driver.execute_script(
        "const c = arguments[0], r = c.getBoundingClientRect();"
        "return [(16 + 10) * r.width / c.width - r.width / 2, (16 + 10) * r.height / c.height - r.height / 2];",
        panel)
    ActionChains(driver).move_to_element_with_offset(panel, x, y).click().perform()


def frame_work(events):
    """Main-thread work per animation frame, in ms: the renderer main thread's tasks from
    one requestAnimationFrame callback to the next."""
    frames = sorted(e["ts"] for e in events if e.get("name") == "FireAnimationFrame")
    if len(frames) < 2:
        raise RuntimeError("the trace holds no animation frames")
    # The thread that ran them: the page's main thread.
    thread = next((e["pid"], e["tid"]) for e in events if e.get("name") == "FireAnimationFrame")
    tasks = sorted((e["ts"], e.get("dur", 0)) for e in events
                   if e.get("name") == "RunTask" and e.get("ph") == "X" and (e["pid"], e["tid"]) == thread)
    work = [0.0] * (len(frames) - 1)
    index = 0
    for start, duration in tasks:
        while index < len(frames) - 1 and start >= frames[index + 1]:
            index += 1
        if index == len(frames) - 1:
            break
        if start >= frames[0]:
            work[index] += duration / 1000
    return work


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def frame_figures(work):
    """median, p95, p99, the worst frame (ms) and the share over the budget (%)."""
    return {"median": statistics.median(work), "p95": percentile(work, 0.95), "p99": percentile(work, 0.99),
            "worst": max(work), "over": 100 * sum(1 for w in work if w > FRAME_BUDGET_MS) / len(work),
            "frames": len(work)}


def throttle(driver, rate):
    driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": rate})


def whole_launch(driver, devtools, url, rate):
    """One launch in a fresh page at `rate` times CPU slowdown, from the lever's click to
    the debrief: the main-thread work of each frame, the launch's length (s) and the long
    tasks (start after the click, duration; ms) meanwhile."""
    driver.get(url)
    wait_ready(driver)
    throttle(driver, rate)
    time.sleep(1)

    def fly():
        start_launch(driver)
        # One script that waits in the page: the driver asked four times a second, and each
        # question cost the frame it landed in 4 to 9 ms of the browser's work, which the
        # floor, left alone, never paid.
        driver.set_script_timeout(LAUNCH_LIMIT_S)
        if not driver.execute_async_script(WAIT_FOR_DEBRIEF_SCRIPT, 1000 * LAUNCH_LIMIT_S):
            raise RuntimeError(f"no debrief within {LAUNCH_LIMIT_S} s of the click")
        time.sleep(AFTER_DEBRIEF_S)

    events = devtools.trace(TRACE_CATEGORIES, fly)
    throttle(driver, 1)
    watch = driver.execute_script("return benchmarkWatch")
    click, debrief = watch["clickAt"], watch["debriefAt"]
    end = debrief + 1000 * AFTER_DEBRIEF_S
    long_tasks = [(start - click, duration) for start, duration in watch["longTasks"]
                  if start + duration >= click and start <= end]
    return frame_work(events), (debrief - click) / 1000, long_tasks


def floor_frames(driver, devtools, rate, seconds):
    driver.get(EMPTY_LOOP_PAGE)
    throttle(driver, rate)
    time.sleep(1)
    work = frame_work(devtools.trace(TRACE_CATEGORIES, lambda: time.sleep(seconds)))
    throttle(driver, 1)
    return work


def launches(url):
    """At each rate, ROUNDS whole launches, each in a fresh page, their frames pooled (one
    launch's 99th percentile is only its few worst frames), and the empty loop for as long
    as a launch lasted, in the same browser."""
    results = {}
    with chromium() as driver:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH_SCRIPT})
        devtools = DevTools(driver.capabilities["goog:chromeOptions"]["debuggerAddress"])
        for rate in RATES:
            work, lengths, long_tasks, shares = [], [], [], []
            for _ in range(ROUNDS):
                frames, length, tasks = whole_launch(driver, devtools, url, rate)
                work += frames
                lengths.append(length)
                long_tasks += tasks
                shares.append(frame_figures(frames)["over"])
            floor = floor_frames(driver, devtools, rate, statistics.median(lengths))
            results[rate] = {"page": frame_figures(work), "floor": frame_figures(floor), "lengths": lengths,
                             "longTasks": long_tasks, "shares": shares}
        devtools.close()
    return results


def ratio(page, floor):
    return page / floor if floor > 0 else (1.0 if page == 0 else float("inf"))


def met(value, target):
    return "met" if value <= target else "NOT met"


def report_launches(results):
    print(f"whole launches, lever's click to debrief: main-thread work per animation frame (ms), "
          f"{ROUNDS} launches pooled, beside an empty requestAnimationFrame loop as long")
    for rate, r in results.items():
        page, floor = r["page"], r["floor"]
        print(f"  {rate}x CPU ({page['frames']} frames; launches of "
              f"{', '.join(f'{length:.1f}' for length in r['lengths'])} s):")
        for name, label in (("median", "median"), ("p95", "p95"), ("p99", "p99"), ("worst", "worst frame")):
            print(f"    {label:<12} page {page[name]:7.2f}   floor {floor[name]:7.2f}")
        print(f"    over {FRAME_BUDGET_MS} ms: page {page['over']:.2f} % (each launch: "
              f"{', '.join(f'{share:.2f}' for share in r['shares'])} %), floor {floor['over']:.2f} %")
        p99 = ratio(page["p99"], floor["p99"])
        over = ratio(page["over"], floor["over"])
        print(f"    target p99 within {P99_RATIO:g}x the floor's: {p99:.2f}x, {met(p99, P99_RATIO)}")
        if floor["over"] > 0:
            shown = f"{over:.2f}x"
        else:
            # No ratio to a floor with none: the page then may have none either.
            shown = f"the floor has none, the page {round(page['over'] * page['frames'] / 100)}"
        print(f"    target share over {FRAME_BUDGET_MS} ms within {OVER_BUDGET_RATIO:g}x the floor's: "
              f"{shown}, {met(over, OVER_BUDGET_RATIO)}")
        tasks = r["longTasks"]
        shown = ", ".join(f"{duration:.0f} ms at +{start / 1000:.2f} s" for start, duration in tasks) or "none"
        print(f"    long tasks ({LONG_TASK_MS} ms or more) from the click to the debrief: {len(tasks)} ({shown})"
              + (f"; target none: {met(len(tasks), 0)}" if rate == 1 else ""))


def cold_load(url):
    """One cold load over the slow link, in a fresh browser with its cache off: readyMs
    (where a page sets none, the moment it was seen ready), when the last file was in,
    the bytes sent and held, and the files fetched (paths)."""
    with chromium() as driver:
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", SLOW_LINK)
        driver.get(url)
        wait_ready(driver)
        return driver.execute_script(
            "const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];"
            "return {ready: tarnwickPage.readyMs === undefined ? performance.now() : tarnwickPage.readyMs,"
            "        arrived: Math.max(...entries.map((e) => e.responseEnd)),"
            "        sent: entries.reduce((n, e) => n + e.transferSize, 0),"
            "        held: entries.reduce((n, e) => n + e.decodedBodySize, 0),"
            "        files: performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname)};")


def page_load(url):
    """The page's cold loads and the floor's, one after the other, so that both see the
    machine as it is."""
    page, floor = [], []
    for _ in range(COLD_LOADS):
        page.append(cold_load(url))
        files = sorted(set(page[-1]["files"]))
        floor.append(cold_load(f"{url}{FLOOR_LOAD_NAME}#{urllib.parse.quote(json.dumps(files))}"))
    ready = statistics.median(load["ready"] for load in page)
    floor_ready = statistics.median(load["ready"] for load in floor)
    print(f"cold load at 10 Mbit/s, 40 ms, {len(set(page[0]['files']))} files besides the page, "
          f"{page[0]['sent'] / 1e6:.2f} MB sent for {page[0]['held'] / 1e6:.2f} MB:")
    shown = lambda loads, key: ", ".join(f"{load[key]:.0f}" for load in loads)
    print(f"  page  ready {shown(page, 'ready')} ms, median {ready:.0f}; every file in by {shown(page, 'arrived')} ms")
    print(f"  floor ready {shown(floor, 'ready')} ms, median {floor_ready:.0f}")
    print(f"  target ready within {READY_RATIO:g}x the floor's: {ready / floor_ready:.2f}x, "
          f"{met(ready / floor_ready, READY_RATIO)}")


# A script whose trace runs to tens of MB: the script box's worker runs it, and the
# page's own thread should keep its frames while the result comes.
LONG_SCRIPT = "install switch lamp setup display\nmodel winch\nframe 200000 1\n"
SCRIPT_LIMIT_S = 600
# Frame timestamps on the page's thread, from now until told to stop.
FRAME_GAPS_SCRIPT = """
window.benchmarkGaps = { times: [], running: true };
(function step(t) { benchmarkGaps.times.push(t); if (benchmarkGaps.running) requestAnimationFrame(step); })(performance.now());
"""


def frame_gaps(driver, seconds=None):
    """The gaps between animation frames (ms) while `seconds` pass, or while the script box
    runs its script and a second after the result came."""
    driver.execute_script(FRAME_GAPS_SCRIPT)
    if seconds is not None:
        time.sleep(seconds)
    else:
        driver.execute_script(
            "document.getElementById('script').value = arguments[0];"
            "document.getElementById('run-script').click();", LONG_SCRIPT)
        deadline = time.monotonic() + SCRIPT_LIMIT_S
        while not driver.execute_script("return !!(window.tarnwickPage.script && tarnwickPage.script.status !== undefined)"):
            if time.monotonic() > deadline:
                raise RuntimeError(f"the script box gave no result within {SCRIPT_LIMIT_S} s")
            time.sleep(0.25)
        time.sleep(1)
    times = driver.execute_script("benchmarkGaps.running = false; return benchmarkGaps.times")
    return [b - a for a, b in zip(times, times[1:])]


def script_box_gaps(url):
    """The page's frame gaps while the script box's long result arrives, beside the gaps
    of the same page flying on its own for as long."""
    with chromium() as driver:
        driver.get(url)
        wait_ready(driver)
        start = time.monotonic()
        running = frame_gaps(driver)
        length = time.monotonic() - start
        alone = frame_gaps(driver, length)
    print(f"the script box's long result ({length:.1f} s from Run to a second after the result): "
          "gaps between the page's animation frames (ms)")
    for label, gaps in (("while it arrives", running), ("the page alone", alone)):
        print(f"  {label:<17} longest {max(gaps):7.1f}   p99 {percentile(gaps, 0.99):7.1f}   "
              f"median {statistics.median(gaps):5.1f}   ({len(gaps)} frames)")


def site_size(site):
    size = sum(path.stat().st_size for path in site.rglob("*") if path.is_file() and path.suffix not in {".gz", ".br"})
    print(f"the site: {size / 1e6:.2f} MB uncompressed (target at most 2.5 MB)")


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    web_build = pathlib.Path(argv[2]).resolve()
    frame_ratio(argv[1], web_build, float(argv[3]) if len(argv) == 4 else 1.0)
    site_size(web_build / "site")
    with tempfile.TemporaryDirectory() as folder:
        # The site as built, with the floor's page beside it, from the same server.
        site = pathlib.Path(folder) / "site"
        shutil.copytree(web_build / "site", site)
        (site / FLOOR_LOAD_NAME).write_text(FLOOR_LOAD_PAGE)
        with served(site) as url:
            report_launches(launches(url))
            page_load(url)
            script_box_gaps(url)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
