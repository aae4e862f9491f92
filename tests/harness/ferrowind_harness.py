"""The GUI test harness: runs the real shell under Xvfb with a private session
bus, a temporary home and a loopback https server whose CA is made during the
test and trusted from outside the program.

Typical use, in a unittest case:

    with Session() as s:
        s.server.route("/", page("<p>hi</p>"))
        shell = s.run_shell()
        s.server.wait_for_request("/")
        window = s.wait_for_windows("Ferrowind", 1)[0]
        s.close_window(window)
        self.assertEqual(shell.wait(), 0)

Only the Python standard library, openssl, Xvfb, dbus-daemon and unshare are
used.  Everything started here is stopped by Session.close().
"""

import ctypes
import fcntl
import json
import os
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
# Generous bounds: a slow CI machine may take a while to start WebKit.
DEFAULT_TIMEOUT = 60.0


def enter_private_network():
    """As root, move this process into a network namespace of its own with
    only the loopback interface, up.  Every test then has 127.0.0.1 and the
    fixed origin port to itself, so GUI tests (and other build folders' test
    runs) can run at the same time, and nothing a test starts can reach
    another machine.  Runs at import, before the harness starts any thread;
    FERROWIND_TEST_SHARED_NETWORK=1 turns it off.  True when it took effect."""
    if os.geteuid() != 0 or os.environ.get("FERROWIND_TEST_SHARED_NETWORK") == "1":
        return False
    clone_newnet = 0x40000000
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(clone_newnet) != 0:
        return False
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sh", b"lo", 0)
        flags = struct.unpack("16sh", fcntl.ioctl(s, siocgifflags, request))[1]
        fcntl.ioctl(s, siocsifflags, struct.pack("16sh", b"lo", flags | iff_up))
    return True


PRIVATE_NETWORK = enter_private_network()


def load_config():
    path = os.environ.get("FERROWIND_HARNESS_CONFIG")
    if not path:
        raise RuntimeError("FERROWIND_HARNESS_CONFIG is not set (CTest sets it)")
    with open(path) as f:
        return json.load(f)


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, interval=0.05, what="condition"):
    """Poll until predicate() gives a true value; returns it."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError("timed out waiting for " + what)
        time.sleep(interval)


# --- the loopback https server -------------------------------------------------

class Response:
    def __init__(self, status=200, body=b"", headers=None, content_type="text/html; charset=utf-8"):
        self.status = status
        self.body = body.encode() if isinstance(body, str) else body
        self.headers = list((headers or {}).items()) if isinstance(headers, dict) else list(headers or [])
        if content_type and not any(k.lower() == "content-type" for k, _ in self.headers):
            self.headers.append(("Content-Type", content_type))


def page(html, headers=None):
    """A route that answers every request with the given HTML."""
    return lambda request: Response(200, html, headers)


class Request:
    def __init__(self, method, path, headers, body):
        self.method = method
        self.path = path
        self.headers = headers  # dict with lower-case names
        self.body = body

    def header(self, name, default=None):
        return self.headers.get(name.lower(), default)

    def __repr__(self):
        return "Request(%s %s)" % (self.method, self.path)


class TestCertificates:
    """A CA and a certificate for 127.0.0.1 (and localhost) signed by it."""

    def __init__(self, folder):
        self.folder = folder
        self.ca_cert = os.path.join(folder, "ca.pem")
        self.ca_key = os.path.join(folder, "ca.key")
        self.cert = os.path.join(folder, "server.pem")
        self.key = os.path.join(folder, "server.key")
        ext = os.path.join(folder, "server.ext")
        with open(ext, "w") as f:
            f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                    "basicConstraints=critical,CA:FALSE\n"
                    "keyUsage=critical,digitalSignature,keyEncipherment\n"
                    "extendedKeyUsage=serverAuth\n")
        run = lambda *args: subprocess.run(["openssl", *args], check=True,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
            "-subj", "/CN=Ferrowind Test CA", "-keyout", self.ca_key, "-out", self.ca_cert,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        csr = os.path.join(folder, "server.csr")
        run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
            "-keyout", self.key, "-out", csr)
        run("x509", "-req", "-in", csr, "-CA", self.ca_cert, "-CAkey", self.ca_key,
            "-CAcreateserial", "-days", "2", "-extfile", ext, "-out", self.cert)

    def trust_bundle(self, path):
        """The system bundle with the test CA appended, written to path."""
        with open(path, "wb") as out:
            if os.path.exists(SYSTEM_BUNDLE):
                with open(SYSTEM_BUNDLE, "rb") as f:
                    out.write(f.read())
            out.write(b"\n")
            with open(self.ca_cert, "rb") as f:
                out.write(f.read())
        return path


class HttpsServer:
    """A threaded https server on 127.0.0.1 with routes and a request log.

    route(path, handler): handler(Request) -> Response; "/beacon/<name>"
    answers 204 and logs the POST body, so that pages can report results.
    """

    def __init__(self, certificates, port):
        self.routes = {}
        self.requests = []
        self.connections = 0
        self.failed_handshakes = []  # the TLS error's reason, one per refused connection
        self._cond = threading.Condition()
        harness = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _serve(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                path = self.path
                request = Request(self.command, path,
                                  {k.lower(): v for k, v in self.headers.items()}, body)
                with harness._cond:
                    harness.requests.append(request)
                    harness._cond.notify_all()
                handler = harness._handler_for(path.split("?", 1)[0])
                try:
                    response = handler(request) if handler else Response(404, "not found")
                except Exception as error:  # a test's handler failed: answer, don't hang
                    response = Response(500, "handler failed: %r" % (error,))
                self.send_response(response.status)
                for name, value in response.headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(response.body)))
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(response.body)

            do_GET = do_POST = do_HEAD = do_PUT = do_OPTIONS = _serve

        class Server(ThreadingHTTPServer):
            daemon_threads = True
            allow_reuse_address = True

            def get_request(self):
                try:
                    sock, address = super().get_request()
                except ssl.SSLError as error:
                    with harness._cond:
                        harness.failed_handshakes.append(error.reason or str(error))
                        harness._cond.notify_all()
                    raise
                with harness._cond:
                    harness.connections += 1
                    harness._cond.notify_all()
                return sock, address

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificates.cert, certificates.key)
        self.httpd = Server(("127.0.0.1", port), Handler)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.origin = "https://127.0.0.1:%d" % self.port
        self.route("/favicon.ico", lambda r: Response(404, ""))
        self.route_prefix("/beacon/", lambda r: Response(204, b"", content_type=None))
        self._thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self._thread.start()

    def route(self, path, handler):
        self.routes[path] = handler

    def route_prefix(self, prefix, handler):
        self.routes[prefix + "*"] = handler

    def _handler_for(self, path):
        if path in self.routes:
            return self.routes[path]
        for key, handler in self.routes.items():
            if key.endswith("*") and path.startswith(key[:-1]):
                return handler
        return None

    def wait_for_request(self, path, timeout=DEFAULT_TIMEOUT, method=None, count=1):
        """The count-th request for path (exact, or a prefix ending in "*")."""
        def matches(r):
            ok = r.path.split("?", 1)[0] == path or (path.endswith("*") and r.path.startswith(path[:-1]))
            return ok and (method is None or r.method == method)
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                found = [r for r in self.requests if matches(r)]
                if len(found) >= count:
                    return found[count - 1]
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("no request for %s (saw %s)" % (path, self.requests))
                self._cond.wait(left)

    def wait_for_beacon(self, name, timeout=DEFAULT_TIMEOUT):
        """The body of the page's POST to /beacon/<name>, as text."""
        return self.wait_for_request("/beacon/" + name, timeout, method="POST").body.decode()

    def requests_for(self, path):
        with self._cond:
            return [r for r in self.requests if r.path.split("?", 1)[0] == path]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def beacon_script(name, expression):
    """JavaScript that posts String(expression) to /beacon/<name>."""
    return ("fetch('/beacon/%s', {method: 'POST', body: String(%s)});" % (name, expression))


# --- processes -----------------------------------------------------------------

class ShellProcess:
    """A started shell: its output is collected into files until it ends."""

    def __init__(self, args, env, cwd, folder, tag):
        self.stdout_path = os.path.join(folder, tag + ".stdout")
        self.stderr_path = os.path.join(folder, tag + ".stderr")
        self._out = open(self.stdout_path, "wb")
        self._err = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen(args, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                     stdout=self._out, stderr=self._err, start_new_session=True)
        self.pid = self.proc.pid

    def wait(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.proc.wait(timeout)
        finally:
            if self.proc.returncode is not None:
                self._out.close()
                self._err.close()

    @property
    def returncode(self):
        return self.proc.poll()

    def alive(self):
        return self.proc.poll() is None

    @staticmethod
    def _read(handle, path):
        if not handle.closed:
            handle.flush()
        with open(path, "rb") as f:
            return f.read().decode(errors="replace")

    @property
    def stdout(self):
        return self._read(self._out, self.stdout_path)

    @property
    def stderr(self):
        return self._read(self._err, self.stderr_path)

    def kill(self):
        """Ends the shell and whatever it started (its own process group)."""
        if self.proc.poll() is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait(10)
        self._out.close()
        self._err.close()


# The session bus of every test: no service folders, so nothing is activated.
BUS_CONFIG = os.path.join(HERE, "..", "..", "cmake", "private-session-bus.conf")


class Session:
    """Everything one GUI test needs; a context manager that stops it all."""

    def __init__(self, display=True, dbus=True, server=True, scale=None, config=None):
        self.config = config or load_config()
        self.tmp = tempfile.mkdtemp(prefix="ferrowind-test-")
        self.home = os.path.join(self.tmp, "home")
        self.runtime_dir = os.path.join(self.tmp, "runtime")
        for folder in (self.home, self.runtime_dir, os.path.join(self.tmp, "logs")):
            os.makedirs(folder, mode=0o700)
        self.display = None
        self.dbus_address = None
        self.server = None
        self.certificates = None
        self.bundle = None
        self.scale = scale
        self._xvfb = None
        self._dbus = None
        self._shells = []
        self._helpers = []
        self._logs = []
        try:
            if display:
                self.start_display()
            if dbus:
                self.start_dbus()
            if server:
                self.start_server()
        except BaseException:
            self.close()
            raise

    # context manager
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    @property
    def data_home(self):
        return os.path.join(self.home, ".local", "share")

    @property
    def data_dir(self):
        return os.path.join(self.data_home, "com.ferrowind.desktop")

    def _log(self, name):
        log = open(os.path.join(self.tmp, "logs", name), "wb")
        self._logs.append(log)
        return log

    def start_display(self):
        # Xvfb takes the first display number whose lock it can make; an X
        # server starting at the same moment elsewhere (another test's, or a
        # compositor's Xwayland) can take the sockets of that number first,
        # and Xvfb then ends at once.  Another attempt picks another number.
        attempts = 3
        for attempt in range(1, attempts + 1):
            log_name = "xvfb.log" if attempt == 1 else "xvfb-%d.log" % attempt
            read_end, write_end = os.pipe()
            self._xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1200x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=self._log(log_name),
                start_new_session=True)
            os.close(write_end)
            number = b""
            with os.fdopen(read_end, "rb") as f:
                while not number.endswith(b"\n"):
                    chunk = f.read(1)
                    if not chunk:
                        break
                    number += chunk
            if number.endswith(b"\n"):
                self.display = ":" + number.decode().strip()
                return
            self._xvfb.wait()
        with open(os.path.join(self.tmp, "logs", log_name), "rb") as f:
            tail = f.read()[-2000:].decode(errors="replace")
        raise RuntimeError("Xvfb did not start (%d attempts); its last output:\n%s" % (attempts, tail))

    def start_dbus(self):
        socket_dir = os.path.join(self.tmp, "bus")
        os.makedirs(socket_dir)
        self._dbus = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + BUS_CONFIG, "--address=unix:dir=" + socket_dir,
             "--nofork", "--print-address=1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=self._log("dbus.log"), start_new_session=True)
        address = self._dbus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.dbus_address = address

    def start_server(self, port=None):
        certs = os.path.join(self.tmp, "certs")
        os.makedirs(certs)
        self.certificates = TestCertificates(certs)
        self.bundle = self.certificates.trust_bundle(os.path.join(certs, "bundle.crt"))
        self.server = HttpsServer(self.certificates, self.config["test_port"] if port is None else port)

    # the environment a shell starts with: nothing from the calling session
    def shell_env(self, extra=None, display=True):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "LANG": "C.UTF-8",
        }
        if display and self.display:
            env["DISPLAY"] = self.display
        if self.dbus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.dbus_address
        if self.bundle:
            env["SSL_CERT_FILE"] = self.bundle
        if self.scale is not None:
            env["GDK_SCALE"] = str(self.scale)
        for name in ("LIBGL_ALWAYS_SOFTWARE", "WEBKIT_DISABLE_DMABUF_RENDERER",
                     "WEBKIT_DISABLE_COMPOSITING_MODE"):
            if name in os.environ:
                env[name] = os.environ[name]
        for key, value in (extra or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def trusted_command(self, argv):
        """argv run with the test CA in the system bundle of a private mount
        namespace; the program itself is unchanged."""
        if not self.bundle:
            return argv
        # Found on the harness's own PATH: a test may give the shell a PATH
        # of stand-ins only.
        unshare, sh, mount_program = (shutil.which(p) or p for p in ("unshare", "sh", "mount"))
        mount = '"$0" --bind "$1" %s && shift && exec "$@"' % SYSTEM_BUNDLE
        if os.geteuid() == 0:
            return [unshare, "-m", sh, "-c", mount, mount_program, self.bundle] + argv
        # Unprivileged: a user namespace for the mount, then back to our ids.
        back = [unshare, "--map-user=%d" % os.getuid(), "--map-group=%d" % os.getgid(), "--"]
        return [unshare, "-r", "-m", sh, "-c", mount, mount_program, self.bundle] + back + argv

    def shell_path(self, name="ferrowind-test-loopback"):
        return self.config["shells"][name]["path"]

    def run_shell(self, name="ferrowind-test-loopback", args=(), env=None, display=True,
                  trusted=True, cwd=None, program=None):
        """Starts a shell variant (or program) and returns its ShellProcess."""
        argv = [program or self.shell_path(name), *args]
        if trusted:
            argv = self.trusted_command(argv)
        tag = "shell%d" % len(self._shells)
        shell = ShellProcess(argv, self.shell_env(env, display), cwd or self.home,
                             os.path.join(self.tmp, "logs"), tag)
        self._shells.append(shell)
        return shell

    def start_helper(self, argv, env=None):
        """Another program the test needs (e.g. a web driver), stopped at close."""
        proc = subprocess.Popen(argv, env=self.shell_env(env), stdin=subprocess.DEVNULL,
                                stdout=self._log("helper%d.out" % len(self._helpers)),
                                stderr=subprocess.STDOUT, start_new_session=True)
        self._helpers.append(proc)
        return proc

    # windows
    def x11(self, *args):
        result = subprocess.run([self.config["x11_tool"], *args], env=self.shell_env(),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if result.returncode != 0:
            raise RuntimeError("x11-window-tool %s: %s" % (" ".join(args), result.stderr.decode()))
        return result.stdout.decode()

    def windows(self, name="Ferrowind", mapped=True):
        return self.x11("find" if mapped else "find-any", name).split()

    def mapped_top_levels(self):
        """(id, name) of every mapped top-level window on the display."""
        return [tuple((line.split(" ", 1) + [""])[:2]) for line in self.x11("list").splitlines()]

    def wait_for_windows(self, name="Ferrowind", count=1, timeout=DEFAULT_TIMEOUT):
        return wait_until(lambda: (lambda w: w if len(w) >= count else None)(self.windows(name)),
                          timeout, what="%d window(s) named %s" % (count, name))

    def window_info(self, window):
        return json.loads(self.x11("info", window))

    def pixel(self, window, x, y):
        return self.x11("pixel", window, str(x), str(y)).strip()

    def close_window(self, window):
        self.x11("close", window)

    def resize_window(self, window, width, height):
        """Resizes in device pixels (there is no window manager to ask)."""
        self.x11("resize", window, str(width), str(height))

    def close(self):
        for shell in self._shells:
            shell.kill()
        for proc in self._helpers:
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.wait(10)
        if self.server:
            self.server.close()
            self.server = None
        for proc in (self._dbus, self._xvfb):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(10)
        if self._dbus and self._dbus.stdout:
            self._dbus.stdout.close()
        self._dbus = self._xvfb = None
        for log in self._logs:
            log.close()
        self._logs = []
        if os.environ.get("FERROWIND_KEEP_TEST_FILES"):
            print("test files kept in", self.tmp, file=sys.stderr)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    """Entry point of a test script: unittest with verbose output."""
    unittest.main(verbosity=2)
