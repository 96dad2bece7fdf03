#!/usr/bin/env python3
"""Writes small files that say they hold far more than they do, to measure the program's bounds.

Each kind is a few KB to a few MB on disk; opened by a reader that trusts what it says, it would
take gigabytes of memory or of the temporary folder.

  tools/make-expanding-files.py tvd3-lacking OUT.tvd3 [--channels 100] [--rows 2000000]
      one segment names CHANNELS channels with one row each, another has ROWS rows of one
      channel: padded, every channel takes ROWS values
  tools/make-expanding-files.py tvd2-lacking OUT.tvd2 [--channels 1000] [--rows 1000000]
      the same as inline logs of a .tvd2
  tools/make-expanding-files.py telemetry-again BASE.mp4 OUT.mp4 [--samples 400000]
      BASE with a GoPro telemetry track whose SAMPLES samples all point at the same gravity
      readings (compare with BASE itself, which has none)
  tools/make-expanding-files.py sparse-stsz BASE.mp4 OUT.mp4
      BASE with a telemetry track whose table declares 100 million samples of one size
  tools/make-expanding-files.py race-info-legs OUT.tvd3 [--legs 5000000] [--width 0] [--boats 1]
      a data segment whose race information holds LEGS distinct legs, each WIDTH empty arrays
      and its number ([0], [1], ... for width 0): merged for saving, each is held plain beside
      its text, which the program refuses past the records' budget; with BOATS boats, each boat
      has such a segment (keys B1, B2, ...; B alone for one boat)
  tools/make-expanding-files.py state-windows DIR [--windows 2000]
      DIR/state.json listing WINDOWS document windows
  tools/make-expanding-files.py fuzz-seeds [CORPUS]
      each document and telemetry kind at most 64 KB, as seeds of the fuzz targets that read
      them (CORPUS: tools/fuzz-corpus)
"""
import argparse
import json
import os
import struct
import zipfile


def box(kind, *parts):
    payload = b"".join(parts)
    return struct.pack(">I4s", len(payload) + 8, kind.encode()) + payload


def full_box(kind, version, flags, *parts):
    return box(kind, struct.pack(">I", (version << 24) | flags), *parts)


def u32(*values):
    return struct.pack(">" + "I" * len(values), *values)


# --- documents ------------------------------------------------------------------------------

def dat(values, fmt):
    """A segment payload: the version, then the values little-endian."""
    return struct.pack(">I", 5) + struct.pack("<%d%s" % (len(values), fmt), *values)


def write_tvd3_lacking(out, channels, rows):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr(".orvantavio_version", "3")
        z.writestr("document.json", json.dumps({"version": "3", "mainBoatKey": "B", "boats": [{"key": "B"}]}))
        wide = "data/B/2024-05-01/0000Z/full/"
        names = ["C%d" % c for c in range(channels)]
        z.writestr(wide + "_metadata.json", json.dumps(
            {"version": 5, "length": 1, "columns": {n: {"dtype": "float32"} for n in names},
             "index": {"href": "_index.dat", "dtype": "float64"}}))
        z.writestr(wide + "_index.dat", dat([1.7e12], "d"))
        for n in names:
            z.writestr(wide + n + ".dat", dat([1.0], "f"))
        # Rows one millisecond apart repeat their bytes every few rows, which deflate packs well.
        long = "data/B/2024-05-01/0100Z/full/"
        z.writestr(long + "_metadata.json", json.dumps(
            {"version": 5, "length": rows, "columns": {"Solo": {"dtype": "float32"}},
             "index": {"href": "_index.dat", "dtype": "float64"}}))
        z.writestr(long + "_index.dat", dat([1.7e12 + 3.6e6] * rows, "d"))
        z.writestr(long + "Solo.dat", dat([2.0] * rows, "f"))


def write_tvd2_lacking(out, channels, rows):
    names = ["C%d" % c for c in range(channels)]
    wide = {"columns": names, "index": [1700000000], "values": [list(range(channels))]}
    with open(out, "w") as f:
        f.write('{"mainBoatKey":"B","boats":[{"key":"B","logFiles":[')
        f.write(json.dumps(wide))
        # A long log of one channel, then one that names every channel but fills only the first.
        for columns in (["Solo"], names):
            f.write(',{"columns":%s,"index":[' % json.dumps(columns))
            f.write(",".join(str(1700000001 + r) for r in range(rows)))
            f.write('],"values":[')
            f.write(",".join("[1]" for _ in range(rows)))
            f.write("]}")
        f.write("]}]}")


def write_race_info_legs(out, legs, width, boats):
    empties = "[]," * width
    text = '{"legs":[' + ",".join("[%s%d]" % (empties, k) for k in range(legs)) + "]}"
    keys = ["B"] if boats == 1 else ["B%d" % (b + 1) for b in range(boats)]
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr(".orvantavio_version", "3")
        z.writestr("document.json", json.dumps(
            {"version": "3", "mainBoatKey": keys[0], "boats": [{"key": key} for key in keys]}))
        for key in keys:
            segment = "data/%s/2024-05-01/0000Z/full/" % key
            z.writestr(segment + "_metadata.json", json.dumps(
                {"version": 5, "length": 1, "columns": {"SOG": {"dtype": "float32"}},
                 "index": {"href": "_index.dat", "dtype": "float64"}}))
            z.writestr(segment + "_index.dat", dat([1.7e12], "d"))
            z.writestr(segment + "SOG.dat", dat([3.0], "f"))
            z.writestr(segment + "_raceinfo.json", text)


# --- movies ---------------------------------------------------------------------------------

CONTAINERS = {"moov", "trak", "mdia", "minf", "stbl", "edts", "dinf", "udta"}


def walk(data, start, end):
    """(kind, header offset, size, header size) of the boxes between start and end."""
    pos = start
    while pos + 8 <= end:
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[pos + 8:pos + 16])[0]
            header = 16
        elif size == 0:
            size = end - pos
        if size < header or pos + size > end:
            break
        yield kind.decode("latin-1"), pos, size, header
        pos += size


def shift_chunk_offsets(moov, delta):
    """The movie box with every chunk offset moved by delta bytes."""
    moov = bytearray(moov)

    def visit(start, end):
        for kind, pos, size, header in walk(moov, start, end):
            body = pos + header
            if kind in CONTAINERS:
                visit(body, pos + size)
            elif kind == "stco":
                count = struct.unpack(">I", moov[body + 4:body + 8])[0]
                for i in range(count):
                    at = body + 8 + 4 * i
                    struct.pack_into(">I", moov, at, struct.unpack(">I", moov[at:at + 4])[0] + delta)
            elif kind == "co64":
                count = struct.unpack(">I", moov[body + 4:body + 8])[0]
                for i in range(count):
                    at = body + 8 + 8 * i
                    struct.pack_into(">Q", moov, at, struct.unpack(">Q", moov[at:at + 8])[0] + delta)

    _, _, size, header = next(walk(moov, 0, len(moov)))
    visit(header, size)
    return bytes(moov)


def gpmf(key, kind, structure, repeat, payload):
    return key.encode() + bytes([kind, structure]) + struct.pack(">H", repeat) + payload + b"\0" * (-len(payload) % 4)


def gravity_sample(vectors):
    grav = gpmf("GRAV", ord("s"), 6, vectors, struct.pack(">hhh", 0, -100, 0) * vectors)
    scal = gpmf("SCAL", ord("s"), 2, 1, struct.pack(">h", 100))
    stream = gpmf("STRM", 0, 1, len(scal + grav), scal + grav)
    return gpmf("DEVC", 0, 1, len(stream), stream)


def telemetry_trak(timescale, duration, stsz, stsc, stts, stco):
    tkhd = full_box("tkhd", 0, 3, u32(0, 0, 99, 0, duration), b"\0" * 8, b"\0" * 8,
                    u32(0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000), u32(0, 0))
    mdhd = full_box("mdhd", 0, 0, u32(0, 0, timescale, duration), struct.pack(">HH", 0x55C4, 0))
    hdlr = full_box("hdlr", 0, 0, u32(0), b"meta", b"\0" * 12, b"GoPro MET\0")
    stsd = full_box("stsd", 0, 0, u32(1), box("gpmd", b"\0" * 6, struct.pack(">H", 1)))
    nmhd = full_box("nmhd", 0, 0)
    dinf = box("dinf", full_box("dref", 0, 0, u32(1), full_box("url ", 0, 1)))
    stbl = box("stbl", stsd, stts, stsc, stsz, stco)
    return box("trak", tkhd, box("mdia", mdhd, hdlr, box("minf", nmhd, dinf, stbl)))


def with_telemetry(base, out, make_trak):
    """BASE with one more track: make_trak(offset) gives its samples' bytes and the track whose
    table places them at that offset; the samples follow the movie box in a media box of their
    own."""
    data = open(base, "rb").read()
    boxes = list(walk(data, 0, len(data)))
    moov = next((pos, size) for kind, pos, size, _ in boxes if kind == "moov")
    mdat_after = any(kind == "mdat" and pos > moov[0] for kind, pos, _, _ in boxes)
    before = data[:moov[0]]
    after = data[moov[0] + moov[1]:]
    old = data[moov[0]:moov[0] + moov[1]]
    _, _, size, header = next(walk(old, 0, len(old)))
    children = old[header:size]
    # The new movie box's size is known before the offsets: the track's size does not depend on them.
    _, trial = make_trak(0)
    grown = 8 + len(children) + len(trial)
    delta = grown - len(old) if mdat_after else 0
    if delta:
        children = shift_chunk_offsets(old, delta)[header:size]
    sample_offset = len(before) + grown + len(after) + 8
    payload, trak = make_trak(sample_offset)
    moov_box = box("moov", children, trak)
    assert len(moov_box) == grown
    with open(out, "wb") as f:
        f.write(before + moov_box + after + box("mdat", payload))


def write_telemetry_again(base, out, samples, vectors=60):
    sample = gravity_sample(vectors)

    def make(offset):
        # A second of readings per sample, the movie's length over again and again.
        trak = telemetry_trak(1000, samples * 1000, full_box("stsz", 0, 0, u32(0, samples), u32(*([len(sample)] * samples))),
                              full_box("stsc", 0, 0, u32(1, 1, 1, 1)), full_box("stts", 0, 0, u32(1, samples, 1000)),
                              full_box("stco", 0, 0, u32(samples), u32(*([offset] * samples))))
        return sample, trak

    with_telemetry(base, out, make)


def write_sparse_stsz(base, out):
    sample = gravity_sample(60)
    declared = 100_000_000

    def make(offset):
        trak = telemetry_trak(30000, declared, full_box("stsz", 0, 0, u32(len(sample), declared)),
                              full_box("stsc", 0, 0, u32(1, 1, declared, 1)), full_box("stts", 0, 0, u32(1, declared, 1)),
                              full_box("stco", 0, 0, u32(1, offset)))
        return sample, trak

    with_telemetry(base, out, make)


def write_bare_movie(out):
    """A movie box with its header only: a base for a telemetry track alone."""
    mvhd = full_box("mvhd", 0, 0, u32(0, 0, 1000, 1000), b"\0" * 80)
    with open(out, "wb") as f:
        f.write(box("ftyp", b"mp42", u32(0), b"mp42") + box("moov", mvhd))


def write_fuzz_seeds(corpus):
    documents = os.path.join(corpus, "document_load_fuzz")
    write_tvd3_lacking(os.path.join(documents, "segments-lacking-channels.tvd3"), 300, 3_000)
    write_tvd2_lacking(os.path.join(documents, "logs-lacking-channels.tvd2"), 600, 100)
    orientation = os.path.join(corpus, "orientation_streams_fuzz")
    os.makedirs(orientation, exist_ok=True)
    bare = os.path.join(orientation, "bare.mp4")
    write_bare_movie(bare)
    write_telemetry_again(bare, os.path.join(orientation, "telemetry-read-again.mp4"), 3000, 6000)
    write_sparse_stsz(bare, os.path.join(orientation, "sparse-stsz.mp4"))
    os.remove(bare)
    for folder in (documents, orientation):
        for name in os.listdir(folder):
            assert os.path.getsize(os.path.join(folder, name)) <= 65536, name


def write_state_windows(folder, windows):
    os.makedirs(folder, exist_ok=True)
    state = {"windows": [{"frame": [40 + n % 400, 40 + n % 300, 640, 400], "timeline": "hidden"}
                         for n in range(windows)]}
    with open(os.path.join(folder, "state.json"), "w") as f:
        json.dump(state, f, separators=(",", ":"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="kind", required=True)
    p = sub.add_parser("tvd3-lacking")
    p.add_argument("out")
    p.add_argument("--channels", type=int, default=100)
    p.add_argument("--rows", type=int, default=2_000_000)
    p = sub.add_parser("tvd2-lacking")
    p.add_argument("out")
    p.add_argument("--channels", type=int, default=1000)
    p.add_argument("--rows", type=int, default=1_000_000)
    p = sub.add_parser("telemetry-again")
    p.add_argument("base")
    p.add_argument("out")
    p.add_argument("--samples", type=int, default=400_000)
    p = sub.add_parser("sparse-stsz")
    p.add_argument("base")
    p.add_argument("out")
    p = sub.add_parser("race-info-legs")
    p.add_argument("out")
    p.add_argument("--legs", type=int, default=5_000_000)
    p.add_argument("--width", type=int, default=0)
    p.add_argument("--boats", type=int, default=1)
    p = sub.add_parser("state-windows")
    p.add_argument("folder")
    p.add_argument("--windows", type=int, default=2000)
    p = sub.add_parser("fuzz-seeds")
    p.add_argument("corpus", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "fuzz-corpus"))
    args = parser.parse_args()
    if args.kind == "tvd3-lacking":
        write_tvd3_lacking(args.out, args.channels, args.rows)
    elif args.kind == "tvd2-lacking":
        write_tvd2_lacking(args.out, args.channels, args.rows)
    elif args.kind == "telemetry-again":
        write_telemetry_again(args.base, args.out, args.samples)
    elif args.kind == "sparse-stsz":
        write_sparse_stsz(args.base, args.out)
    elif args.kind == "race-info-legs":
        write_race_info_legs(args.out, args.legs, args.width, args.boats)
    elif args.kind == "state-windows":
        write_state_windows(args.folder, args.windows)
    else:
        write_fuzz_seeds(args.corpus)


if __name__ == "__main__":
    main()
