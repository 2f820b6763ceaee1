#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Packs a small-model EXE of exe.ld: the image is compressed (an LZ77 of
flag bytes, literals and two-byte matches) behind the loader of
unpack_stub.S, which decodes it at run time where DOS would have loaded it.

    pack_exe.py CXX OBJCOPY NM STUB ELF INPUT OUTPUT
    pack_exe.py --self-test

INPUT is the EXE linked as ELF, whose symbols give the paragraphs the
program needs. The result is checked by decoding it again.
"""
import os
import subprocess
import sys
import tempfile

HEADER_BYTES = 32
LOAD_OFFSET = 0x100
WINDOW = 4096
MIN_MATCH = 3
MAX_MATCH = 18
CANDIDATES = 256  # positions tried per match, the most recent first
LITERAL_BITS = 9  # its flag bit and the byte
MATCH_BITS = 17  # its flag bit and two bytes
SLACK = 16  # the decoder may read a flag byte past the packed data


def compress(data):
    """The shortest encoding of `data` that uses, at each position, a literal
    or the longest match there (or a prefix of it): chosen from the end back,
    each position's cost being the bits of its token plus the cost after it."""
    matches = []
    chains = {}
    for position in range(len(data)):
        matches.append(longest_match(data, position, chains))
        chains.setdefault(bytes(data[position:position + MIN_MATCH]), []).append(position)
    cost = [0] * (len(data) + 1)
    token = [(1, 0)] * len(data)  # (length, distance); distance 0 for a literal
    for position in range(len(data) - 1, -1, -1):
        cost[position] = LITERAL_BITS + cost[position + 1]
        longest, distance = matches[position]
        for length in range(MIN_MATCH, longest + 1):
            if MATCH_BITS + cost[position + length] < cost[position]:
                cost[position] = MATCH_BITS + cost[position + length]
                token[position] = (length, distance)
    tokens = []
    position = 0
    while position < len(data):
        tokens.append((position,) + token[position])
        position += token[position][0]
    out = bytearray()
    for group in range(0, len(tokens), 8):
        flags_at = len(out)
        out.append(0)
        for bit, (position, length, distance) in enumerate(tokens[group:group + 8]):
            if distance == 0:
                out[flags_at] |= 1 << bit
                out.append(data[position])
            else:
                out += ((distance - 1) | (length - MIN_MATCH) << 12).to_bytes(2, "little")
    return bytes(out)


def longest_match(data, position, chains):
    best_length, best_distance = 0, 0
    limit = min(MAX_MATCH, len(data) - position)
    if limit < MIN_MATCH:
        return 0, 0
    candidates = chains.get(bytes(data[position:position + MIN_MATCH]), [])
    for start in reversed(candidates[-CANDIDATES:]):
        if position - start > WINDOW:
            break
        length = 0
        while length < limit and data[start + length] == data[position + length]:
            length += 1
        if length > best_length:
            best_length, best_distance = length, position - start
            if length == limit:
                break
    return best_length, best_distance


def decompress(packed, size):
    """What the loader does, step for step."""
    out = bytearray()
    at = 0
    while True:
        flags = packed[at] if at < len(packed) else 0
        at += 1
        for _ in range(8):
            if len(out) >= size:
                return bytes(out)
            if flags & 1:
                out.append(packed[at])
                at += 1
            else:
                word = int.from_bytes(packed[at:at + 2], "little")
                at += 2
                distance, length = (word & 0x0FFF) + 1, (word >> 12) + MIN_MATCH
                if distance > len(out):
                    raise ValueError("a match reaches before the image")
                for _ in range(length):
                    out.append(out[-distance])
            flags >>= 1


def symbol(listing, name):
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[2] == name:
            return int(fields[0], 16)
    sys.exit(f"pack_exe.py: no symbol {name} in the ELF listing")


def assemble(cxx, objcopy, stub, defines):
    with tempfile.TemporaryDirectory() as work:
        obj, flat = os.path.join(work, "stub.o"), os.path.join(work, "stub.bin")
        command = [cxx, "-m16", "-c", stub, "-o", obj]
        command += [f"-D{name}={value:#x}" for name, value in defines.items()]
        subprocess.run(command, check=True)
        subprocess.run([objcopy, "-O", "binary", "-j", ".text", obj, flat], check=True)
        with open(flat, "rb") as f:
            return f.read()


def header(image_bytes, minimum_paragraphs, stack_top):
    file_bytes = HEADER_BYTES + image_bytes
    words = [0x5A4D, file_bytes % 512, (file_bytes + 511) // 512, 0, HEADER_BYTES // 16,
             minimum_paragraphs, 0xFFFF, 0xFFF0, stack_top, 0, LOAD_OFFSET, 0xFFF0, 0x1C, 0, 0, 0]
    return b"".join(w.to_bytes(2, "little") for w in words)


def pack(cxx, objcopy, stub, listing, program):
    if program[:2] != b"MZ" or int.from_bytes(program[14:16], "little") != 0xFFF0:
        sys.exit("pack_exe.py: not a small-model EXE of exe.ld")
    image = program[HEADER_BYTES:]
    stack_top = int.from_bytes(program[16:18], "little")
    needed = symbol(listing, "quorlix_paragraphs_needed")
    packed = compress(image)
    if decompress(packed, len(image)) != image:
        sys.exit("pack_exe.py: the packed image does not decode to the image")
    defines = {"RELOCATED": stack_top, "NEEDED_PARAGRAPHS": needed,
               "IMAGE_END": LOAD_OFFSET + len(image), "PACKED_BYTES": len(packed)}
    loader = assemble(cxx, objcopy, stub, defines)
    # The relocated decoder and packed image must lie inside the memory that
    # the loader checks for; the stub's length does not depend on the values.
    top = stack_top + len(loader) + len(packed) + SLACK
    if top > needed * 16:
        defines["NEEDED_PARAGRAPHS"] = (top + 15) // 16
        loader = assemble(cxx, objcopy, stub, defines)
    if defines["NEEDED_PARAGRAPHS"] * 16 > 0xFFF0:
        sys.exit("pack_exe.py: the relocated loader does not fit the segment")
    body = loader + packed
    minimum = (stack_top - (LOAD_OFFSET + len(body)) + 15) // 16
    return header(len(body), max(minimum, 0), stack_top) + body


def self_test():
    import random
    rng = random.Random(1)
    cases = {
        "empty": b"",
        "one byte": b"x",
        "a run longer than a match": b"\0" * 1000,
        "text": b"the quick brown fox jumps over the lazy dog " * 50,
        "random bytes": bytes(rng.randrange(256) for _ in range(5000)),
        "a repeat at the window's edge": bytes(rng.randrange(256) for _ in range(WINDOW)) * 2,
        "a repeat beyond the window": bytes(rng.randrange(256) for _ in range(WINDOW + 1)) * 2,
    }
    failed = 0
    for name, data in cases.items():
        if decompress(compress(data), len(data)) != data:
            print(f"FAIL: {name} does not decode to itself")
            failed += 1
    # 45 bytes, then matches of 18 bytes each 45 back: 17 bits for 18 bytes.
    text = cases["text"]
    if len(compress(text)) > len(text) // 7:
        print(f"FAIL: text of {len(text)} bytes packed to {len(compress(text))}")
        failed += 1
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    cxx, objcopy, nm, stub, elf, source, target = sys.argv[1:]
    listing = subprocess.run([nm, elf], check=True, stdout=subprocess.PIPE, text=True).stdout
    with open(source, "rb") as f:
        program = f.read()
    result = pack(cxx, objcopy, stub, listing, program)
    with open(target, "wb") as f:
        f.write(result)
    return 0


if __name__ == "__main__":
    sys.exit(main())
