#!/usr/bin/env python3
"""Writes the seed archives of the zip reader's fuzz target into tools/fuzz-corpus/zip_reader_fuzz/.

Each seed is a small archive of the kinds the reader meets: stored and deflated members, an empty
archive, a comment, and a member with an extra field. Run it again after changing this list.
"""
import io
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fuzz-corpus", "zip_reader_fuzz")


def archive(members, method, comment=b"", extra=b""):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=(2024, 3, 9, 17, 45, 30))
            info.compress_type = method
            info.extra = extra
            z.writestr(info, data)
        z.comment = comment
    return buf.getvalue()


def main():
    os.makedirs(OUT, exist_ok=True)
    doc = b'{"version":3,"boats":[{"key":"Boat_1","name":"One"},{"key":"Boat_2","name":"Two"}]}'
    seeds = {
        "empty.zip": archive([], zipfile.ZIP_STORED),
        "stored.zip": archive([(".orvantavio_version", b"3"), ("document.json", doc)], zipfile.ZIP_STORED),
        "deflated.zip": archive([("document.json", doc * 4), ("data/Boat_1/s/_index.dat", bytes(range(64)))],
                                zipfile.ZIP_DEFLATED),
        "comment.zip": archive([("a", b"x")], zipfile.ZIP_STORED, comment=b"PK note"),
        # A time stamp extra field ("UT": flags, modification time).
        "extra.zip": archive([("b\u00f6t.txt", b"sail" * 8)], zipfile.ZIP_DEFLATED,
                             extra=b"UT\x05\x00\x01\x3b\x9f\xec\x65"),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
