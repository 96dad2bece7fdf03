#!/usr/bin/env python3
"""Writes a .tvd3 document whose document.json holds one very long text: a boat name or a comment.

It measures how much memory a small file can make the program use: the archive is a few MB (the
text is one repeated letter, which deflates well), its document.json hundreds of MB.

  tools/make-big-text-document.py OUT.tvd3 --mb 200 [--field name|comment] [--from BASE.tvd3]

With --from, every member of BASE is copied (its data segments too) and the long text goes to its
main boat (the first boat when none is named): the document then shows the boat in its panes.
Without it the document holds one boat without data.
"""
import argparse
import json
import zipfile


def base_document(path):
    if not path:
        return {"version": "3", "mainBoatKey": "big", "boats": [{"key": "big", "name": "Big"}]}, None
    archive = zipfile.ZipFile(path)
    return json.loads(archive.read("document.json")), archive


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--mb", type=float, default=200, help="length of the text in MB (10^6 bytes)")
    parser.add_argument("--field", choices=["name", "comment"], default="name")
    parser.add_argument("--from", dest="base", help="a .tvd3 document to copy the rest from")
    args = parser.parse_args()

    document, archive = base_document(args.base)
    boats = document.setdefault("boats", [])
    if not boats:
        boats.append({"key": "big"})
    main_key = document.get("mainBoatKey")
    boat = next((b for b in boats if b.get("key") == main_key), boats[0])

    marker = "@@BIG@@"
    if args.field == "name":
        boat["name"] = marker
    else:
        boat.setdefault("annotations", []).append(
            {"key": "big-comment", "type": "Comment", "timestamp": 1714550400000, "comment": marker,
             "userEntry": True})
    head, tail = json.dumps(document, separators=(",", ":")).split(marker)
    text = "W" * int(args.mb * 1_000_000)

    with zipfile.ZipFile(args.out, "w", zipfile.ZIP_DEFLATED) as out:
        out.writestr("document.json", (head + text + tail).encode())
        if archive:
            for info in archive.infolist():
                if info.filename != "document.json":
                    out.writestr(info, archive.read(info.filename))


if __name__ == "__main__":
    main()
