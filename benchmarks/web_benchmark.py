#!/usr/bin/python3
"""The web build's two figures, measured here:

1. the module's panel frame in WebAssembly under node against the native one, in one
   run: the native Google Benchmark (frame_benchmark, BM_PanelFrame) and the same
   harness compiled to WebAssembly (web_frame_benchmark.js), side by side as a ratio;
2. the page's main-thread time per animation frame in headless Chromium (the page's
   own work in each requestAnimationFrame: the module's frame, the panel drawn where it
   changed, the chart), over 600 frames of a launch, as median and 90th percentile;
   and how long after the navigation the page was ready.

usage: web_benchmark.py FRAME_BENCHMARK WEB_BUILD [SECONDS]
"""
import json
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--autoplay-policy=no-user-gesture-required", "--window-size=1700,1200",
]
FRAMES = 600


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


def page_frames(site):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    server = subprocess.Popen([sys.executable, str(ROOT / "tools" / "web_site.py"), str(site), "--port", "0"],
                              stdout=subprocess.PIPE, text=True)
    url = server.stdout.readline().split(" at ", 1)[1].split()[0]
    profile = tempfile.mkdtemp()
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS + [f"--user-data-dir={profile}"]:
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.get(url)
        while not driver.execute_script("return window.tarnwickPage && tarnwickPage.ready"):
            time.sleep(0.05)
        ready = driver.execute_script("return tarnwickPage.readyMs")
        # The launch under way: the lever up, so the model climbs and the display counts.
        driver.execute_script("tarnwickPage.page.mouse(16 + 10, 16 + 10, 'left'); tarnwickPage.frameTimes = [];")
        while driver.execute_script("return tarnwickPage.frameTimes.length") < FRAMES:
            time.sleep(0.2)
        times = driver.execute_script(f"return tarnwickPage.frameTimes.slice(0, {FRAMES})")
    finally:
        driver.quit()
        server.kill()
    times.sort()
    print(f"page, {FRAMES} animation frames of a launch: main-thread time per frame "
          f"median {statistics.median(times):.3f} ms, 90th percentile {times[int(0.9 * len(times))]:.3f} ms, "
          f"longest {times[-1]:.3f} ms; ready {ready:.0f} ms after the navigation started")


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    web_build = pathlib.Path(argv[2]).resolve()
    frame_ratio(argv[1], web_build, float(argv[3]) if len(argv) == 4 else 1.0)
    page_frames(web_build / "site")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
