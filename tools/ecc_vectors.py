#!/usr/bin/env python3
"""Test vectors for the 512-byte sector Hamming ECC, computed straight from
the bit definitions (one parity at a time, no shortcuts), for the ECC tests.

Prints one line per sector: name, plain code, inverted code, and the code of
the sector read as little-endian 32-bit words (byte k counted as k ^ 3)."""


def parity(v):
    return bin(v).count("1") & 1


def code(d, index_xor=0):
    p = [parity(d[k ^ index_xor]) for k in range(512)]  # P at counted index
    lp = []
    for m in range(9):
        even = odd = 0
        for k in range(512):
            if k >> m & 1:
                odd ^= p[k]
            else:
                even ^= p[k]
        lp += [even, odd]
    x = 0
    for b in d:
        x ^= b
    cp = []
    for c in range(3):
        even = odd = 0
        for j in range(8):
            bit = x >> j & 1
            if j >> c & 1:
                odd ^= bit
            else:
                even ^= bit
        cp += [even, odd]
    b0 = sum(lp[i] << i for i in range(8))
    b1 = sum(lp[8 + i] << i for i in range(8))
    b2 = lp[16] | lp[17] << 1 | sum(cp[i] << (2 + i) for i in range(6))
    return [b0, b1, b2]


def sector(**bytes_at):
    d = [0] * 512
    for k, v in bytes_at.items():
        d[int(k[1:])] = v
    return d


def lcg_sector(seed):
    d, x = [], seed
    for _ in range(512):
        x = (x * 1103515245 + 12345) % (1 << 31)
        d.append((x >> 16) & 0xFF)
    return d


def hexes(c):
    return " ".join("%02X" % b for b in c)


vectors = {
    "abc": list(b"abc") + [0] * 509,
    "d0_01": sector(d0=0x01),
    "d511_80": sector(d511=0x80),
    "d1_01": sector(d1=0x01),
    "d256_10": sector(d256=0x10),
    "d300_07": sector(d300=0x07),
    "d77_01_d402_80": sector(d77=0x01, d402=0x80),
    "lcg4": lcg_sector(4),
    "lcg12345": lcg_sector(12345),
}
for name, d in vectors.items():
    plain = code(d)
    print(name, hexes(plain), hexes([~b & 0xFF for b in plain]), hexes(code(d, 3)))


# The YAFFS code of a 256-byte stream, from its definition: LP(2m + 1) is the
# parity of the bytes whose index has bit m set, LP(2m) of the others; CP as
# above over the XOR of the stream; all stored inverted, bits 1-0 of the last
# byte set.
def yaffs_code(d):
    lp = []
    for m in range(8):
        even = odd = 0
        for k in range(256):
            if k >> m & 1:
                odd ^= parity(d[k])
            else:
                even ^= parity(d[k])
        lp += [even, odd]
    x = 0
    for b in d:
        x ^= b
    cp = []
    for c in range(3):
        even = odd = 0
        for j in range(8):
            if j >> c & 1:
                odd ^= x >> j & 1
            else:
                even ^= x >> j & 1
        cp += [even, odd]
    b0 = sum(lp[i] << i for i in range(8))
    b1 = sum(lp[8 + i] << i for i in range(8))
    b2 = sum(cp[i] << (2 + i) for i in range(6))
    return [~b0 & 0xFF, ~b1 & 0xFF, (~b2 & 0xFF) | 0x03]


def split(words):
    odd, even = [], []
    for w in words:
        v = (w >> 8 | w << 8) & 0xFFFF
        odd.append(sum((v >> (2 * n + 1) & 1) << n for n in range(8)))
        even.append(sum((v >> (2 * n) & 1) << n for n in range(8)))
    return odd, even


def lcg_words(seed):
    d = lcg_sector(seed)
    return [d[2 * i] << 8 | d[2 * i + 1] for i in range(256)]


print()
print("# YAFFS spare bytes 8-13 of yaffs_ECCCalculate(a, b) and of EccGen_IMI6B(words)")
streams = {
    "zero_ff": ([0] * 256, [0xFF] * 256),
    "a0_01_b255_80": ([1] + [0] * 255, [0] * 255 + [0x80]),
    "lcg7_lcg9": (lcg_sector(7)[:256], lcg_sector(9)[:256]),
}
for name, (a, b) in streams.items():
    print(name, hexes(yaffs_code(a) + yaffs_code(b)))
for seed in (3, 2026):
    odd, even = split(lcg_words(seed))
    print("imi6b_lcg%d" % seed, hexes(yaffs_code(odd) + yaffs_code(even)))


# The XSR code of a 512-byte sector: Pk (Pk') the parity of the bits of the
# bytes whose index has bit k set (clear), Cj (Cj') that of the bit positions
# whose number has bit j set (clear); every output bit inverted, listed from
# bit 7 down per bus width.
def xsr_code(d, bus16):
    def p(k, want):
        v = 0
        for i in range(512):
            if (i >> k & 1) == want:
                v ^= parity(d[i])
        return v

    def c(j, want):
        v = 0
        for i in range(512):
            for bit in range(8):
                if (bit >> j & 1) == want:
                    v ^= d[i] >> bit & 1
        return v

    P = {k: (p(k, 1), p(k, 0)) for k in range(9)}
    C = {j: (c(j, 1), c(j, 0)) for j in range(3)}
    if bus16:
        rows = [[P[6], P[5], P[4], P[3]], [C[1], C[0], P[8], P[7]], [P[2], P[1], P[0], C[2]]]
    else:
        rows = [[P[5], P[4], P[3], P[2]], [C[0], P[8], P[7], P[6]], [P[1], P[0], C[2], C[1]]]
    out = []
    for row in rows:
        bits = []
        for s, clear in row:
            bits += [s, clear]
        out.append(~sum(b << (7 - n) for n, b in enumerate(bits)) & 0xFF)
    return out


print()
print("# XSR code, 8-bit bus then 16-bit bus")
for name in ("abc", "d0_01", "d511_80", "d300_07", "lcg4", "lcg12345"):
    d = vectors[name]
    print(name, hexes(xsr_code(d, False)), hexes(xsr_code(d, True)))
