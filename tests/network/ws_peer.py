#!/usr/bin/env python3
"""The other end of the WebSocket tests, on python3-websockets.

server: serves on a free loopback port (printed as "ready <port>"); the path picks the act:
  /echo       sends every message back with its type
  /fragments  sends a text message in three fragments, then a binary one
  /close      sends "bye", then closes with 1000
  /ping       pings with "hi", and once the pong came sends "pong seen"
tlsserver <cert> <key>: the same over TLS with that certificate.
client <port>: talks to a raw WebSocket server of ours: sends a text and a binary message, prints
  the type and bytes of the one message it receives, then closes.
"""
import asyncio
import ssl
import sys

import websockets


async def handler(ws, path):
    if path == "/echo":
        async for message in ws:
            await ws.send(message)
    elif path == "/fragments":
        await ws.send(["frag", "ment", "ed"])
        await ws.send(b"\x01\x02")
        async for _ in ws:
            pass
    elif path == "/close":
        await ws.send("bye")
        await ws.close(1000)
    elif path == "/ping":
        pong = await ws.ping(b"hi")
        await pong
        await ws.send("pong seen")
        async for _ in ws:
            pass


async def serve(context=None):
    async with websockets.serve(handler, "127.0.0.1", 0, max_size=None, ssl=context) as server:
        print("ready", server.sockets[0].getsockname()[1], flush=True)
        await asyncio.Future()


async def client(port):
    # Our server answers no close frame: the client ends the connection a second after its own.
    async with websockets.connect(f"ws://127.0.0.1:{port}/", open_timeout=60, close_timeout=1) as ws:
        await ws.send("hello")
        await ws.send(b"\x00\x01")
        reply = await asyncio.wait_for(ws.recv(), 60)
        kind = "text" if isinstance(reply, str) else "binary"
        print(kind, reply if isinstance(reply, str) else reply.hex(), flush=True)


if __name__ == "__main__":
    if sys.argv[1] == "server":
        asyncio.run(serve())
    elif sys.argv[1] == "tlsserver":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        asyncio.run(serve(context))
    else:
        asyncio.run(client(int(sys.argv[2])))
