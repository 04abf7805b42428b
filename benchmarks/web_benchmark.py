#!/usr/bin/python3
"""The web build's figures, measured here:

1. the module's panel frame in WebAssembly under node against the native one, in one
   run: the native Google Benchmark (frame_benchmark, BM_PanelFrame) and the same
   harness compiled to WebAssembly (web_frame_benchmark.js), side by side as a ratio;
2. the page as the browser sees it, in headless Chromium driven by Selenium, with a
   performance trace through the DevTools protocol:
   - all main-thread work per animation frame during a launch: the durations of the
     renderer main thread's tasks (DevTools' "Task") from one requestAnimationFrame
     callback to the next, less the same of a page that only loops on
     requestAnimationFrame; median and 90th percentile;
   - the same at DevTools' 4x CPU slowdown: the share of frames with over 16.7 ms of
     main-thread work, and the 99th percentile;
   both over three launches, each in a fresh page, their frames pooled;
   - three cold loads (a fresh browser, cache disabled) over an emulated 10 Mbit/s link
     with 40 ms latency: window.tarnwickPage.readyMs, and the bytes sent and held;
   - the site's size, uncompressed.

usage: web_benchmark.py FRAME_BENCHMARK WEB_BUILD [SECONDS]
"""
import contextlib
import json
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

from devtools import DevTools

ROOT = pathlib.Path(__file__).resolve().parent.parent
CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--autoplay-policy=no-user-gesture-required", "--window-size=1700,1200",
]
TRACE_CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "toplevel"]
TRACE_SECONDS = 10
ROUNDS = 3
FRAME_BUDGET_MS = 16.7
# 10 Mbit/s each way, 40 ms latency, in DevTools' units (bytes per second, ms).
SLOW_LINK = {"offline": False, "latency": 40, "downloadThroughput": 1_250_000, "uploadThroughput": 1_250_000}
COLD_LOADS = 3
EMPTY_LOOP_PAGE = "data:text/html,<!DOCTYPE html><title>rAF</title><script>" \
    "function loop(){requestAnimationFrame(loop)}loop()</script>"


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


def traced_frames(devtools):
    events = devtools.trace(TRACE_CATEGORIES, lambda: time.sleep(TRACE_SECONDS))
    return frame_work(events)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def page_frames(url):
    """Each round a launch of its own, in a fresh page: 10 s as it comes, then 10 s at 4x
    CPU slowdown; the frames of all rounds pooled, since one round's 99th percentile is
    its sixth-worst frame, and the machine's own speed varies from round to round."""
    page, slowed, shares = [], [], []
    with chromium() as driver:
        devtools = DevTools(driver.capabilities["goog:chromeOptions"]["debuggerAddress"])
        driver.get(EMPTY_LOOP_PAGE)
        empty = traced_frames(devtools)
        for _ in range(ROUNDS):
            driver.get(url)
            wait_ready(driver)
            start_launch(driver)
            time.sleep(1)
            page += traced_frames(devtools)
            driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4})
            round_slowed = traced_frames(devtools)
            driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
            slowed += round_slowed
            shares.append(100 * sum(1 for work in round_slowed if work > FRAME_BUDGET_MS) / len(round_slowed))
        devtools.close()
    base = statistics.median(empty)
    print(f"page, {ROUNDS} launches, {TRACE_SECONDS} s of each ({len(page)} frames): main-thread work per frame "
          f"median {statistics.median(page):.2f} ms, 90th percentile {percentile(page, 0.9):.2f} ms; "
          f"an empty requestAnimationFrame loop: median {base:.2f} ms")
    print(f"  the page's own: median {statistics.median(page) - base:.2f} ms per frame (target at most 1 ms)")
    over = sum(1 for work in slowed if work > FRAME_BUDGET_MS)
    print(f"at 4x CPU slowdown ({len(slowed)} frames): {100 * over / len(slowed):.1f} % over {FRAME_BUDGET_MS} ms "
          f"(target at most 1 %; each launch: {', '.join(f'{share:.1f}' for share in shares)} %), "
          f"median {statistics.median(slowed):.2f} ms, 99th percentile {percentile(slowed, 0.99):.2f} ms")


def cold_load(url):
    """readyMs of one cold load over the slow link, and the bytes sent and held."""
    with chromium() as driver:
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", SLOW_LINK)
        driver.get(url)
        wait_ready(driver)
        # readyMs where the page sets it; else when it was seen ready, an upper bound.
        ready, arrived, sent, held = driver.execute_script(
            "const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];"
            "return [tarnwickPage.readyMs === undefined ? performance.now() : tarnwickPage.readyMs,"
            "        Math.max(...entries.map((e) => e.responseEnd)),"
            "        entries.reduce((n, e) => n + e.transferSize, 0), entries.reduce((n, e) => n + e.decodedBodySize, 0)];")
    return ready, arrived, sent, held


def page_load(url):
    loads = [cold_load(url) for _ in range(COLD_LOADS)]
    ready = [load[0] for load in loads]
    print(f"cold load at 10 Mbit/s, 40 ms: readyMs {', '.join(f'{r:.0f}' for r in ready)}, "
          f"median {statistics.median(ready):.0f} ms (target at most 800); every file in by "
          f"{', '.join(f'{load[1]:.0f}' for load in loads)} ms; "
          f"{loads[0][2] / 1e6:.2f} MB sent for {loads[0][3] / 1e6:.2f} MB")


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
    with served(web_build / "site") as url:
        page_frames(url)
        page_load(url)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
