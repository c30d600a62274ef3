#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Writes the demo address book in demo-cards/: a dozen people, a few with photos, a few
that appear twice (exported from two address books), in vCard 2.1, 3.0 and 4.0."""
import base64, os, struct, zlib

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "demo-cards")


def avatar(rgb, size=48):
    """A small PNG: a coloured disc on white."""
    rows = []
    c = (size - 1) / 2
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            inside = (x - c) ** 2 + (y - c) ** 2 <= (size / 2.2) ** 2
            row += bytes(rgb if inside else (255, 255, 255))
        rows.append(bytes(row))
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def fold(line):
    data = line.encode("utf-8")
    parts, first = [], True
    while data:
        limit = 75 if first else 74
        cut = min(limit, len(data))
        while cut < len(data) and (data[cut] & 0xC0) == 0x80:
            cut -= 1
        parts.append((b"" if first else b" ") + data[:cut])
        data, first = data[cut:], False
    return b"\r\n".join(parts)


def card3(fn, family, given, emails=(), tels=(), photo=None, org=None, extra=()):
    lines = ["BEGIN:VCARD", "VERSION:3.0", f"N:{family};{given};;;", f"FN:{fn}"]
    for i, e in enumerate(emails):
        lines.append(f"EMAIL;TYPE=INTERNET{',PREF' if i == 0 else ''}:{e}")
    for kind, t in tels:
        lines.append(f"TEL;TYPE={kind}:{t}")
    if org:
        lines.append(f"ORG:{org}")
    lines += list(extra)
    if photo:
        lines.append("PHOTO;ENCODING=b;TYPE=PNG:" + base64.b64encode(avatar(photo)).decode())
    lines.append("END:VCARD")
    return b"\r\n".join(fold(l) for l in lines) + b"\r\n"


def write(path, data):
    full = os.path.join(out, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)


write("work/ana-mueller.vcf", card3("Ana Müller", "Müller", "Ana", ["ana.mueller@example.com"],
                                    [("WORK,VOICE", "+49 30 1234567")], photo=(220, 90, 60), org="Vantor GmbH"))
write("home/ana.vcf", card3("Ana Müller", "Müller", "Ana", ["ana@example.org"], [("CELL", "+49 170 5550101")]))
write("work/jean-luc-picard.vcf", card3("Jean-Luc Picard", "Picard", "Jean-Luc", ["captain@example.net"],
                                        [("WORK", "+33 1 40 00 00 01")], photo=(40, 90, 200)))
write("phone/picard.vcf", card3("Jean-Luc Picard", "Picard", "Jean-Luc", [], [("CELL", "+33 6 12 34 56 78")]))
write("work/sofia-garcia.vcf", card3("Sofía García", "García", "Sofía", ["sofia.garcia@example.com", "sofia@example.es"],
                                     [("CELL", "+34 600 123 456")], photo=(60, 160, 90)))
write("home/chen-wei.vcf", card3("陈伟", "陈", "伟", ["chen.wei@example.cn"], [("HOME", "+86 10 1234 5678")],
                                 extra=["NOTE:Met at the Qt conference\\, 2025"]))
write("home/olu.vcf", card3("Olúwásẹun Adébáyọ̀", "Adébáyọ̀", "Olúwásẹun", ["olu@example.ng"], [("CELL", "+234 803 000 0000")]))
write("work/mark-jones.vcf", card3("Mark Jones", "Jones", "Mark", ["mark.jones@example.co.uk"], [("WORK", "+44 20 7946 0000")]))
# The same man as exported by an older phone: vCard 2.1, quoted-printable, bare parameters.
write("phone/mark.vcf", b"BEGIN:VCARD\r\nVERSION:2.1\r\nN:Jones;Mark;;;\r\nFN:Mark Jones\r\n"
      b"TEL;CELL;PREF:+44 7700 900123\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Plays=20cello=0D=0Aon Sundays\r\nEND:VCARD\r\n")
# vCard 4.0 with a tel: URI and PREF.
write("phone/zoe.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zoë Kovač\r\nN:Kovač;Zoë;;;\r\n"
      "EMAIL;PREF=1:zoe@example.hr\r\nEMAIL:zoe.kovac@example.com\r\n"
      "TEL;VALUE=uri;TYPE=cell:tel:+385-91-555-0199\r\nEND:VCARD\r\n".encode())
write("work/amara-okafor.vcf", card3("Amara Okafor", "Okafor", "Amara", ["amara@example.com"], [("WORK", "+1 415 555 0134")],
                                     photo=(150, 60, 170)))
write("home/lars.vcf", card3("Lars Nilsson", "Nilsson", "Lars", ["lars.nilsson@example.se"], []))
write("home/priya.vcf", card3("Priya Raman", "Raman", "Priya", ["priya@example.in"], [("CELL", "+91 98765 43210")]))
write("work/priya-raman.vcf", card3("Priya Raman", "Raman", "Priya", ["priya.raman@example.com"], [("WORK", "+91 80 4000 1000")]))
write("home/yuki.vcf", card3("田中 由紀", "田中", "由紀", ["yuki.tanaka@example.jp"], [("HOME", "+81 3 1234 5678")]))
