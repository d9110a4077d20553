#!/usr/bin/env python3
# A loopback HTTPS server for the updater tests. It serves the files of one
# folder, logs every request ("path<TAB>user agent") before answering, and
# answers a few made-up paths:
#   /status/N/...        the status N
#   /hops/N/rest         N redirects, then the file /rest
#   /redirect-http/rest  a redirect to the same server over plain http
#   /chunked/N           a chunked body of N bytes
# A file F with a sibling F.cut is sent cut off after half its bytes, once
# (the .cut file is removed). A folder's address ("/a/") is answered with its
# file "_index". It prints its port once it listens.
import http.server
import os
import ssl
import sys

root, cert, key, log = sys.argv[1:5]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with open(log, "a") as f:
            f.write(self.path + "\t" + self.headers.get("User-Agent", "") + "\n")
        path = self.path.split("?")[0]
        parts = path.split("/")
        try:
            if path.startswith("/status/"):
                self.answer(int(parts[2]), b"refused")
            elif path.startswith("/hops/"):
                left = int(parts[2])
                rest = "/".join(parts[3:])
                target = "/" + rest if left == 0 else "/hops/%d/%s" % (left - 1, rest)
                if left == 0:
                    self.serve_file(target)
                else:
                    self.answer(302, b"", [("Location", target)])
            elif path.startswith("/redirect-http/"):
                host = self.headers.get("Host")
                self.answer(302, b"", [("Location", "http://%s/%s" % (host, "/".join(parts[2:])))])
            elif path.startswith("/chunked/"):
                self.send_chunked(int(parts[2]))
            else:
                self.serve_file(path)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def serve_file(self, path):
        file = os.path.join(root, path.lstrip("/"))
        if path.endswith("/"):
            file = os.path.join(file, "_index")
        if not os.path.isfile(file):
            self.answer(404, b"not found")
            return
        with open(file, "rb") as f:
            body = f.read()
        if os.path.exists(file + ".cut"):
            os.remove(file + ".cut")
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.answer(200, body)

    def send_chunked(self, size):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        block = b"x" * 65536
        while size > 0:
            run = block[: min(size, len(block))]
            self.wfile.write(b"%x\r\n" % len(run) + run + b"\r\n")
            size -= len(run)
        self.wfile.write(b"0\r\n\r\n")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
