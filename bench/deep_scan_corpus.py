#!/usr/bin/env python3
"""The deep-scan benchmark's image and its scoring.

  deep_scan_corpus.py make IMAGE MIB    writes IMAGE (MIB MiB) and IMAGE.manifest
  deep_scan_corpus.py score MANIFEST    reads `tovadrin-cli --json scan IMAGE --deep` rows on stdin
  deep_scan_corpus.py score-files MANIFEST IMAGE foremost|photorec DIR
                                        scores the files another carver wrote under DIR

The image holds the files of the carve-test corpus, over and over in a shuffled order, each at a
sector start (every third at a 4 KiB cluster start, as a file system would place them) with runs
of random bytes or zeros of up to 128 KiB between them: what is left of deleted files on a used
disk. The fill comes from a fixed seed, so every run of `make` writes the same image. The manifest
has one line per file: offset, size, type, name."""
import bisect
import json
import os
import random
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures"))
import make_carve_corpus as corpus  # noqa: E402


def make(image, mib):
    rng = random.Random(20261212)
    with tempfile.TemporaryDirectory() as work:
        files = corpus.collect(rng, work)
    size, planted = mib << 20, []
    with open(image + ".part", "wb") as img:
        while True:
            order = list(range(len(files)))
            rng.shuffle(order)
            for index in order:
                name, kind, data = files[index]
                gap = rng.randrange(0, 257) * 512
                if index % 3 == 0:
                    gap += -(img.tell() + gap) % 4096
                if img.tell() + gap + len(data) + 512 > size:
                    break
                img.write(rng.randbytes(gap) if rng.random() < 0.6 else bytes(gap))
                planted.append((img.tell(), len(data), kind, name))
                img.write(data)
                tail = -len(data) % 512  # the rest of the last sector: random or zero
                img.write(rng.randbytes(tail) if rng.random() < 0.5 else bytes(tail))
            else:
                continue
            break
        img.write(rng.randbytes(size - img.tell()))
    with open(image + ".manifest", "w") as f:
        f.writelines("%d\t%d\t%s\t%s\n" % p for p in planted)
    os.replace(image + ".part", image)


def load(manifest):
    """{offset: (size, type)} of the planted files, and their offsets in order."""
    planted = {}
    with open(manifest) as f:
        for line in f:
            offset, size, kind, _ = line.rstrip("\n").split("\t")
            planted[int(offset)] = (int(size), kind)
    return planted, sorted(planted)


def inside_planted(planted, starts, offset):
    """True when offset falls within a planted file (something embedded in it), not in the fill."""
    i = bisect.bisect_right(starts, offset) - 1
    return i >= 0 and offset < starts[i] + planted[starts[i]][0]


def print_false(inside, filler):
    print("false files (at no planted offset): %d (%d inside planted files, %d in the fill between them)"
          % (inside + filler, inside, filler))


def score(manifest):
    planted, starts = load(manifest)
    found = exact = wrong_type = wrong_size = false_inside = false_filler = 0
    for line in sys.stdin:
        row = json.loads(line)
        found += 1
        offset, size = row["offset"], row["size"]
        if offset in planted:
            if planted[offset][0] != size:
                wrong_size += 1
                continue
            exact += 1
            wrong_type += planted[offset][1] != row["type"]
        elif inside_planted(planted, starts, offset):
            false_inside += 1
        else:
            false_filler += 1
    print("planted %d files; carved %d items" % (len(planted), found))
    print("recall: %d of %d planted files carved at their offset with their size (%.2f%%), %d of those "
          "under another type" % (exact, len(planted), 100.0 * exact / max(1, len(planted)), wrong_type))
    print("at a planted offset with another size: %d" % wrong_size)
    print_false(false_inside, false_filler)


def recovered(tool, folder):
    """(byte offset on the image, path) of each file the tool wrote under folder."""
    if tool == "foremost":  # audit.txt rows, tab-separated: "N:", name, size, byte offset, comment
        paths = {name: os.path.join(d, name) for d, _, names in os.walk(folder) for name in names}
        with open(os.path.join(folder, "audit.txt"), errors="replace") as audit:
            for fields in (line.split("\t") for line in audit):
                if len(fields) >= 4 and fields[0].rstrip(":").isdigit():
                    yield int(fields[3]), paths[fields[1].strip()]
    else:  # photorec: recup_dir.N/f<sector>[_more].<ext>, the sector counted from the image's start
        for d, _, names in os.walk(folder):
            for name in names:
                m = re.match(r"f(\d+)", name)
                if m:
                    yield int(m.group(1)) * 512, os.path.join(d, name)


def score_files(manifest, image, tool, folder):
    """Recall counts files whose bytes are those planted at their offset: a carve that took the
    right start but other sectors (a wrong end, a guessed fragment) does not count."""
    planted, starts = load(manifest)
    found = identical = other_bytes = false_inside = false_filler = 0
    with open(image, "rb") as img:
        for offset, path in recovered(tool, folder):
            found += 1
            if offset in planted:
                size = planted[offset][0]
                img.seek(offset)
                with open(path, "rb") as f:
                    same = os.path.getsize(path) == size and f.read() == img.read(size)
                identical += same
                other_bytes += not same
            elif inside_planted(planted, starts, offset):
                false_inside += 1
            else:
                false_filler += 1
    print("%s: recovered %d files" % (tool, found))
    print("recall: %d of %d planted files recovered byte-identical (%.2f%%)"
          % (identical, len(planted), 100.0 * identical / max(1, len(planted))))
    print("at a planted offset with other bytes: %d" % other_bytes)
    print_false(false_inside, false_filler)


if __name__ == "__main__":
    if sys.argv[1:2] == ["make"] and len(sys.argv) == 4:
        make(sys.argv[2], int(sys.argv[3]))
    elif sys.argv[1:2] == ["score"] and len(sys.argv) == 3:
        score(sys.argv[2])
    elif sys.argv[1:2] == ["score-files"] and len(sys.argv) == 6 and sys.argv[4] in ("foremost", "photorec"):
        score_files(*sys.argv[2:])
    else:
        sys.exit(__doc__)
