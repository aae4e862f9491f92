"""An https server on 127.0.0.1 beside the test origin: it records how every
TLS handshake ended, the paths asked for, and when a client closed its
connection; it answers from fixed routes over keep-alive connections and can
hold a body part-way until the client goes away.  Loopback only and bounded:
every wait ends after DEFAULT_TIMEOUT, and close() stops it."""

import socket
import ssl
import threading

import ferrowind_harness as h


class Reply:
    def __init__(self, status=200, body=b"", headers=None, hold_after=None):
        """hold_after: send the head and that many body bytes, then wait for
        the client to close the connection."""
        self.status = status
        self.body = body
        self.headers = dict(headers or {})
        self.hold_after = hold_after


def redirect_chain(hops, final):
    """Routes "/hop/1" .. "/hop/<hops>": each redirects to the next, the last
    answers with final.  A request for the origin's endpoint redirected to
    "/hop/1" thus takes <hops> redirects to reach final."""
    routes = {"/hop/%d" % n: Reply(302, headers={"Location": "/hop/%d" % (n + 1)}) for n in range(1, hops)}
    routes["/hop/%d" % hops] = final
    return routes


class SideServer:
    def __init__(self, certificates, routes):
        """certificates: a harness TestCertificates (its own CA, or the
        session's).  routes: path -> Reply; other paths get 404."""
        self.routes = routes
        self.handshakes = []  # "ok", or the TLS error's reason
        self.paths = []
        self.held = threading.Event()
        self.client_gone = threading.Event()
        self._cond = threading.Condition()
        self._context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._context.load_cert_chain(certificates.cert, certificates.key)
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(8)
        self._listener.settimeout(0.2)
        self.port = self._listener.getsockname()[1]
        self.origin = "https://127.0.0.1:%d" % self.port
        self._closing = threading.Event()
        self._threads = [threading.Thread(target=self._accept_loop, daemon=True)]
        self._threads[0].start()

    def _record(self, what, value):
        with self._cond:
            what.append(value)
            self._cond.notify_all()

    def _accept_loop(self):
        while not self._closing.is_set():
            try:
                connection, _ = self._listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            worker = threading.Thread(target=self._serve, args=(connection,), daemon=True)
            self._threads.append(worker)
            worker.start()

    def _serve(self, connection):
        connection.settimeout(h.DEFAULT_TIMEOUT)
        try:
            tls = self._context.wrap_socket(connection, server_side=True)
        except ssl.SSLError as error:
            self._record(self.handshakes, error.reason or str(error))
            connection.close()
            return
        except OSError as error:
            self._record(self.handshakes, "os error: %s" % error)
            connection.close()
            return
        self._record(self.handshakes, "ok")
        with tls:
            try:
                while self._answer_one(tls):
                    pass
                self.client_gone.set()
            except TimeoutError:
                return  # bounded: the client neither went on nor went away
            except (OSError, ssl.SSLError):
                self.client_gone.set()

    def _answer_one(self, tls):
        """One request on a kept-alive connection; False once the client has
        closed it."""
        head = b""
        while b"\r\n\r\n" not in head:
            if len(head) > 65536:
                return False
            chunk = tls.recv(4096)
            if not chunk:
                return False
            head += chunk
        request_line = head.split(b"\r\n", 1)[0].decode(errors="replace").split(" ")
        path = request_line[1] if len(request_line) > 1 else ""
        self._record(self.paths, path)
        reply = self.routes.get(path, Reply(404, b"not found"))
        lines = ["HTTP/1.1 %d Status" % reply.status, "Content-Length: %d" % len(reply.body)]
        lines += ["%s: %s" % item for item in reply.headers.items()]
        tls.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        if reply.hold_after is None:
            tls.sendall(reply.body)
            return True
        tls.sendall(reply.body[:reply.hold_after])
        self.held.set()
        # Nothing more is sent; the client ends the exchange.
        while tls.recv(4096):
            pass
        return False

    def close(self):
        self._closing.set()
        self._listener.close()
        for thread in self._threads:
            thread.join(h.DEFAULT_TIMEOUT)
