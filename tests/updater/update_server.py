#!/usr/bin/env python3
"""Loopback test server for the updater: answers from a routes file and logs
every request.  Serves on 127.0.0.1 only and stops by itself."""
import argparse
import http.server
import json
import socket
import ssl
import sys
import threading
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--routes", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--lifetime", type=float, default=300.0)
    args = ap.parse_args()
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def do_GET(self):
            with open(args.routes) as f:
                routes = json.load(f)
            with lock, open(args.log, "a") as log:
                log.write(json.dumps({"path": self.path, "version": self.request_version,
                                      "headers": {k.lower(): v for k, v in self.headers.items()}}) + "\n")
            route = routes.get(self.path) or routes.get("*") or {"status": 404}
            if route.get("delay"):
                time.sleep(route["delay"])
            body = b""
            if "body_file" in route:
                with open(route["body_file"], "rb") as f:
                    body = f.read()
            elif "body" in route:
                body = route["body"].encode()
            self.send_response(route.get("status", 200))
            for k, v in route.get("headers", {}).items():
                self.send_header(k, v)
            if route.get("status", 200) != 204:
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                if "cut" in route:
                    # The head promises the whole body; the connection ends
                    # after its first "cut" bytes.
                    self.wfile.write(body[:route["cut"]])
                    self.wfile.flush()
                    self.close_connection = True
                    self.connection.shutdown(socket.SHUT_RDWR)
                elif route.get("slow"):
                    for i in range(0, len(body), 1024):
                        self.wfile.write(body[i:i + 1024])
                        self.wfile.flush()
                        time.sleep(route["slow"])
                elif route.get("status", 200) != 204:
                    self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Timer(args.lifetime, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
