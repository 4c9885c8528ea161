#!/usr/bin/env python3
"""A small HTTP server that misbehaves on purpose, for the client's tests.

Usage: fault_server.py --addr 127.0.0.23 --port 80 [--record DIR] [--lifetime 120]

Every request it reads (head and body) is stored byte for byte as DIR/NNNN.req (when
--record is given), and the count of bytes it sent so far as DIR/sent.txt. The answer is chosen by the first segment of the path
(an absolute "http://host/..." request line, as a proxy gets it, counts by its
path); N is the number after it, e.g. "/ok/100":

  /ok/N            200, Content-Length N, N body bytes (byte i = i % 251)
  /noreason/N      like ok, status line "HTTP/1.1 200" without a reason
  /lower/N         like ok, header written "content-length:N"
  /interim/N       "100 Continue" head, then the ok answer, in one packet
  /dribble/N       like ok, sent in 7-byte pieces
  /stall/N         Content-Length N, N/2 bytes, then silence
  /stallhead       reads the request, never answers
  /reset/N         Content-Length N, N/2 bytes, then a connection reset
  /resetnow        reads the request, then resets the connection without a word
  /short/N         Content-Length N, N/2 bytes, then a normal close
  /long/N          Content-Length N, N+100 bytes, close
  /nolength/N      no Content-Length, N bytes, close
  /nolengthopen/N  no Content-Length, N bytes, then silence
  /status/CODE     that status with a small error page and its length
  /endless         a header line that never ends
  /manyheaders     header lines without end
  /negative        Content-Length: -5
  /badlength       Content-Length: 12abc
  /hugelength      Content-Length: 99999999999999999999
  /len64/N         Content-Length 2^32 + N, N bytes, close
  /badstatus       status line "HTTP/1.1 2x0 OK"
  /chunked/N       "Transfer-Encoding: chunked", N body bytes in chunks, close
  /clte/N          like chunked, with a Content-Length that counts the chunk framing too
  /bigbody/N       Content-Length N, then body bytes without end
  /twolengths/N    two Content-Length lines, N and N + 10, then N + 10 bytes
  /endlessbody     no Content-Length, body bytes without end
  /cut/N           like ok, each connection closed after N/4 body bytes; "Range: bytes=A-"
                   gets 206 and the rest from A (also cut)
  /cutreset/N      the same, each connection reset instead
  /cutsilent/N     the same, each connection silent instead
  /cutonce200/N    the first request of the path like cut (N/2 bytes); later ones the
                   whole body with 200, whatever Range asks
  /badrange/N      the first request of the path like cutonce200; later ones with a Range
                   get a 206 whose Content-Range starts a byte later than asked

With --root DIR, archives below DIR (PATH is the rest of the path after the mode):

  /wrongonce/PATH    the first request for each PATH gets a valid zip with the same
                     entry names but other contents; later ones get the real file
  /wrongalways/PATH  always that zip with other contents
  /badzip/PATH       always the first half of the real file (not a readable zip)
  /plain/PATH        the real file
  /cutfirst/PATH     the first archive the server is asked for gets half the real file,
                     then, a second later, a close; every later request the real file
  /redirect/PATH     302 Found, to /plain/PATH on the same host
  /headclose/PATH    the real file's head (its length too), then a close
                     (these two serve a directory.txt.zip as it is: the mirror
                     fails only the files' archives)
  /chunks/PATH       the real file with "Transfer-Encoding: chunked", in chunks of 1000 bytes
  /closed/PATH       the real file as an HTTP/1.0 answer without a length, ended by the close
  /parked/PATH       a parked domain: 200 and a web page ("This domain is parked") for every
                     archive; a directory.txt.zip as it is
  /pagefor/NAME/PATH PATH as /plain/ (or a file below --files), but 200 and a short web page
                     when its last name is NAME: a mirror that sends a page for that file

Any answer above, shaped (MODS comma-separated; R may be a fraction, 0.2 is a byte every 5 s):

  /shape/MODS/REST   the answer REST gets, with MODS: head-rate=R (its head sent at R bytes
                     a second), body-rate=R (its body so), link-rate=R (the bodies of every
                     connection so shaped together at R bytes a second: a slow link), cut=N,
                     reset=N or silent=N (each connection closed, reset or held silent after N
                     body bytes), freeze=N (the first request of a path closed after N body
                     bytes, every later one held without a word), no-ranges (a Range is not
                     heeded: 200 and the whole body), files-only (a directory.txt.zip comes as
                     it is: the mirror fails only the files)
  /moved/PATH        302 Moved Temporarily to /plain/PATH, the directory file's too

As a mirror behind nothing, or as the proxy a program is told to use:

  --files DIR     a path of no mode above is a file below DIR (404 when there is none);
                  the Host of an absolute request line is not looked at
  --rate N        files are sent at N bytes a second, each connection on its own
  --cut N         each connection that sends a file stops after N of its body bytes:
                  --cut-how close (the default), reset or silent; a file is sent from
                  byte A with 206 to "Range: bytes=A-" (always, with or without --cut)
  /unavailable/NAME/PATH   PATH as above, but 503 Service Unavailable with a proxy's
                  page and "Via" when its last name is NAME: a mirror's 503 a proxy
                  passes on, for that one file
  --shape NAME:MODS  every request whose path ends in NAME is shaped by MODS, as above
  --switch FILE   read at every request and every piece sent: "refuse" resets each
                  new connection at once and cuts those under way, "503" answers 503
                  Service Unavailable and cuts those under way, "portal" answers every
                  request with 200 and an HTML sign-in page (as a hotel's network does)
                  and cuts those under way, "silent" holds new connections without a
                  word and stops those under way (a router that restarts); anything
                  else, or no file, serves as usual

The server exits by itself after --lifetime seconds; silent connections are
held until the client leaves or the lifetime ends.
"""
import argparse
import io
import os
import re
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse
import zipfile

args = None
seq_lock = threading.Lock()
seq = [0]
deadline = [0.0]
served = set()
served_lock = threading.Lock()


def body(n):
    pattern = bytes(i % 251 for i in range(251))
    return (pattern * (n // 251 + 1))[:n]


def record(head):
    if not args.record:
        return
    with seq_lock:
        seq[0] += 1
        n = seq[0]
    path = os.path.join(args.record, "%04d.req" % n)
    with open(path + ".tmp", "wb") as f:
        f.write(head)
    os.rename(path + ".tmp", path)


def hold(sock):
    """Keep a connection open and silent until the client closes it."""
    sock.settimeout(0.5)
    while time.time() < deadline[0]:
        try:
            if not sock.recv(65536):
                return
        except socket.timeout:
            continue
        except OSError:
            return


def wrong_zip(real):
    """A zip with the entries of `real` but other contents, its CRCs right."""
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(real)) as src, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            if info.is_dir():
                dst.writestr(info, b"")
            else:
                dst.writestr(info.filename, src.read(info) + b" - not the release's copy\n")
    return out.getvalue()


def switched():
    if not args.switch:
        return ""
    try:
        with open(args.switch) as f:
            return f.read().strip()
    except OSError:
        return ""


def reset(sock):
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    sock.close()


PORTAL = (b"<!DOCTYPE html>\n<html><head><title>Sign in</title></head>\n"
          b"<body><h1>Welcome to the Airport Lounge network</h1><p>Please sign in to use the internet.</p></body></html>\n")


shaping = threading.local()
link_lock = threading.Lock()
link_next = [0.0]  # when the shared link may send its next bytes
frozen = set()  # paths asked of a freeze=N shape once

PARKED = (b"<!DOCTYPE html>\n<html><head><title>This domain is parked</title></head>\n<body>\n"
          + b"<p>This domain is parked. It may be for sale.</p>\n" * 30 + b"</body></html>\n")


def asked_from(head):
    """The first byte a "Range: bytes=A-" asks for, or None (always, under no-ranges)."""
    if "no-ranges" in getattr(shaping, "mods", {}):
        return None
    m = re.search(rb"\r\nrange: *bytes=(\d+)-\r\n", head, re.I)
    return int(m.group(1)) if m else None


def cut_off(sock, how):
    if how == "reset":
        reset(sock)
    elif how == "silent":
        hold(sock)
    else:
        sock.close()


def send_file(sock, data, head_in=b""):
    """The answer at --rate (the rest from a range asked for, with 206), cut after
    --cut body bytes, or when the switch says the network went away."""
    start = asked_from(head_in)
    if start is not None and 0 < start < len(data):
        head = b"HTTP/1.1 206 Partial Content\r\nContent-Length: %d\r\nContent-Range: bytes %d-%d/%d\r\n\r\n" % (
            len(data) - start, start, len(data) - 1, len(data))
        data = data[start:]
    else:
        head = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(data)
    sock.sendall(head)
    if args.cut and len(data) > args.cut:
        data = data[:args.cut]
        after = lambda: cut_off(sock, args.cut_how)
    else:
        after = None
    piece = max(1024, (args.rate or 0) // 10) if args.rate else 65536
    for i in range(0, len(data), piece):
        state = switched()
        if state in ("refuse", "503", "portal"):
            reset(sock)
            return
        if state == "silent":
            hold(sock)
            return
        sock.sendall(data[i:i + piece])
        if args.rate:
            time.sleep(len(data[i:i + piece]) / args.rate)
    if after:
        after()


def serve_file(sock, rest, head_in=b""):
    root = os.path.realpath(args.files)
    path = os.path.realpath(os.path.join(root, rest.lstrip("/")))
    if not path.startswith(root + os.sep) or not os.path.isfile(path):
        answer(sock, "404 Not Found", ["Content-Length: 0"], b"")
        return
    with open(path, "rb") as f:
        send_file(sock, f.read(), head_in)


def archive(sock, kind, rest):
    path = os.path.realpath(os.path.join(args.root or "/nonexistent", rest.lstrip("/")))
    if not args.root or not path.startswith(os.path.realpath(args.root) + os.sep) or not os.path.isfile(path):
        answer(sock, "404 Not Found", ["Content-Length: 0"], b"")
        return
    with open(path, "rb") as f:
        real = f.read()
    data = real
    if kind == "badzip":
        data = real[:len(real) // 2]
    elif kind == "plain":
        data = real
    elif kind == "cutfirst":
        with served_lock:
            first = not served
            served.add(rest)
        if first:
            answer(sock, "200 OK", ["Content-Length: %d" % len(real)], real[:len(real) // 2])
            time.sleep(1)
            return
        data = real
    elif kind == "wrongalways":
        data = wrong_zip(real)
    elif kind in ("redirect", "headclose") and rest.endswith("/directory.txt.zip"):
        data = real
    elif kind == "moved":
        answer(sock, "302 Moved Temporarily", ["Location: /plain/" + urllib.parse.quote(rest.lstrip("/")),
                                               "Content-Length: 0"], b"")
        return
    elif kind == "redirect":
        answer(sock, "302 Found", ["Location: /plain/" + urllib.parse.quote(rest.lstrip("/")), "Content-Length: 0"], b"")
        return
    elif kind == "headclose":
        answer(sock, "200 OK", ["Content-Length: %d" % len(real)], b"")
        return
    elif kind == "parked":
        if not rest.endswith("/directory.txt.zip"):
            answer(sock, "200 OK", ["Content-Type: text/html", "Content-Length: %d" % len(PARKED)], PARKED)
            return
        data = real
    elif kind == "chunks":
        answer(sock, "200 OK", ["Transfer-Encoding: chunked"], chunked(real))
        return
    elif kind == "closed":
        sock.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\n\r\n" + real)
        return
    else:
        with served_lock:
            first = rest not in served
            served.add(rest)
        if first:
            data = wrong_zip(real)
    answer(sock, "200 OK", ["Content-Length: %d" % len(data)], data)


def chunked(data, piece=1000):
    out = b""
    for i in range(0, len(data), piece):
        part = data[i:i + piece]
        out += b"%x\r\n" % len(part) + part + b"\r\n"
    return out + b"0\r\n\r\n"


def pour(sock, head):
    """Send the head, then body bytes until the client leaves or the lifetime ends."""
    sock.sendall(head)
    block = body(65536)
    while time.time() < deadline[0]:
        sock.sendall(block)


def answer(sock, status, headers, data):
    head = "HTTP/1.1 %s\r\n" % status
    for h in headers:
        head += h + "\r\n"
    sock.sendall(head.encode() + b"\r\n" + data)


sent_bytes = [0]


class Counted:
    """A connection that counts the bytes sent on it, into --record's sent.txt."""

    def __init__(self, sock):
        self.sock = sock

    def sendall(self, data):
        with seq_lock:
            sent_bytes[0] += len(data)
            total = sent_bytes[0]
        self.sock.sendall(data)
        if args.record:
            with open(os.path.join(args.record, "sent.txt"), "w") as f:
                f.write("%d\n" % total)

    def __getattr__(self, name):
        return getattr(self.sock, name)


def parse_mods(text):
    mods = {}
    for m in text.split(","):
        name, _, value = m.partition("=")
        mods[name] = float(value) if value else True
    return mods


class Shaped:
    """A connection that sends an answer as MODS shape it: its head and its body
    at their rates, the body stopped after N bytes by a close, a reset or silence."""

    def __init__(self, sock, mods):
        self.sock = sock
        self.mods = mods
        self.in_head = True
        self.tail = b""  # the last bytes of the head so far, to find its end
        self.body_sent = 0

    def paced(self, data, rate):
        link = self.mods.get("link-rate") if not self.in_head else None
        if link:
            # every connection so shaped takes its turn on the one link
            for i in range(0, len(data), 100):
                piece = data[i:i + 100]
                with link_lock:
                    at = max(time.time(), link_next[0])
                    link_next[0] = at + len(piece) / link
                if at > deadline[0]:
                    raise OSError("the lifetime ended")
                time.sleep(max(0.0, at - time.time()))
                self.sock.sendall(piece)
            return
        if not rate:
            self.sock.sendall(data)
            return
        piece = max(1, int(rate / 10))
        for i in range(0, len(data), piece):
            if time.time() > deadline[0]:
                raise OSError("the lifetime ended")
            self.sock.sendall(data[i:i + piece])
            time.sleep(len(data[i:i + piece]) / rate)

    def sendall(self, data):
        if self.in_head:
            seen = self.tail + data
            end = seen.find(b"\r\n\r\n")
            if end < 0:
                self.tail = seen[-3:]
                self.paced(data, self.mods.get("head-rate"))
                return
            split = end + 4 - len(self.tail)
            self.in_head = False
            self.paced(data[:split], self.mods.get("head-rate"))
            data = data[split:]
        for how in ("cut", "reset", "silent"):
            if how in self.mods and self.body_sent + len(data) >= int(self.mods[how]):
                self.paced(data[:max(0, int(self.mods[how]) - self.body_sent)], self.mods.get("body-rate"))
                time.sleep(0.05)
                cut_off(self.sock, {"cut": "close"}.get(how, how))
                raise OSError("cut as shaped")
        self.body_sent += len(data)
        self.paced(data, self.mods.get("body-rate"))

    def __getattr__(self, name):
        return getattr(self.sock, name)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = Counted(self.request)
        shaping.mods = {}
        head = b""
        while b"\r\n\r\n" not in head and len(head) < 65536:
            try:
                chunk = sock.recv(4096)
            except OSError:
                return
            if not chunk:
                break
            head += chunk
        if not head:
            return  # a readiness probe
        m = re.search(rb"\r\ncontent-length: *(\d+)", head, re.I)
        if m and b"\r\n\r\n" in head:
            want = head.index(b"\r\n\r\n") + 4 + int(m.group(1))
            while len(head) < want:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                head += chunk
        record(head)
        line = head.split(b"\r\n", 1)[0].decode("latin-1")
        parts = line.split(" ")
        target = parts[1] if len(parts) > 1 else "/"
        target = re.sub(r"^http://[^/]*", "", target)
        segs = target.split("/")
        if len(segs) > 3 and segs[1] == "shape":
            shaping.mods = parse_mods(urllib.parse.unquote(segs[2]))
            segs = [""] + segs[3:]
            target = "/".join(segs)
        for rule in args.shape:
            name, _, mods = rule.partition(":")
            if urllib.parse.unquote(target.split("?")[0]).endswith(name):
                shaping.mods = parse_mods(mods)
        if "files-only" in shaping.mods and target.split("?")[0].endswith("/directory.txt.zip"):
            shaping.mods = {}
        if "freeze" in shaping.mods:
            with served_lock:
                again = target in frozen
                frozen.add(target)
            if again:
                hold(sock)
                return
            shaping.mods["cut"] = shaping.mods["freeze"]
        if shaping.mods:
            sock = Shaped(sock, shaping.mods)
        kind = segs[1] if len(segs) > 1 else ""
        m = re.match(r"\d+", segs[2]) if len(segs) > 2 else None
        n = int(m.group(0)) if m else 0
        try:
            state = switched()
            if state == "refuse":
                reset(sock)
                return
            if state == "503":
                answer(sock, "503 Service Unavailable", ["Content-Length: 0"], b"")
                return
            if state == "portal":
                answer(sock, "200 OK", ["Content-Type: text/html", "Content-Length: %d" % len(PORTAL)], PORTAL)
                return
            if state == "silent":
                hold(sock)
                return
            if kind == "pagefor" and len(segs) > 3:
                rest = urllib.parse.unquote("/".join(segs[3:]).split("?")[0])
                if rest.rsplit("/", 1)[-1] == urllib.parse.unquote(segs[2]):
                    page = b"<html><body><h1>Not here</h1>This file has moved.</body></html>\n"
                    answer(sock, "200 OK", ["Content-Type: text/html", "Content-Length: %d" % len(page)], page)
                elif args.files:
                    serve_file(sock, rest, head)
                else:
                    archive(sock, "plain", rest)
                return
            if kind == "unavailable" and len(segs) > 3:
                rest = urllib.parse.unquote("/".join(segs[3:]).split("?")[0])
                if rest.rsplit("/", 1)[-1] == urllib.parse.unquote(segs[2]):
                    page = b"<html><body><h1>Service Unavailable</h1>The server is busy.</body></html>\n"
                    answer(sock, "503 Service Unavailable", ["Via: 1.1 proxy", "Content-Type: text/html",
                                                             "Content-Length: %d" % len(page)], page)
                elif args.files:
                    serve_file(sock, rest, head)
                else:
                    archive(sock, "plain", rest)
                return
            if kind in ARCHIVE_KINDS:
                archive(sock, kind, urllib.parse.unquote("/".join(segs[2:]).split("?")[0]))
                return
            if args.files and kind not in KINDS:
                serve_file(sock, urllib.parse.unquote(target.split("?")[0]), head)
                return
            self.respond(sock, kind, n, head, target)
        except OSError:
            pass

    def respond(self, sock, kind, n, head=b"", target=""):
        if kind in ("cut", "cutreset", "cutsilent", "cutonce200", "badrange"):
            with served_lock:
                first = target not in served
                served.add(target)
            start = asked_from(head)
            data = body(n)
            if kind in ("cutonce200", "badrange") and not first:
                if kind == "badrange" and start:
                    answer(sock, "206 Partial Content", ["Content-Length: %d" % (n - start - 1),
                                                         "Content-Range: bytes %d-%d/%d" % (start + 1, n - 1, n)],
                           data[start + 1:])
                else:
                    answer(sock, "200 OK", ["Content-Length: %d" % n], data)
                return
            if start is not None and 0 < start < n:
                head_out = ["Content-Length: %d" % (n - start), "Content-Range: bytes %d-%d/%d" % (start, n - 1, n)]
                status, data = "206 Partial Content", data[start:]
            else:
                head_out, status = ["Content-Length: %d" % n], "200 OK"
            answer(sock, status, head_out, data[:n // 2 if kind in ("cutonce200", "badrange") else max(1, n // 4)])
            time.sleep(0.05)
            cut_off(sock, {"cutreset": "reset", "cutsilent": "silent"}.get(kind, "close"))
        elif kind == "ok":
            answer(sock, "200 OK", ["Content-Length: %d" % n], body(n))
        elif kind == "noreason":
            answer(sock, "200", ["Content-Length: %d" % n], body(n))
        elif kind == "lower":
            answer(sock, "200 OK", ["content-length:%d" % n], body(n))
        elif kind == "interim":
            sock.sendall(b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % n + body(n))
        elif kind == "dribble":
            data = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % n + body(n)
            for i in range(0, len(data), 7):
                sock.sendall(data[i:i + 7])
                time.sleep(0.001)
        elif kind == "stall":
            answer(sock, "200 OK", ["Content-Length: %d" % n], body(n // 2))
            hold(sock)
        elif kind == "stallhead":
            hold(sock)
        elif kind == "reset":
            answer(sock, "200 OK", ["Content-Length: %d" % n], body(n // 2))
            time.sleep(0.05)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sock.close()
        elif kind == "resetnow":
            reset(sock)
        elif kind == "short":
            answer(sock, "200 OK", ["Content-Length: %d" % n], body(n // 2))
        elif kind == "long":
            answer(sock, "200 OK", ["Content-Length: %d" % n], body(n + 100))
        elif kind == "nolength":
            answer(sock, "200 OK", [], body(n))
        elif kind == "nolengthopen":
            answer(sock, "200 OK", [], body(n))
            hold(sock)
        elif kind == "status":
            page = b"<html><body>error %d</body></html>\n" % n
            answer(sock, "%d Some Error" % n, ["Content-Length: %d" % len(page)], page)
        elif kind == "endless":
            sock.sendall(b"HTTP/1.1 200 OK\r\nX-Endless: ")
            while time.time() < deadline[0]:
                sock.sendall(b"a" * 4096)
        elif kind == "manyheaders":
            sock.sendall(b"HTTP/1.1 200 OK\r\n")
            i = 0
            while time.time() < deadline[0]:
                sock.sendall(b"".join(b"X-Header-%d: value\r\n" % (i + k) for k in range(100)))
                i += 100
        elif kind == "negative":
            answer(sock, "200 OK", ["Content-Length: -5"], b"hello")
        elif kind == "badlength":
            answer(sock, "200 OK", ["Content-Length: 12abc"], b"hello")
        elif kind == "hugelength":
            answer(sock, "200 OK", ["Content-Length: 99999999999999999999"], b"hello")
        elif kind == "len64":
            answer(sock, "200 OK", ["Content-Length: %d" % ((1 << 32) + n)], body(n))
        elif kind == "badstatus":
            answer(sock, "2x0 OK", ["Content-Length: 5"], b"hello")
        elif kind == "chunked":
            answer(sock, "200 OK", ["Transfer-Encoding: chunked"], chunked(body(n)))
        elif kind == "clte":
            data = chunked(body(n))
            answer(sock, "200 OK", ["Content-Length: %d" % len(data), "Transfer-Encoding: chunked"], data)
        elif kind == "bigbody":
            pour(sock, b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % n)
        elif kind == "twolengths":
            answer(sock, "200 OK", ["Content-Length: %d" % n, "Content-Length: %d" % (n + 10)], body(n + 10))
        elif kind == "endlessbody":
            pour(sock, b"HTTP/1.1 200 OK\r\n\r\n")
        else:
            answer(sock, "404 Not Found", ["Content-Length: 0"], b"")


KINDS = {"ok", "noreason", "lower", "interim", "dribble", "stall", "stallhead", "reset", "resetnow", "short", "long", "nolength",
         "nolengthopen", "status", "endless", "manyheaders", "negative", "badlength", "hugelength", "len64", "badstatus",
         "chunked", "clte", "bigbody", "twolengths", "endlessbody", "cut", "cutreset", "cutsilent", "cutonce200",
         "badrange", "unavailable", "pagefor"}


ARCHIVE_KINDS = {"wrongonce", "wrongalways", "badzip", "plain", "cutfirst", "redirect", "moved", "headclose", "chunks",
                 "closed", "parked"}


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def main():
    global args
    p = argparse.ArgumentParser()
    p.add_argument("--addr", required=True)
    p.add_argument("--port", type=int, default=80)
    p.add_argument("--record")
    p.add_argument("--lifetime", type=float, default=120)
    p.add_argument("--root")
    p.add_argument("--files")
    p.add_argument("--rate", type=int, default=0)
    p.add_argument("--cut", type=int, default=0)
    p.add_argument("--cut-how", default="close", choices=["close", "reset", "silent"])
    p.add_argument("--switch")
    p.add_argument("--shape", action="append", default=[])
    args = p.parse_args()
    if not args.addr.startswith("127."):
        sys.exit("loopback addresses only")
    deadline[0] = time.time() + args.lifetime
    srv = Server((args.addr, args.port), Handler)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    print("ready", flush=True)
    while time.time() < deadline[0]:
        time.sleep(0.2)
    os._exit(0)


if __name__ == "__main__":
    main()
