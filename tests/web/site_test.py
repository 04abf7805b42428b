#!/usr/bin/python3
"""The site as tools/web builds and serves it:

- the builder (tools/web_site_build.py) on a small page of its own: ES modules that
  import each other, a fetched WebAssembly file in a subfolder, a font named by the
  style sheet, a file no other names: every named file gets a versioned name, every
  reference follows it, a change reaches the names of the files that lead to it and no
  other, the pages preload what they lead to, the compressed copies hold the files;
- the server (tools/web_site.py) on that site and, when given, on the built site: the
  WebAssembly files go compressed to a browser that accepts gzip or br and plain to
  one that does not, with Vary; versioned files may be kept for good, the page is
  checked each time; every file the page names is there; the built site is at most
  2.5 MB uncompressed.

usage: site_test.py [BUILT_SITE]
"""
import gzip
import hashlib
import http.client
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
BUILDER = ROOT / "tools" / "web_site_build.py"
SERVER = ROOT / "tools" / "web_site.py"
VERSIONED = re.compile(r"^(.+)\.([0-9a-f]{16})(\.[^./]+)$")
SITE_BUDGET = 2_500_000
BUILT_SITE = None

PAGE = {
    "index.html": '<!DOCTYPE html><html><head><link rel="stylesheet" href="style.css"></head>'
                  '<body><script type="module" src="./main.js"></script></body></html>',
    "style.css": '@font-face { font-family: "F"; src: url(fonts/face.ttf); }',
    "main.js": 'import { a } from "./a.js";\n'
               'const url = "data/module.wasm";\n'
               'export const missing = `The module file data/module.wasm is missing.`;\n'
               'fetch(url).then(() => a());\n'
               'new Worker(new URL("worker.js", import.meta.url), { type: "module" });\n',
    "worker.js": 'import { b } from "./b.js";\nb();\n',
    "a.js": 'import { b } from "./b.js";\nexport function a() { return b(); }\n',
    "b.js": 'import { a } from "./a.js";\nexport function b() { return typeof a; }\n',
    # Code that compresses about as a WebAssembly file's does: the largest file on the wire.
    "data/module.wasm": b"\0asm\1\0\0\0" + bytes(b % 16 for i in range(250) for b in hashlib.sha256(bytes([i])).digest()),
    "fonts/face.ttf": bytes(range(256)) * 20,
    "examples/free.tws": "frame 1\n",
}


def build(page, out):
    source = pathlib.Path(out) / "page"
    for name, content in page.items():
        path = source / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content.encode() if isinstance(content, str) else content)
    site = pathlib.Path(out) / "site"
    subprocess.run([sys.executable, str(BUILDER), str(site), str(source)], check=True)
    return site


def site_files(site):
    """The served files, by original name, without the compressed copies."""
    files = {}
    for path in site.rglob("*"):
        if path.is_file() and path.suffix not in {".gz", ".br"}:
            name = path.relative_to(site).as_posix()
            match = VERSIONED.match(name)
            files[match.group(1) + match.group(3) if match else name] = name
    return files


class Served:
    """The site served by tools/web_site.py on a free port, for the length of a test class."""

    def __init__(self, site):
        self.process = subprocess.Popen([sys.executable, str(SERVER), str(site), "--port", "0"],
                                        stdout=subprocess.PIPE, text=True)
        self.port = int(re.search(r":(\d+)/", self.process.stdout.readline()).group(1))

    def get(self, path, encoding=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        connection.request("GET", "/" + path, headers={"Accept-Encoding": encoding} if encoding else {})
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def stop(self):
        self.process.kill()
        self.process.wait()


class BuilderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tarnwick-site-")
        cls.site = build(PAGE, cls.folder + "/one")
        cls.files = site_files(cls.site)
        changed = dict(PAGE, **{"b.js": PAGE["b.js"] + "// changed\n"})
        cls.changed_files = site_files(build(changed, cls.folder + "/two"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def text(self, name):
        return (self.site / self.files[name]).read_text()

    def test_named_files_get_versioned_names_and_the_rest_keep_theirs(self):
        for name in ("style.css", "main.js", "a.js", "b.js", "data/module.wasm", "fonts/face.ttf"):
            self.assertRegex(self.files[name], VERSIONED, name)
        for name in ("index.html", "examples/free.tws"):
            self.assertEqual(self.files[name], name)
        # A file that names nothing is named by its own content.
        wasm = self.site / self.files["data/module.wasm"]
        self.assertIn(hashlib.sha256(wasm.read_bytes()).hexdigest()[:16], wasm.name)

    def test_references_follow_the_names(self):
        page = self.text("index.html")
        self.assertIn(f'href="{self.files["style.css"]}"', page)
        self.assertIn(f'src="./{self.files["main.js"]}"', page)
        self.assertIn(f'url(fonts/{pathlib.PurePath(self.files["fonts/face.ttf"]).name})', self.text("style.css"))
        main = self.text("main.js")
        self.assertIn(f'"./{self.files["a.js"]}"', main)
        self.assertIn(f'"{self.files["data/module.wasm"]}"', main)
        # A file's name inside longer text is prose, not a reference.
        self.assertIn("`The module file data/module.wasm is missing.`", main)
        # Modules that import each other name each other's versioned names.
        self.assertIn(f'"./{self.files["b.js"]}"', self.text("a.js"))
        self.assertIn(f'"./{self.files["a.js"]}"', self.text("b.js"))

    def test_a_change_reaches_the_files_that_lead_to_it_and_no_other(self):
        changed = {name for name in self.files if self.files[name] != self.changed_files[name]}
        self.assertEqual(changed, {"a.js", "b.js", "main.js", "worker.js"})

    def test_the_page_preloads_what_it_leads_to(self):
        page = self.text("index.html")
        head = page[:page.index("</head>")]
        self.assertIn(f'<link rel="preload" href="{self.files["data/module.wasm"]}" as="fetch" '
                      'type="application/wasm" crossorigin>', head)
        self.assertIn(f'<link rel="preload" href="{self.files["fonts/face.ttf"]}" as="font" '
                      'type="font/ttf" crossorigin>', head)
        for module in ("main.js", "a.js", "b.js"):
            self.assertIn(f'<link rel="modulepreload" href="{self.files[module]}">', head)
        preloads = re.findall(r'<link rel="(?:module)?preload" href="([^"]+)"', head)
        # The largest on the wire first; the worker's script is the worker's to load.
        self.assertEqual(preloads[0], self.files["data/module.wasm"])
        self.assertEqual(sorted(preloads), sorted(self.files[name] for name in
                                                  ("main.js", "a.js", "b.js", "data/module.wasm", "fonts/face.ttf")))
        self.assertNotIn(self.files["worker.js"], head)

    def test_compressed_copies_hold_the_files(self):
        codings = [(".gz", gzip.decompress)]
        try:
            import brotli
            codings.append((".br", brotli.decompress))
        except ImportError:
            pass  # the builder then makes gzip copies only
        for name in ("index.html", "main.js", "data/module.wasm", "fonts/face.ttf"):
            path = self.site / self.files[name]
            for ending, decompress in codings:
                with self.subTest(file=name, coding=ending):
                    self.assertEqual(decompress(path.with_name(path.name + ending).read_bytes()), path.read_bytes())


class ServingTest(unittest.TestCase):
    """The server's answers on a site; subclassed for the built one."""
    site = None

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tarnwick-site-")
        if cls.site is None:
            cls.site = build(PAGE, cls.folder)
        cls.files = site_files(cls.site)
        cls.server = Served(cls.site)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.folder)

    def test_webassembly_goes_compressed_to_a_browser_that_accepts_it(self):
        wasm = [name for name in self.files.values() if name.endswith(".wasm")]
        self.assertTrue(wasm)
        # What the browser accepts: whether that takes br, whether it takes gzip.
        table = (("gzip, deflate, br", True, True), ("gzip", False, True), ("br;q=1, gzip;q=0.5", True, True),
                 ("*", True, True), (None, False, False), ("identity", False, False), ("gzip;q=0", False, False))
        for name in wasm:
            plain = (self.site / name).read_bytes()
            has_br = (self.site / (name + ".br")).exists()
            for accepts, takes_br, takes_gzip in table:
                coding = "br" if takes_br and has_br else "gzip" if takes_gzip else None
                with self.subTest(file=name, accepts=accepts):
                    response, body = self.server.get(name, accepts)
                    self.assertEqual(response.status, 200)
                    self.assertEqual(response.getheader("Content-Type"), "application/wasm")
                    self.assertEqual(response.getheader("Content-Encoding"), coding)
                    self.assertIn("Accept-Encoding", response.getheader("Vary", ""))
                    self.assertEqual(int(response.getheader("Content-Length")), len(body))
                    if coding is not None:
                        self.assertLess(len(body), len(plain) * 0.7)
                    if coding == "gzip":
                        body = gzip.decompress(body)
                    if coding != "br":
                        self.assertEqual(body, plain)

    def test_cache_headers(self):
        for name in self.files.values():
            with self.subTest(file=name):
                response, _ = self.server.get(name, "gzip")
                self.assertEqual(response.status, 200)
                kept = VERSIONED.match(name.rsplit("/", 1)[-1]) is not None
                self.assertEqual(response.getheader("Cache-Control"),
                                 "public, max-age=31536000, immutable" if kept else "no-cache")
        response, body = self.server.get("", "gzip")
        self.assertEqual((response.status, response.getheader("Cache-Control")), (200, "no-cache"))

    def test_every_file_the_page_names_is_there(self):
        _, page = self.server.get("index.html")
        named = re.findall(rb'(?:src|href)="(?:\./)?([^":]+)"', page)
        self.assertTrue(named)
        for name in named:
            with self.subTest(file=name):
                response, _ = self.server.get(name.decode())
                self.assertEqual(response.status, 200)


class BuiltSiteTest(ServingTest):
    def test_the_site_is_at_most_its_budget(self):
        size = sum((self.site / name).stat().st_size for name in self.files.values())
        self.assertLessEqual(size, SITE_BUDGET)


def main():
    global BUILT_SITE
    if len(sys.argv) > 2:
        print(__doc__, file=sys.stderr)
        return 2
    tests = [BuilderTest, ServingTest]
    if len(sys.argv) == 2:
        BuiltSiteTest.site = pathlib.Path(sys.argv[1]).resolve()
        tests.append(BuiltSiteTest)
    loader = unittest.TestLoader()
    suite = unittest.TestSuite(loader.loadTestsFromTestCase(test) for test in tests)
    return 0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
