#!/usr/bin/python3
"""The pilot's guide opened in a web browser: every picture, a PNG file beside it, shows.

    guide_browser_test.py PACKAGE_TOOL BENCH GAU FSSOUND

Builds the package, unpacks its folder, opens its tarnwick.html from the disk in headless
Chromium (through chromium-driver and Selenium) and checks that the page has as many
images as the file has <img> elements, each loaded from its file beside the guide and
decoded at that PNG's own size. Without Chromium, its driver or Selenium it says so and
is skipped.
"""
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


def main(tool, bench, gau, fssound):
    reason = missing()
    if reason:
        print(f"skipped: {reason}")
        return SKIPPED
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        zip_path = subprocess.run([tool, "--gau", gau, "--fssound", fssound, "--bench", bench, "--out", scratch],
                                  check=True, stdout=subprocess.PIPE, text=True).stdout.strip()
        folder = pathlib.Path(zip_path).name.removesuffix(".zip")  # the package's one folder
        with zipfile.ZipFile(zip_path) as archive:
            archive.extractall(scratch)
        page = scratch / folder / "tarnwick.html"
        html = page.read_text(encoding="utf-8")
        names = re.findall(r'<img src="([^"/:]+\.png)"', html)
        if len(names) != html.count("<img ") or not all((page.parent / name).is_file() for name in names):
            print(f"{html.count('<img ')} <img> elements, {len(names)} of them PNG files: {names}")
            return 1
        expected = [png_size((page.parent / name).read_bytes()) for name in names]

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
                                              image.naturalWidth, image.naturalHeight,
                                              image.currentSrc.split('/').pop()])));
            """)
            title = driver.title
        finally:
            driver.quit()

    failed = False
    if len(shown) != len(expected) or not expected:
        print(f"the browser shows {len(shown)} images, the file has {len(expected)}")
        failed = True
    for number, (got, size, name) in enumerate(zip(shown, expected, names), 1):
        if got != ["fulfilled", True, *size, name]:
            print(f"image {number}: decode {got[0]}, complete {got[1]}, {got[2]} x {got[3]} from {got[4]}"
                  f" ({name} is {size[0]} x {size[1]})")
            failed = True
    if not title.startswith("Tarnwick "):
        print(f"the page's title is {title!r}")
        failed = True
    if not failed:
        print(f"{len(shown)} images decoded in Chromium: {', '.join(f'{w} x {h}' for w, h in expected)}")
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
