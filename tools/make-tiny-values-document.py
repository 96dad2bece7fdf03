#!/usr/bin/env python3
"""Writes a document of many tiny JSON values: a .tvd3 whose document.json deflates a thousandfold,
or a .tvd2 of empty log rows.

It measures how much memory a small file can make the program use (`/usr/bin/time -v tavio --dump
OUT`): 60 MB of tiny values make a .tvd3 of about 58 KB.

  tools/make-tiny-values-document.py OUT.tvd3 --mb 60 [--kind arrays|numbers|records]
  tools/make-tiny-values-document.py OUT.tvd2 --mb 200 --kind rows
  tools/make-tiny-values-document.py OUT.tvd2 --mb 19 --kind race-info-arrays

arrays: `[]` beside the records (a member no record reads); numbers: `0` there; records: `{}` as
race records, which the program refuses past its limit; rows: `[]` as the rows of a .tvd2 log;
race-info-arrays: `[]` beside the lists of a .tvd2 log's race information, which the load looks
into.
"""
import argparse
import zipfile

ITEMS = {"arrays": "[]", "numbers": "0", "records": "{}", "rows": "[]", "race-info-arrays": "[]"}


def document_text(kind, count):
    items = ",".join([ITEMS[kind]] * count)
    if kind == "rows":
        return '{"boats":[{"key":"a","logFiles":[{"columns":["x"],"index":[],"values":[' + items + "]}]}]}"
    if kind == "race-info-arrays":
        return ('{"boats":[{"key":"a","logFiles":[{"columns":["x"],"index":[],"values":[],'
                '"raceInfo":{"legs":[],"x":[' + items + "]}}]}]}")
    member = "races" if kind == "records" else "x"
    return '{"version":"3","boats":[{"key":"a"}],"' + member + '":[' + items + "]}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--mb", type=float, default=60, help="length of the JSON text in MB (10^6 bytes)")
    parser.add_argument("--kind", choices=sorted(ITEMS), default="arrays")
    args = parser.parse_args()

    count = int(args.mb * 1_000_000) // (len(ITEMS[args.kind]) + 1)
    text = document_text(args.kind, count).encode()
    if args.kind in ("rows", "race-info-arrays"):
        with open(args.out, "wb") as out:
            out.write(text)
        return
    with zipfile.ZipFile(args.out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as out:
        out.writestr(".orvantavio_version", "3")
        out.writestr("document.json", text)


if __name__ == "__main__":
    main()
