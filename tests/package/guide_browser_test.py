#!/usr/bin/python3
"""The pilot's guide opened in a web browser: every picture decodes.

    guide_browser_test.py PACKAGE_TOOL BENCH GAU

Builds the package, opens its tarnwick.html from the disk in headless Chromium (through
chromium-driver and Selenium) and checks that the page has as many images as the file
has <img> elements, each loaded and decoded at its PNG's own size. Without Chromium,
its driver or Selenium it says so and is skipped.
"""
import base64
import importlib.util
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

SKIPPED = 77


def missing():
    if not shutil.which("chromium"):
        return "no chromium (package chromium)"
    if not shutil.which("chromedriver"):
        return "no chromedriver (package chromium-driver)"
    if importlib.util.find_spec("selenium") is None:
        return f"no Selenium for {sys.executable} (package python3-selenium)"
    return None


def png_size(data):
    width, height = struct.unpack(">II", data[16:24])
    return width, height


def main(tool, bench, gau):
    reason = missing()
    if reason:
        print(f"skipped: {reason}")
        return SKIPPED
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        zip_path = subprocess.run([tool, "--gau", gau, "--bench", bench, "--out", scratch], check=True,
                                  stdout=subprocess.PIPE, text=True).stdout.strip()
        folder = pathlib.Path(zip_path).name.removesuffix(".zip")  # the package's one folder
        with zipfile.ZipFile(zip_path) as archive:
            archive.extract(f"{folder}/tarnwick.html", scratch)
        page = scratch / folder / "tarnwick.html"
        html = page.read_text(encoding="utf-8")
        expected = [png_size(base64.b64decode(data))
                    for data in re.findall(r'<img src="data:image/png;base64,([A-Za-z0-9+/=]+)"', html)]
        if len(expected) != html.count("<img "):
            print(f"{html.count('<img ')} <img> elements, {len(expected)} of them embedded PNG pictures")
            return 1

        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={scratch / 'profile'}"):
            options.add_argument(flag)
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        try:
            driver.get(page.as_uri())
            # Decoding may finish after the load event; decode() waits for each picture.
            shown = driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                const images = Array.from(document.images);
                Promise.allSettled(images.map(image => image.decode())).then(results => done(
                    images.map((image, i) => [results[i].status, image.complete,
                                              image.naturalWidth, image.naturalHeight])));
            """)
            title = driver.title
        finally:
            driver.quit()

    failed = False
    if len(shown) != len(expected) or not expected:
        print(f"the browser shows {len(shown)} images, the file embeds {len(expected)}")
        failed = True
    for number, (got, size) in enumerate(zip(shown, expected), 1):
        if got != ["fulfilled", True, *size]:
            print(f"image {number}: decode {got[0]}, complete {got[1]}, {got[2]} x {got[3]} (the PNG is {size[0]} x {size[1]})")
            failed = True
    if not title.startswith("Tarnwick "):
        print(f"the page's title is {title!r}")
        failed = True
    if not failed:
        print(f"{len(shown)} images decoded in Chromium: {', '.join(f'{w} x {h}' for w, h in expected)}")
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
