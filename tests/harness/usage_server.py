#!/usr/bin/python3
"""A loopback HTTPS server that plays scripted answers for the usage endpoint.

Start: usage_server.py --cert CERT --key KEY
It prints "LISTENING <port>" once it accepts connections. Each line on standard input is one JSON command,
acknowledged with "QUEUED <n>" (answers waiting):
  {"status": 200, "body": "...", "headers": {"Retry-After": "30"}}   queue one answer
  {"status": 200, "body_size": 2000000}     a body of that many bytes (a JSON object padded with blanks)
  {"delay": 0.5, ...}                       wait before answering
  {"hang": true}                            accept the request and never answer
  {"reset": true}                           drop the queued answers
Every request is reported as "REQUEST <json>" with its method, path and headers. With no answer queued the
server answers 500. It stops when standard input closes.
"""
import argparse
import http.server
import json
import queue
import socket
import ssl
import sys
import threading
import time

answers = queue.Queue()
stop = threading.Event()
print_lock = threading.Lock()


def emit(line):
    with print_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        emit("REQUEST " + json.dumps({
            "method": self.command,
            "path": self.path,
            "headers": {k.lower(): v for k, v in self.headers.items()},
        }))
        try:
            answer = answers.get_nowait()
        except queue.Empty:
            answer = {"status": 500, "body": "no scripted answer"}
        if answer.get("hang"):
            stop.wait(120)
            self.close_connection = True
            return
        delay = answer.get("delay", 0)
        if delay:
            time.sleep(delay)
        if "body_size" in answer:
            size = int(answer["body_size"])
            body = b"{" + b" " * max(size - 2, 0) + b"}"
        else:
            body = answer.get("body", "").encode("utf-8")
        self.send_response(int(answer.get("status", 200)))
        for name, value in answer.get("headers", {}).items():
            self.send_header(name, value)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            for start in range(0, len(body), 65536):
                self.wfile.write(body[start:start + 65536])
        except OSError:
            pass  # the client stopped reading (an oversized body is abandoned)
        self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    context = None

    def finish_request(self, request, client_address):
        # The TLS handshake runs in the connection's own thread; a client that refuses the certificate
        # only ends its own connection.
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            Handler(tls, client_address, self)
        except (ssl.SSLError, OSError):
            pass
        finally:
            tls.close()

    def handle_error(self, request, client_address):
        pass


def read_commands():
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        command = json.loads(line)
        if command.get("reset"):
            while not answers.empty():
                answers.get_nowait()
        else:
            answers.put(command)
        emit("QUEUED %d" % answers.qsize())
    stop.set()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = Server(("127.0.0.1", 0), Handler)
    server.context = context
    threading.Thread(target=server.serve_forever, daemon=True).start()
    emit("LISTENING %d" % server.server_address[1])
    read_commands()
    server.shutdown()


if __name__ == "__main__":
    main()
