#!/usr/bin/env python3
"""Writes the two tables the component's matching reads, from Debian's data:

  chinese-fold.txt   one line per traditional (or variant) character and its
                     simplified form, as OpenCC's conversions give them
                     (opencc -c t2s.json, then tw2s and hk2s for the rest)
  pinyin.txt         one line per ideograph and its Mandarin readings without
                     tones, the most frequent first (Unihan's kHanyuPinlu,
                     kMandarin, then kXHC1983 and kTGHZ2013), u-umlaut as v

Usage: make_tables.py UNIHAN_READINGS(.bz2) OPENCC_PROGRAM OUT_DIR
"""
import bz2
import os
import re
import subprocess
import sys
import unicodedata

RANGES = [(0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF)]


def toneless(reading):
    text = unicodedata.normalize("NFD", reading)
    text = text.replace("\u0308", "v")  # u + diaeresis: typed as v
    text = "".join(c for c in text if not unicodedata.combining(c))
    text = text.replace("uv", "v").lower()
    return re.sub(r"[^a-z]", "", text)


def readings(path):
    opener = bz2.open if path.endswith(".bz2") else open
    fields = {}
    with opener(path, "rt", encoding="utf-8") as f:
        for line in f:
            if not line.startswith("U+"):
                continue
            code, key, value = line.rstrip("\n").split("\t", 2)
            if key in ("kHanyuPinlu", "kMandarin", "kXHC1983", "kTGHZ2013"):
                fields.setdefault(int(code[2:], 16), {})[key] = value
    table = {}
    for cp, f in fields.items():
        ordered = []
        # kHanyuPinlu: "xíng(2943) háng(218)", already by frequency.
        for item in f.get("kHanyuPinlu", "").split():
            ordered.append(item.split("(")[0])
        ordered.extend(f.get("kMandarin", "").split())
        for key in ("kXHC1983", "kTGHZ2013"):
            for item in f.get(key, "").split():
                ordered.extend(item.split(":")[-1].split(","))
        out = []
        for r in ordered:
            t = toneless(r)
            if t and t not in out:
                out.append(t)
        if out:
            table[cp] = out[:3]
    return table


def fold(opencc):
    chars = [chr(c) for lo, hi in RANGES for c in range(lo, hi + 1)]
    text = "\n".join(chars) + "\n"
    result = {}
    for config in ("t2s.json", "tw2s.json", "hk2s.json"):
        out = subprocess.run([opencc, "-c", config], input=text.encode("utf-8"), stdout=subprocess.PIPE,
                             check=True).stdout.decode("utf-8").split("\n")
        for before, after in zip(chars, out):
            if len(after) == 1 and after != before and before not in result:
                result[before] = after
    return result


def main():
    unihan, opencc, out_dir = sys.argv[1:4]
    os.makedirs(out_dir, exist_ok=True)
    folded = fold(opencc)
    with open(os.path.join(out_dir, "chinese-fold.txt"), "w", encoding="utf-8", newline="\n") as f:
        for before in sorted(folded):
            f.write(before + "\t" + folded[before] + "\n")
    table = readings(unihan)
    with open(os.path.join(out_dir, "pinyin.txt"), "w", encoding="utf-8", newline="\n") as f:
        for cp in sorted(table):
            f.write(chr(cp) + "\t" + " ".join(table[cp]) + "\n")


if __name__ == "__main__":
    main()
