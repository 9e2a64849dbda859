#!/usr/bin/env python3
"""Reads a Kestrel save file on its own, apart from the game's save code, and
prints what a test compares: the party's map and position, the switches that
are on, the variables that are not 0, the save count and the last slot.

Usage: read_save.py [--full] SAVEFILE
Output lines:  party MAP X Y / switches ID... / variables ID=VALUE... / saves N / last-slot N
With --full, then: saved-at DAYS (the header's time stamp) / gold N /
items ID*QUANTITY... / battles FOUGHT won VICTORIES
Exits with 1 and a message on stderr for a file that is not a save.
"""
import struct
import sys


class Reader:
    def __init__(self, data, start=0, end=None):
        self.data = data
        self.pos = start
        self.end = len(data) if end is None else end

    def at_end(self):
        return self.pos >= self.end

    def byte(self):
        if self.pos >= self.end:
            raise ValueError("read past the end")
        value = self.data[self.pos]
        self.pos += 1
        return value

    def packed(self):
        # Big-endian 7-bit groups; bit 7 on every byte but the last.
        value = 0
        for _ in range(5):
            b = self.byte()
            value = ((value << 7) | (b & 0x7F)) & 0xFFFFFFFF
            if not b & 0x80:
                return value - (1 << 32) if value & 0x80000000 else value
        raise ValueError("packed integer longer than five bytes")

    def take(self, n):
        if n < 0 or self.pos + n > self.end:
            raise ValueError("block past the end")
        block = self.data[self.pos:self.pos + n]
        self.pos += n
        return block


def record_fields(data, start, end):
    """A record stream: packed field id, packed length, payload; ended by id 0."""
    fields = {}
    r = Reader(data, start, end)
    while not r.at_end():
        field = r.packed()
        if field == 0:
            break
        length = r.packed()
        fields[field] = r.take(length)
    return fields


def integer_field(fields, field, default):
    if field not in fields:
        return default
    # The integer's count byte stands in the place of the field length, so
    # the payload is the packed value alone.
    return Reader(fields[field]).packed()


def main(path, full=False):
    with open(path, "rb") as f:
        data = f.read()
    r = Reader(data)
    magic = r.take(r.packed())
    if magic != b"ZetSaveData":
        raise ValueError("not a save file")
    chunks = {}
    while not r.at_end():
        chunk = r.packed()
        length = r.packed()
        chunks[chunk] = (r.pos, r.pos + length)
        r.take(length)
    system = record_fields(data, *chunks[101])
    party = record_fields(data, *chunks[104])
    switch_count = integer_field(system, 31, 0)
    switches = system.get(32, b"")[:max(switch_count, 0)]
    variable_count = integer_field(system, 33, 0)
    variable_bytes = system.get(34, b"")[:4 * max(variable_count, 0)]
    variables = struct.unpack("<%di" % (len(variable_bytes) // 4), variable_bytes[:len(variable_bytes) // 4 * 4])
    print("party %d %d %d" % (integer_field(party, 11, 0), integer_field(party, 12, 0), integer_field(party, 13, 0)))
    print("switches " + " ".join(str(i + 1) for i, s in enumerate(switches) if s))
    print("variables " + " ".join("%d=%d" % (i + 1, v) for i, v in enumerate(variables) if v))
    print("saves %d" % integer_field(system, 131, 0))
    print("last-slot %d" % integer_field(system, 132, 1))
    if full:
        header = record_fields(data, *chunks[100])
        stamp = struct.unpack("<d", header[1])[0] if 1 in header else 0.0
        info = record_fields(data, *chunks[109])
        entries = max(integer_field(info, 11, 0), 0)
        ids = struct.unpack("<%dH" % entries, info.get(12, b"")[:2 * entries])
        quantities = info.get(13, b"")[:entries]
        if len(quantities) != entries:
            raise ValueError("inventory shorter than its count")
        print("saved-at %r" % stamp)
        print("gold %d" % integer_field(info, 21, 0))
        print("items " + " ".join("%d*%d" % (i, q) for i, q in zip(ids, quantities)))
        print("battles %d won %d" % (integer_field(info, 32, 0), integer_field(info, 35, 0)))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    full = arguments[:1] == ["--full"]
    if full:
        arguments = arguments[1:]
    if len(arguments) != 1:
        sys.stderr.write(__doc__)
        sys.exit(2)
    try:
        main(arguments[0], full)
    except (OSError, ValueError, KeyError, struct.error) as error:
        sys.stderr.write("read_save: %s: %s\n" % (arguments[0], error))
        sys.exit(1)
