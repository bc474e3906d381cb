#!/usr/bin/env python3
"""Test-only encoders of the ZIP methods before deflate, and a writer of archives that use them.

  old_methods.py OUT.zip METHOD [--big-window] [--literal-tree] [--password PW] FILE...
  old_methods.py raw OUT.zip METHOD FLAG SIZE FILE   (FILE's bytes as the entry's data, as they are)
  old_methods.py text OUT SIZE        (compressible text for benchmarks)

METHOD is store, shrink, reduce1 to reduce4 (methods 2 to 5) or implode. No archiver of the system
writes these methods; 7-Zip and Info-ZIP's unzip judge what this script writes.
"""
import os
import struct
import sys
import zlib


class BitWriter:
    """Bits least significant first."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, bits):
        self.acc |= value << self.n
        self.n += bits
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def data(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
            self.acc = self.n = 0
        return bytes(self.out)


# ---- method 1: shrinking

FREE = -1
ROOT = -2


def shrink(data):
    if not data:
        return b""
    w = BitWriter()
    parent = [ROOT] * 256 + [FREE] * (8192 - 256)
    value = list(range(256)) + [0] * (8192 - 256)
    valid = [True] * 8192  # the encoder may extend the entry
    children = {}
    width = 9
    search = 257

    def emit(code):
        nonlocal width
        while code >= (1 << width):
            w.put(256, width)
            w.put(1, width)
            width += 1
        w.put(code, width)

    def lowest_free(start):
        for c in range(start, 8192):
            if parent[c] == FREE:
                return c
        return None

    def partial_clear():
        has_child = [False] * 8192
        for c in range(257, 8192):
            p = parent[c]
            if p != FREE and p > 256:
                has_child[p] = True
        for c in range(257, 8192):
            if not has_child[c]:
                parent[c] = FREE
        children.clear()
        for c in range(257, 8192):
            if parent[c] != FREE and valid[c]:
                children[(parent[c], value[c])] = c

    cur = data[0]
    for b in data[1:]:
        c = children.get((cur, b))
        if c is not None:
            cur = c
            continue
        emit(cur)
        f = lowest_free(search)
        if f is None:
            w.put(256, width)
            w.put(2, width)
            partial_clear()
            f = lowest_free(257)
        if f is not None:
            # The reader adds the same entry when it reads the next code, even when the
            # previous code was cleared; such an entry is never used here.
            ok = cur < 256 or parent[cur] != FREE
            parent[f] = cur
            value[f] = b
            valid[f] = ok
            if ok:
                children[(cur, b)] = f
            search = f + 1
        cur = b
    emit(cur)
    return w.data()


# ---- LZ77 match finding shared by reduce and implode

def find_tokens(data, min_len, max_len, max_dist, chain=8):
    """Greedy matches: a list of ints (literal bytes) and (length, distance) pairs."""
    tokens = []
    heads = {}
    n = len(data)
    i = 0
    while i < n:
        best_len, best_dist = 0, 0
        if i + min_len <= n:
            key = data[i:i + min_len]
            cands = heads.get(key)
            if cands:
                limit = min(max_len, n - i)
                for j in reversed(cands):
                    d = i - j
                    if d > max_dist:
                        break
                    if data[j + best_len:j + best_len + 1] != data[i + best_len:i + best_len + 1] and best_len:
                        continue
                    lo, hi = min_len, limit
                    if data[j:j + lo] != data[i:i + lo]:
                        continue
                    while lo < hi:
                        mid = (lo + hi + 1) // 2
                        if data[j:j + mid] == data[i:i + mid]:
                            lo = mid
                        else:
                            hi = mid - 1
                    if lo > best_len:
                        best_len, best_dist = lo, d
                        if lo == limit:
                            break
            lst = heads.setdefault(key, [])
            lst.append(i)
            if len(lst) > chain:
                del lst[0]
        if best_len >= min_len:
            tokens.append((best_len, best_dist))
            # Index a few positions inside the match so that later matches find them.
            for k in range(i + 1, min(i + best_len, n - min_len + 1), max(1, best_len // 4)):
                lst = heads.setdefault(data[k:k + min_len], [])
                lst.append(k)
                if len(lst) > chain:
                    del lst[0]
            i += best_len
        else:
            tokens.append(data[i])
            i += 1
    return tokens


# ---- methods 2 to 5: reducing

def reduce(data, factor):
    dle = 144
    len_mask = (1 << (8 - factor)) - 1
    max_dist = (1 << factor) * 256
    seq = bytearray()
    # Lengths of at least 4 keep the first byte after the escape non-zero.
    for t in find_tokens(data, 4, len_mask + 255 + 3, max_dist):
        if isinstance(t, int):
            seq += bytes([dle, 0]) if t == dle else bytes([t])
            continue
        length, dist = t
        ln = length - 3
        v = (((dist - 1) >> 8) << (8 - factor)) | min(ln, len_mask)
        seq += bytes([dle, v])
        if ln >= len_mask:
            seq.append(ln - len_mask)
        seq.append((dist - 1) & 0xFF)

    freq = [dict() for _ in range(256)]
    last = 0
    for c in seq:
        freq[last][c] = freq[last].get(c, 0) + 1
        last = c
    sets = []
    for x in range(256):
        items = sorted(freq[x].items(), key=lambda kv: (-kv[1], kv[0]))
        sets.append([c for c, _ in items[:32]])

    w = BitWriter()
    for x in range(255, -1, -1):
        w.put(len(sets[x]), 6)
        for c in sets[x]:
            w.put(c, 8)
    index = [{c: i for i, c in enumerate(s)} for s in sets]
    last = 0
    for c in seq:
        s = sets[last]
        if not s:
            w.put(c, 8)
        elif c in index[last]:
            w.put(0, 1)
            bits = max(1, (len(s) - 1).bit_length())
            w.put(index[last][c], bits)
        else:
            w.put(1, 1)
            w.put(c, 8)
        last = c
    return w.data()


# ---- method 6: imploding

def huffman_lengths(freqs, limit=16):
    import heapq
    freqs = [f + 1 for f in freqs]  # every symbol needs a code
    while True:
        heap = [(f, i, [i]) for i, f in enumerate(freqs)]
        heapq.heapify(heap)
        depth = [0] * len(freqs)
        uid = len(freqs)
        while len(heap) > 1:
            f1, _, s1 = heapq.heappop(heap)
            f2, _, s2 = heapq.heappop(heap)
            for s in s1 + s2:
                depth[s] += 1
            heapq.heappush(heap, (f1 + f2, uid, s1 + s2))
            uid += 1
        if max(depth) <= limit:
            return depth
        freqs = [(f >> 1) + 1 for f in freqs]


def shannon_fano_codes(lengths):
    """Codes as the format assigns them, as (value, length) to be written most significant first."""
    n = len(lengths)
    order = sorted(range(n), key=lambda i: lengths[i])  # stable
    codes = [0] * n
    code = inc = last = 0
    for k in range(n - 1, -1, -1):
        s = order[k]
        code += inc
        if lengths[s] != last:
            last = lengths[s]
            inc = 1 << (16 - last)
        codes[s] = code >> (16 - lengths[s])
    return codes


def reverse(v, n):
    r = 0
    for _ in range(n):
        r = (r << 1) | (v & 1)
        v >>= 1
    return r


def write_tree(w, lengths):
    runs = []
    for ln in lengths:
        if runs and runs[-1][0] == ln and runs[-1][1] < 16:
            runs[-1][1] += 1
        else:
            runs.append([ln, 1])
    w.put(len(runs) - 1, 8)
    for ln, count in runs:
        w.put(((count - 1) << 4) | (ln - 1), 8)


def implode(data, big_window, literal_tree):
    min_len = 3 if literal_tree else 2
    low_bits = 7 if big_window else 6
    tokens = find_tokens(data, min_len, min_len + 63 + 255, 64 << low_bits)
    lit_f, len_f, dist_f = [0] * 256, [0] * 64, [0] * 64
    for t in tokens:
        if isinstance(t, int):
            lit_f[t] += 1
        else:
            length, dist = t
            len_f[min(length - min_len, 63)] += 1
            dist_f[(dist - 1) >> low_bits] += 1
    trees = []
    w = BitWriter()
    for use, f in ((literal_tree, lit_f), (True, len_f), (True, dist_f)):
        if not use:
            trees.append(None)
            continue
        lengths = huffman_lengths(f)
        write_tree(w, lengths)
        codes = shannon_fano_codes(lengths)
        trees.append([(reverse(c, ln), ln) for c, ln in zip(codes, lengths)])
    lit_t, len_t, dist_t = trees
    for t in tokens:
        if isinstance(t, int):
            w.put(1, 1)
            if lit_t:
                w.put(*lit_t[t])
            else:
                w.put(t, 8)
        else:
            length, dist = t
            w.put(0, 1)
            w.put((dist - 1) & ((1 << low_bits) - 1), low_bits)
            w.put(*dist_t[(dist - 1) >> low_bits])
            lc = min(length - min_len, 63)
            w.put(*len_t[lc])
            if lc == 63:
                w.put(length - min_len - 63, 8)
    return w.data()


# ---- traditional encryption and the archive

class Keys:
    def __init__(self, password):
        self.k = [0x12345678, 0x23456789, 0x34567890]
        for c in password:
            self.update(c)

    @staticmethod
    def crc(k, b):
        return zlib.crc32(bytes([b]), k ^ 0xFFFFFFFF) ^ 0xFFFFFFFF

    def update(self, b):
        k = self.k
        k[0] = self.crc(k[0], b)
        k[1] = ((k[1] + (k[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        k[2] = self.crc(k[2], k[1] >> 24)

    def encrypt(self, data):
        out = bytearray()
        for b in data:
            t = (self.k[2] & 0xFFFF) | 2
            out.append(b ^ (((t * (t ^ 1)) >> 8) & 0xFF))
            self.update(b)
        return bytes(out)


DOS_TIME = (12 << 11) | (34 << 5) | 28   # 12:34:56
DOS_DATE = ((2024 - 1980) << 9) | (5 << 5) | 17


def write_zip(path, entries, password=None):
    """entries: (name, plain, method, flag, compressed); plain may be an int: the size only."""
    out = bytearray()
    central = bytearray()
    for name, plain, method, flag, comp in entries:
        crc = zlib.crc32(plain) if not isinstance(plain, int) else 0
        if password is not None:
            keys = Keys(password.encode())
            head = os.urandom(10) + bytes([(crc >> 16) & 0xFF, crc >> 24])
            comp = keys.encrypt(head + comp)
            flag |= 1
        nm = name.encode()
        offset = len(out)
        size = plain if isinstance(plain, int) else len(plain)
        fields = struct.pack("<HHHHHIII", 20, flag, method, DOS_TIME, DOS_DATE, crc, len(comp), size)
        out += b"PK\x03\x04" + fields + struct.pack("<HH", len(nm), 0) + nm + comp
        central += (b"PK\x01\x02" + struct.pack("<H", 20) + fields +
                    struct.pack("<HHHHHII", len(nm), 0, 0, 0, 0, 0x20, offset) + nm)
    cd_offset = len(out)
    out += central
    out += b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, len(entries), len(entries), len(central), cd_offset, 0)
    with open(path, "wb") as f:
        f.write(out)


def encode(method, data, big_window=False, literal_tree=False):
    """(method number, flag, compressed bytes)."""
    if method == "store":
        return 0, 0, data
    if method == "shrink":
        return 1, 0, shrink(data)
    if method.startswith("reduce"):
        factor = int(method[6:])
        return 1 + factor, 0, reduce(data, factor)
    if method == "implode":
        flag = (2 if big_window else 0) | (4 if literal_tree else 0)
        return 6, flag, implode(data, big_window, literal_tree)
    raise SystemExit("unknown method " + method)


def text(size):
    import random
    rnd = random.Random(7)
    words = ("tender ", "bid ", "offer ", "price ", "item ", "seal ", "supplier ", "package ", "quote ",
             "document ", "2024 ", "total ", "\r\n")
    parts = []
    n = 0
    while n < size:
        line = "".join(rnd.choice(words) for _ in range(rnd.randint(4, 14))) + str(rnd.randint(0, 99999)) + "\r\n"
        parts.append(line)
        n += len(line)
    return "".join(parts).encode()[:size]


def main(argv):
    if len(argv) >= 3 and argv[0] == "text":
        with open(argv[1], "wb") as f:
            f.write(text(int(argv[2])))
        return 0
    if len(argv) == 6 and argv[0] == "raw":
        with open(argv[5], "rb") as f:
            comp = f.read()
        write_zip(argv[1], [("raw.bin", int(argv[4]), int(argv[2]), int(argv[3]), comp)])
        return 0
    out, method = argv[0], argv[1]
    big = lit = False
    password = None
    files = []
    rest = argv[2:]
    i = 0
    while i < len(rest):
        a = rest[i]
        if a == "--big-window":
            big = True
        elif a == "--literal-tree":
            lit = True
        elif a == "--password":
            i += 1
            password = rest[i]
        else:
            files.append(a)
        i += 1
    entries = []
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        number, flag, comp = encode(method, data, big, lit)
        entries.append((os.path.basename(path), data, number, flag, comp))
    write_zip(out, entries, password)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
