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


# The 13-byte BCH code of 515 bytes (512 sector bytes, 3 spare bytes) by long
# division over GF(2): the generator of degree 104 from its published mask,
# the message bits in the order bytes 1, 0, 3, 2, ..., 511, 510, 514, 513,
# 512, each bit 0 first, the first the coefficient of x^4119; parity byte i
# bit k the coefficient of x^(8i + k) of x^104 m(x) mod g(x).
BCH_G = 0x115F914E07B0C138741C5C4FB23


def bch515(d):
    order = []
    for i in range(0, 512, 2):
        order += [d[i + 1], d[i]]
    order += [d[514], d[513], d[512]]
    m = 0
    for byte in order:
        for bit in range(8):
            m = m << 1 | (byte >> bit & 1)
    r = m << 104
    for power in range(r.bit_length() - 1, 103, -1):
        if r >> power & 1:
            r ^= BCH_G << (power - 104)
    return [r >> (8 * i) & 0xFF for i in range(13)]


print()
print("# 13-byte BCH of 515 bytes: lcg_sector(seed) followed by 3 spare bytes")
for seed, spare in ((11, [0x01, 0x02, 0x03]), (4096, [0xFF, 0xFF, 0xFF])):
    print("bch_lcg%d" % seed, hexes(bch515(lcg_sector(seed) + spare)))


# The management-page ECC of n bytes from its definition: line parities over
# the byte-index bits (7 of them over more than 4 bytes, else 2), column
# parities of the XOR of the bytes, packed high, middle, low, not inverted.
def management_ecc(d):
    n = len(d)
    k_bits = 7 if n > 4 else 2
    L = {}
    for k in range(k_bits):
        s0 = s1 = 0
        for i, b in enumerate(d):
            if i >> k & 1:
                s1 ^= b
            else:
                s0 ^= b
        L[(0, k)], L[(1, k)] = parity(s0), parity(s1)
    x = 0
    for b in d:
        x ^= b
    C = {}
    for j in range(3):
        c0 = c1 = 0
        for i in range(8):
            if i >> j & 1:
                c1 ^= x >> i & 1
            else:
                c0 ^= x >> i & 1
        C[(0, j)], C[(1, j)] = c0, c1
    high = sum(C[(s, j)] << (2 * j + s) for j in range(3) for s in range(2))
    middle = sum(L[(s, k)] << (2 * (k - 4) + s) for k in range(4, k_bits) for s in range(2))
    low = sum(L[(s, k)] << (2 * k + s) for k in range(min(k_bits, 4)) for s in range(2))
    return [high, middle, low]


print()
print("# Management-page ECC (high, middle, low)")
print("mgmt_00000001", hexes(management_ecc([0, 0, 0, 1])))
print("mgmt_abc", hexes(management_ecc(list(b"abc"))))
print("mgmt_lcg5_128", hexes(management_ecc(lcg_sector(5)[:128])))
print("mgmt_deadbeef", hexes(management_ecc([0xDE, 0xAD, 0xBE, 0xEF])))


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
