#!/usr/bin/python3
"""Serves a built site on 127.0.0.1 and prints its address: web_site.py SITE [--port N].
Port 0 takes a free port. Only the site's own files are served, each with its type:
a file's precompressed copy (NAME.br, NAME.gz, made by web_site_build.py) goes to a
browser that accepts its encoding; a versioned file (a digest in its name) may be kept
for good, anything else is checked each time."""
import argparse
import email.utils
import functools
import http.server
import os
import re
import socketserver
import sys

# The encodings a site may hold copies in, the smallest first.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
VERSIONED = re.compile(r"\.[0-9a-f]{16}\.[^./]+$")
KEEP_FOR_GOOD = "public, max-age=31536000, immutable"
CHECK_EACH_TIME = "no-cache"


def accepted(header):
    """The codings an Accept-Encoding header accepts (q above 0)."""
    codings = {}
    for part in (header or "").split(","):
        name, _, parameters = part.strip().partition(";")
        quality = 1.0
        match = re.search(r"q\s*=\s*([0-9.]+)", parameters)
        if match:
            try:
                quality = float(match.group(1))
            except ValueError:
                quality = 0.0
        if name:
            codings[name.strip().lower()] = quality
    star = codings.get("*", 0.0)
    return {coding for coding, _ in ENCODINGS if codings.get(coding, star) > 0}


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".mjs": "text/javascript",
        ".css": "text/css",
        ".ttf": "font/ttf",
        ".tws": "text/plain",
    }

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?", 1)[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()
        copies = [(coding, path + ending) for coding, ending in ENCODINGS if os.path.isfile(path + ending)]
        wanted = accepted(self.headers.get("Accept-Encoding"))
        chosen = next(((coding, copy) for coding, copy in copies if coding in wanted), None)
        try:
            file = open(chosen[1] if chosen else path, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        size = os.fstat(file.fileno()).st_size
        modified = int(os.stat(path).st_mtime)
        since = self.headers.get("If-Modified-Since")
        unchanged = since is not None and self.parse_date(since) is not None and modified <= self.parse_date(since)
        self.send_response(304 if unchanged else 200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(size))
        if chosen:
            self.send_header("Content-Encoding", chosen[0])
        if copies:
            self.send_header("Vary", "Accept-Encoding")
        versioned = VERSIONED.search(os.path.basename(path))
        self.send_header("Cache-Control", KEEP_FOR_GOOD if versioned else CHECK_EACH_TIME)
        self.send_header("Last-Modified", self.date_time_string(modified))
        self.end_headers()
        if unchanged:
            file.close()
            return None
        return file

    @staticmethod
    def parse_date(text):
        try:
            return email.utils.parsedate_to_datetime(text).timestamp()
        except (TypeError, ValueError, IndexError, OverflowError):
            return None

    def log_message(self, format, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def server_bind(self):
        # Without HTTPServer's look-up of the host's full name, which can take seconds.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("site")
    parser.add_argument("--port", type=int, default=8017)
    options = parser.parse_args()
    handler = functools.partial(Handler, directory=options.site)
    try:
        server = Server(("127.0.0.1", options.port), handler)
    except OSError as error:
        print(f"tools/web: cannot serve on 127.0.0.1:{options.port}: {error.strerror}", file=sys.stderr)
        return 1
    print(f"tools/web: serving the page at http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
