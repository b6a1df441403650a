#!/usr/bin/env python3
"""Writes a ZIP archive for the updater's tests.

make_zip.py OUT [--dir FOLDER] [--entry NAME=TEXT]... [--link NAME=TARGET]...
  --dir    every file and folder below FOLDER, with their permission bits
  --entry  a file entry with exactly that name (which may be unsafe on purpose)
  --link   a symbolic-link entry
  --zeros  NAME=BYTES: a file entry of that many zero bytes
  --understate NAME: after writing, the entry NAME declares one byte less than it holds
             (in its local header and its directory record alike)
  --descriptors: every entry is written with a data descriptor after its data
             (sizes and checksum follow the data, as a writer that cannot seek does)
"""
import os
import stat
import struct
import sys
import zipfile


class Unseekable:
    """A file that cannot seek, so the writer puts sizes in data descriptors."""

    def __init__(self, f):
        self.f = f

    def write(self, b):
        return self.f.write(b)

    def flush(self):
        self.f.flush()

    def tell(self):
        raise OSError("not seekable")

    def seekable(self):
        return False


def understate(out, name):
    data = bytearray(open(out, "rb").read())
    with zipfile.ZipFile(out) as zf:
        local = zf.getinfo(name).header_offset
    size = struct.unpack_from("<I", data, local + 22)[0]
    struct.pack_into("<I", data, local + 22, size - 1)
    pos = data.find(b"PK\x01\x02")
    while pos >= 0:
        n, m, k = struct.unpack_from("<HHH", data, pos + 28)
        if data[pos + 46:pos + 46 + n] == name.encode():
            struct.pack_into("<I", data, pos + 24, size - 1)
        pos = data.find(b"PK\x01\x02", pos + 46 + n + m + k)
    open(out, "wb").write(bytes(data))


def main(argv):
    out = argv[1]
    args = argv[2:]
    descriptors = "--descriptors" in args
    args = [a for a in args if a != "--descriptors"]
    understated = []
    raw = open(out, "wb")
    target = Unseekable(raw) if descriptors else raw
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zf:
        i = 0
        while i < len(args):
            kind, value = args[i], args[i + 1]
            i += 2
            if kind == "--dir":
                for root, dirs, files in os.walk(value):
                    dirs.sort()
                    for name in sorted(dirs):
                        full = os.path.join(root, name)
                        info = zipfile.ZipInfo(os.path.relpath(full, value) + "/")
                        info.external_attr = (stat.S_IFDIR | 0o755) << 16
                        zf.writestr(info, b"")
                    for name in sorted(files):
                        full = os.path.join(root, name)
                        zf.write(full, os.path.relpath(full, value))
            elif kind == "--entry":
                name, _, text = value.partition("=")
                info = zipfile.ZipInfo(name)
                info.external_attr = (stat.S_IFREG | 0o644) << 16
                zf.writestr(info, text)
            elif kind == "--link":
                name, _, target = value.partition("=")
                info = zipfile.ZipInfo(name)
                info.create_system = 3
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
                zf.writestr(info, target)
            elif kind == "--zeros":
                name, _, count = value.partition("=")
                info = zipfile.ZipInfo(name)
                info.external_attr = (stat.S_IFREG | 0o644) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                left = int(count)
                with zf.open(info, "w", force_zip64=left > 0x7FFFFFFF) as f:
                    block = bytes(1 << 20)
                    while left > 0:
                        f.write(block[:min(left, len(block))])
                        left -= min(left, len(block))
            elif kind == "--understate":
                understated.append(value)
            else:
                raise SystemExit("unknown option " + kind)
    raw.close()
    for name in understated:
        understate(out, name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
