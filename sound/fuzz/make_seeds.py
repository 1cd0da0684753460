#!/usr/bin/env python3
"""Writes the WAVE reader's seeds: run from anywhere; they go to corpus/ beside this file."""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(here, exist_ok=True)


def chunk(name, body):
    pad = b"\0" if len(body) % 2 else b""
    return name + struct.pack("<I", len(body)) + body + pad


def fmt(channels=1, rate=11025, bits=8, extra=b""):
    block = channels * bits // 8
    return chunk(b"fmt ", struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits) + extra)


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


tone = bytes((128 + (i % 16) * 8) & 0xFF for i in range(64))
seeds = {
    "plain.wav": riff(fmt(), chunk(b"data", tone)),
    "list_between.wav": riff(fmt(), chunk(b"LIST", b"INFOISFT\x05\0\0\0test\0"), chunk(b"data", tone)),
    "fact_between.wav": riff(fmt(), chunk(b"fact", struct.pack("<I", 64)), chunk(b"data", tone)),
    "format_18.wav": riff(fmt(extra=b"\0\0"), chunk(b"data", tone)),
    "stereo_16.wav": riff(fmt(2, 22050, 16), chunk(b"data", tone)),
    "stereo_8.wav": riff(fmt(2, 22050, 8), chunk(b"data", tone)),
    "no_data_chunk.wav": riff(fmt(), chunk(b"abcd", tone)),
    "length_past_end.wav": riff(fmt(), b"data" + struct.pack("<I", 0xFFFFFFF0) + tone),
    "short_header.wav": riff(fmt())[:30],
    "huge_format.wav": riff(fmt())[:16] + struct.pack("<I", 0xFFFFFFFF) + tone,
    "empty.wav": b"",
}
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
