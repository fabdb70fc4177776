#!/usr/bin/env python3
"""Fills the Version column of an MSI File table (an .idt file of `msiinfo export`) from the files'
version resources, so that Windows Installer's file-versioning rules keep a newer program in place.

    msi_file_versions.py File.idt <folder of the files> [extra file]...

A file is found by its long name among the folder's files and the extra ones; a name that stands
twice, or a file without a version resource, keeps its empty version."""
import os
import struct
import sys


def file_version(path):
    data = open(path, 'rb').read()
    if not data.startswith(b'MZ'):
        return None
    at = data.find(struct.pack('<I', 0xFEEF04BD))  # VS_FIXEDFILEINFO's signature
    if at < 0 or at + 16 > len(data):
        return None
    ms, ls = struct.unpack_from('<II', data, at + 8)
    return '%d.%d.%d.%d' % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def main():
    idt, folder = sys.argv[1], sys.argv[2]
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            found.setdefault(name.lower(), []).append(os.path.join(root, name))
    for extra in sys.argv[3:]:
        found.setdefault(os.path.basename(extra).lower(), []).append(extra)
    lines = open(idt, encoding='utf-8', newline='').read().split('\r\n')
    header = lines[0].split('\t')
    name_at, version_at, language_at = header.index('FileName'), header.index('Version'), header.index('Language')
    filled = 0
    for i, line in enumerate(lines[3:], start=3):
        if not line:
            continue
        fields = line.split('\t')
        long_name = fields[name_at].split('|')[-1].lower()
        paths = found.get(long_name, [])
        version = file_version(paths[0]) if len(paths) == 1 else None
        if version:
            fields[version_at] = version
            if not fields[language_at]:
                fields[language_at] = '0'
            lines[i] = '\t'.join(fields)
            filled += 1
    open(idt, 'w', encoding='utf-8', newline='').write('\r\n'.join(lines))
    print('[package] File table: %d files carry their version' % filled)


main()
