#!/usr/bin/python3
"""Writes wrapFormat.fixture.json: a master key wrapped with Debian's python3-cryptography
in the vault's format (base64 of a 12-byte IV followed by the AES-256-GCM ciphertext with
its 16-byte tag), so that the page's unwrapping is checked against an independent
implementation. With --unwrap WRAPKEY WRAPPED it prints the master key the page wrapped
(keys.test.ts calls it that way). Run once by hand to write the JSON.
"""
import base64
import json
import os
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def unwrap(wrap_key_b64, wrapped_b64):
    raw = base64.b64decode(wrapped_b64)
    return AESGCM(base64.b64decode(wrap_key_b64)).decrypt(raw[:12], raw[12:], None)


if len(sys.argv) == 4 and sys.argv[1] == "--unwrap":
    print(base64.b64encode(unwrap(sys.argv[2], sys.argv[3])).decode())
    sys.exit(0)

wrap_key = os.urandom(32)
master_key = os.urandom(32)
wrapped = []
for _ in range(3):
    iv = os.urandom(12)
    wrapped.append({"umhuellter_mk": base64.b64encode(iv + AESGCM(wrap_key).encrypt(iv, master_key, None)).decode()})
doc = {
    "wrap_key": base64.b64encode(wrap_key).decode(),
    "master_key": base64.b64encode(master_key).decode(),
    "wrapped": wrapped,
}
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wrapFormat.fixture.json")
with open(path, "w") as f:
    json.dump(doc, f, indent=2)
    f.write("\n")
