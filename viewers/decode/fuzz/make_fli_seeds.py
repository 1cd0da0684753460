#!/usr/bin/env python3
"""Writes the seeds of the FLI frame decoder's harness (run from this folder): one frame
each, a 16-byte frame header and its chunks, covering every chunk kind."""
import struct


def chunk(kind, data=b''):
    return struct.pack('<IH', len(data) + 6, kind) + data


def frame(chunks, count=None):
    body = b''.join(chunks)
    return struct.pack('<IHH8x', len(body) + 16, 0xF1FA,
                       len(chunks) if count is None else count) + body


def byte_run(rows):
    """rows: each a list of packets, (count, value) repeats or bytes literals."""
    out = b''
    for packets in rows:
        out += bytes([len(packets)])
        for p in packets:
            if isinstance(p, bytes):
                out += bytes([256 - len(p)]) + p
            else:
                out += bytes([p[0], p[1]])
    return chunk(15, out)


colours = chunk(11, struct.pack('<H', 2) + bytes([0, 0]) + bytes(i % 64 for i in range(768))
                + bytes([250, 10]) + bytes(range(30)))
runs = byte_run([[(127, i), (127, i + 1), bytes(range(66))] for i in range(200)])
delta = chunk(12, struct.pack('<HH', 3, 4)
              + bytes([2, 10, 4, 1, 2, 3, 4, 255, 0])          # literal, empty packet
              + bytes([1, 0, 256 - 100, 7])                    # run
              + bytes([0])                                     # no packets
              + bytes([3, 5, 1, 9, 5, 256 - 3, 8, 250, 2, 1, 2]))
seeds = {
    'colours_and_runs.fli': frame([colours, runs]),
    'line_delta.fli': frame([delta, chunk(7), delta]),
    'black_copy.fli': frame([chunk(13), chunk(16, bytes((i * 7) & 255 for i in range(64000)))]),
    'cut_delta.fli': frame([delta[:20]], 1),
    'more_chunks_than_data.fli': frame([chunk(13)], 40),
}
for name, data in seeds.items():
    with open('corpus/fli/' + name, 'wb') as f:
        f.write(data)
