"""A small client of the browser's DevTools protocol over its WebSocket, for what
Selenium's driver cannot do: receive events (a performance trace arrives as events).
Uses wsproto, which Debian's python3-selenium brings along."""
import json
import socket
import urllib.parse
import urllib.request

import wsproto
import wsproto.events as ws


class DevTools:
    def __init__(self, address):
        """Connects to the browser at `address` (host:port, as the driver's capabilities
        give it)."""
        with urllib.request.urlopen(f"http://{address}/json/version", timeout=30) as answer:
            url = urllib.parse.urlparse(json.load(answer)["webSocketDebuggerUrl"])
        self.socket = socket.create_connection((url.hostname, url.port), timeout=120)
        self.connection = wsproto.WSConnection(wsproto.ConnectionType.CLIENT)
        self.socket.sendall(self.connection.send(ws.Request(host=url.netloc, target=url.path)))
        self.last_id = 0
        self.parts = []
        self.events = []
        self.open = False
        while not self.open:
            self.events += self._receive()

    def close(self):
        self.socket.close()

    def _receive(self):
        data = self.socket.recv(1 << 20)
        if not data:
            raise ConnectionError("the browser closed its DevTools connection")
        self.connection.receive_data(data)
        messages = []
        for event in self.connection.events():
            if isinstance(event, ws.AcceptConnection):
                self.open = True
            elif isinstance(event, ws.TextMessage):
                self.parts.append(event.data)
                if event.message_finished:
                    messages.append(json.loads("".join(self.parts)))
                    self.parts = []
            elif isinstance(event, ws.Ping):
                self.socket.sendall(self.connection.send(event.response()))
        return messages

    def call(self, method, **params):
        """Sends a command and returns its result; events meanwhile are kept."""
        self.last_id += 1
        request = json.dumps({"id": self.last_id, "method": method, "params": params})
        self.socket.sendall(self.connection.send(ws.Message(data=request)))
        while True:
            for message in self._receive():
                if message.get("id") == self.last_id:
                    if "error" in message:
                        raise RuntimeError(f"{method}: {message['error'].get('message')}")
                    return message.get("result", {})
                self.events.append(message)

    def trace(self, categories, action):
        """The trace events of `categories` recorded while `action()` runs."""
        self.events = []
        self.call("Tracing.start", traceConfig={"includedCategories": categories}, transferMode="ReportEvents")
        action()
        self.call("Tracing.end")
        collected = []
        while True:
            for message in self.events:
                if message.get("method") == "Tracing.dataCollected":
                    collected += message["params"]["value"]
                elif message.get("method") == "Tracing.tracingComplete":
                    self.events = []
                    return collected
            self.events = self._receive()
