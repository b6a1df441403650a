#!/usr/bin/env python3
"""Writes a ZIP archive for the updater's tests.

make_zip.py OUT [--dir FOLDER] [--entry NAME=TEXT]... [--link NAME=TARGET]...
  --dir    every file and folder below FOLDER, with their permission bits
  --entry  a file entry with exactly that name (which may be unsafe on purpose)
  --link   a symbolic-link entry
"""
import os
import stat
import sys
import zipfile


def main(argv):
    out = argv[1]
    args = argv[2:]
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as zf:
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
            else:
                raise SystemExit("unknown option " + kind)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
