#!/usr/bin/env python3
"""Serves the item-today model on free ports of 127.0.0.1 for one test: prints
"ready HTTP_PORT HTTPS_PORT CA_FILE", then one JSON line per request it answered (host,
target, the names of the cookies it was sent), until its standard input closes."""
import json, os, sys, threading, time

model_dir, certs = sys.argv[1], sys.argv[2]
sys.path.insert(0, model_dir)
import serve  # noqa: E402

model = serve.Model(model_dir)
ca, cert, key = serve.make_certs(certs, model.hosts + ["detail.tmall.com", "login.tmall.com"])
server = serve.Server(model)
context = serve.ssl.SSLContext(serve.ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
context.set_alpn_protocols(["http/1.1"])
# Port 0: the system picks free ones, so tests run side by side.
server.servers = [serve._Server(("127.0.0.1", 0), server.app, None),
                  serve._Server(("127.0.0.1", 0), server.app, context)]
for one in server.servers:
    threading.Thread(target=one.serve_forever, daemon=True).start()
server.app.open = "--open" in sys.argv[3:]
ports = [s.server_address[1] for s in server.servers]
print("ready", ports[0], ports[1], ca, flush=True)

def report():
    seen = 0
    while True:
        for entry in server.app.since(seen):
            print(json.dumps({k: entry[k] for k in ("scheme", "host", "target", "cookies",
                                                    "status", "note")}), flush=True)
            seen += 1
        time.sleep(0.05)

threading.Thread(target=report, daemon=True).start()
sys.stdin.read()
time.sleep(0.2)
server.stop()
