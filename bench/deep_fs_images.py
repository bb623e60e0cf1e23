#!/usr/bin/env python3
"""File-system images with deleted files for the deep-scan benchmark, and their scoring against
the original files (so that a file split around other data counts only when joined right).
  deep_fs_images.py make DIR                      DIR/ext4 and DIR/fat32: IMAGE, manifest.tsv, files/
  deep_fs_images.py score-ours DIR/KIND SCAN RECOVER
        SCAN: `tovadrin-cli --json scan IMAGE --deep`; RECOVER: `... --json recover ... --all --deep`
  deep_fs_images.py score-peer DIR/KIND foremost|photorec FOLDER
ext4: large files written with debugfs, then deleted, laid out around the file system's own
structures (tests/fixtures/make_ext4_deleted.py). fat32: files copied in with mtools, one deleted
and a larger one written into its place and on behind the next file (split in two), then all
deleted. The manifest has one line per file: offset of its first byte, size, type, name."""
import json
import os
import random
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "fixtures"))
sys.path.insert(0, here)
import make_split_images as split  # noqa: E402
import deep_scan_corpus as corpus  # noqa: E402

KINDS = ("ext4", "fat32")


def run(*cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def first_sector_of(image, data):
    """Where the file's first 4 KiB stand at a sector start of the image (the files are unique)."""
    with open(image, "rb") as f:
        body = f.read()
    probe = data[:4096]
    at = body.find(probe)
    while at >= 0 and at % 512:
        at = body.find(probe, at + 1)
    return at


def make_fat32(out):
    if not all(shutil.which(t) for t in ("mkfs.fat", "mcopy", "mdel", "pnmtojpeg")):
        return False
    rng = random.Random(20261215)
    os.makedirs(os.path.join(out, "files"), exist_ok=True)
    image = os.path.join(out, "fat32.img")
    if os.path.exists(image):
        os.remove(image)
    run("mkfs.fat", "-F", "32", "-s", "1", "-C", image, str(96 * 1024))  # FAT32 needs 65526 clusters
    files = [("a.jpg", "jpg", split.jpeg(rng, 900, 700)), ("b.mp4", "mp4", split.movie(rng, 300, False)),
             ("c.jpg", "jpg", split.jpeg(rng, 700, 500)), ("d.mp4", "mp4", split.movie(rng, 200, True))]
    late = [("e.jpg", "jpg", split.jpeg(rng, 1200, 900)), ("f.mp4", "mp4", split.movie(rng, 600, True))]
    for name, _, data in files + late:
        with open(os.path.join(out, "files", name), "wb") as f:
            f.write(data)
    for name, _, _ in files:
        run("mcopy", "-i", image, os.path.join(out, "files", name), "::" + name)
    def forget_next_free():  # FSInfo: no hint, so the next file goes into the first free cluster
        with open(image, "r+b") as f:
            f.seek(512 + 488)
            f.write(b"\xff" * 8)

    # b and d leave holes that the later, larger files fill first and then run on behind.
    run("mdel", "-i", image, "::b.mp4")
    forget_next_free()
    run("mcopy", "-i", image, os.path.join(out, "files", "e.jpg"), "::e.jpg")
    run("mdel", "-i", image, "::d.mp4")
    forget_next_free()
    run("mcopy", "-i", image, os.path.join(out, "files", "f.mp4"), "::f.mp4")
    kept = [f for f in files if f[0] in ("a.jpg", "c.jpg")] + late
    for name, _, _ in kept:
        run("mdel", "-i", image, "::" + name)
    with open(os.path.join(out, "manifest.tsv"), "w") as m:
        for name, kind, data in kept:  # b and d were overwritten in part
            m.write("%d\t%d\t%s\t%s\n" % (first_sector_of(image, data), len(data), kind, name))
    return True


def make(folder):
    for kind in KINDS:
        out = os.path.join(folder, kind)
        if kind == "ext4":
            subprocess.run([sys.executable, os.path.join(here, "..", "tests", "fixtures", "make_ext4_deleted.py"), out],
                           check=True)
            made = not os.path.exists(os.path.join(out, "skipped"))
        else:
            made = make_fat32(out)
        print("%s: %s" % (kind, "made" if made else "skipped (tools not installed)"))


def planted(folder):
    rows = {}
    with open(os.path.join(folder, "manifest.tsv")) as f:
        for line in f:
            offset, size, kind, name = line.rstrip("\n").split("\t")
            with open(os.path.join(folder, "files", name), "rb") as g:
                rows[int(offset)] = (kind, g.read())
    return rows


def report(name, rows, results):
    """results: offset -> (bytes written, damaged)."""
    exact = damaged = wrong = 0
    for offset, (_, data) in rows.items():
        if offset not in results:
            continue
        written, marked = results[offset]
        exact += written == data and not marked
        damaged += marked
        wrong += written != data and not marked
    print("%s: %d of %d deleted files byte-exact, %d marked damaged, %d written wrong without a mark"
          % (name, exact, len(rows), damaged, wrong))


def score_ours(folder, scan, recover):
    rows = planted(folder)
    offsets = {}
    with open(scan) as f:
        for line in f:
            row = json.loads(line)
            offsets[row["id"]] = row["offset"]
    results = {}
    with open(recover) as f:
        for line in f:
            row = json.loads(line)
            if row.get("written") and row["id"] in offsets:
                with open(row["target"], "rb") as g:
                    results[offsets[row["id"]]] = (g.read(), "damage" in row or "damaged" in row)
    report("tovadrin-cli recover --deep", rows, results)


def score_peer(folder, tool, out):
    rows = planted(folder)
    results = {}
    for offset, path in corpus.recovered(tool, out):
        with open(path, "rb") as g:
            results[offset] = (g.read(), False)
    report(tool, rows, results)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "score-ours":
        score_ours(*sys.argv[2:5])
    else:
        score_peer(*sys.argv[2:5])
