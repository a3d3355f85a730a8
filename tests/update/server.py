#!/usr/bin/env python3
"""A loopback web server for the updater's tests.

Usage: server.py DIRECTORY PORTFILE [SECONDS]

Serves the files of DIRECTORY on 127.0.0.1 at a port the system picks, and
answers 404 for any other path.  A file NAME.redirect makes the path NAME a
redirect (302) to the address the file holds.  The port is written to PORTFILE once the
server listens.  The server stops by itself after SECONDS (default 30), so a
test that dies cannot leave it running.
"""

import functools
import http.server
import os
import sys
import threading


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def do_GET(self):
        redirect = self.translate_path(self.path) + ".redirect"
        if os.path.isfile(redirect):
            with open(redirect) as f:
                target = f.read().strip()
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()


def main():
    directory, portfile = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    temp = portfile + ".tmp"
    with open(temp, "w") as out:
        out.write("%d\n" % server.server_address[1])
    os.rename(temp, portfile)          # the reader never sees half a number
    threading.Timer(seconds, server.shutdown).start()
    server.serve_forever()
    server.server_close()


if __name__ == "__main__":
    main()
