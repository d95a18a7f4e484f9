#!/usr/bin/env python3
"""Makes ui/vendor_table_records.cpp, the vendor table's two parallel arrays, from the
IEEE OUI registry (MA-L) as Debian's ieee-data package ships it.

Run by hand, from the top of the tree, when the table is to follow a newer registry or
the generator has changed (tools/vendor_table/README.md); the build never runs it and
never needs the package:

    apt-get install ieee-data
    python3 tools/vendor_table/make_vendor_table.py /usr/share/ieee-data/oui.csv \
        > ui/vendor_table_records.cpp

The table has three kinds of records, sorted by their six bytes with the shorter first
on equal bytes:

- the longer records (4 and 6 counted bytes) and the three-byte records this program has
  always shown under its own names (`PINNED_THREE`): they are in the table whatever the
  registry holds, and the multicast and protocol prefixes among them are in no registry;
- three-byte records from the registry, filling the three-byte part up to THREE_BYTE_COUNT.

Selection rule (which registry entries fill the table). A notebook's site survey meets
the adapters of its own time, so the table keeps the registry's oldest assignments. The
registry carries no dates, but its order of assignment shows in the numbers:
  class 0: the first-generation prefixes: every 02:xx:xx, 08:00:xx and AA:00:xx entry;
  class 1: the early 00:x0 blocks (00:00, 00:10, 00:20, ... 00:F0: the second byte's low
           four bits zero), handed out before the run of consecutive blocks;
  class 2: the other 00:xx:xx blocks (00:01 .. 00:FF), filled one after another, so that
           ascending order there is the order of assignment;
  class 3: everything else (never reached at the table's size).
Entries are taken by class, ascending address within a class, until the three-byte part
is full; the pinned prefixes are never taken twice. An assignment listed more than once
keeps the name that sorts first. With the registry of ieee-data 20220827 this takes
classes 0 and 1 whole and class 2 up to 00:0C:E1.

Short names (`short_name`): the registry's name in ASCII (accents dropped by
decomposition, a few letters spelt out, other characters dropped); legal forms at the
end dropped ("Co., Ltd.", "Inc", "GmbH & Co. KG", ...); words in capitals of five or more
letters written with one capital ("XEROX" -> "Xerox"); a few long words abbreviated
("Electronics" -> "Elec"); cut at a word boundary to at most 50 bytes.

The generator checks what it writes (counts, order, name lengths, and, at the full size,
the lookups the program relies on) and writes nothing when a check fails. `--three N`
makes a table of another size from a small registry file, for the generator's own tests.
"""

import argparse
import csv
import hashlib
import io
import os
import re
import sys
import unicodedata

THREE_BYTE_COUNT = 6530
MAX_NAME_BYTES = 50


def _hex(text):
    return bytes.fromhex(text.replace(":", ""))


# The three-byte records of this program's own naming.
PINNED_THREE = (
    [("00:00:%02X" % i, "Xerox") for i in range(10)]
    + [
        ("00:00:0A", "Omron Tateisi Elec"),
        ("00:00:0B", "Matrix"),
        ("00:00:0C", "Cisco"),
        ("00:A0:C9", "Intel-HF1-06"),
        ("01:00:5E", "McastDoD RFC 1112"),
        ("01:80:C2", "McastOSI/80"),
        ("08:00:2B", "DEC"),
        ("09:00:4C", "McstBICC"),
    ]
    + [("AA:00:%02X" % i, "DEC") for i in range(5)]
    + [
        ("FF:FF:00", "McastLANtastic"),
        ("FF:FF:01", "McastLANtastic"),
    ]
)

LONGER = (
    [
        ("01:00:0C:CC:CC:CC", "Mcast Cisco Discovery"),
        ("01:80:C2:00:01:00", "Mcast ANSI FDDI"),
        ("01:80:C2:00:01:10", "Mcast ANSI FDDI"),
        ("01:80:C2:00:01:20", "Mcast ANSI FDDI"),
        ("03:00:00:00:00:10", "OS/2CM"),
        ("03:00:00:00:00:40", "OS/2CM"),
        ("08:00:2B:20", "DEC"),
    ]
    + [("08:00:2B:%02X" % i, "DEC") for i in range(0x23, 0x30)]
    + [
        ("08:00:2B:E0", "DEC VAXFT"),
        ("08:00:2B:F0", "DEC VAXFT"),
        ("09:00:09:00:00:01", "McastHPProbe"),
        ("09:00:09:00:00:05", "McastHPDTC"),
        ("09:00:2B:04", "Mcast DEC LAST"),
        ("10:DD:00:FF:FF:FF", "Mcast UB-Boot"),
        ("10:DD:01:00:00:00", "Mcast UB-Span"),
        ("AA:00:03:00", "DEC UNA"),
        ("AA:00:03:01", "DEC PROM AA"),
        ("AA:00:03:02", "DEC Misc"),
        ("AA:00:03:03", "DEC NI20"),
        ("AA:00:04:00", "DEC PhIV"),
        ("AB:00:03:00", "DEC Old LAT"),
        ("AB:00:04:00", "DEC Multicast"),
        ("AB:00:04:01", "DECnet LAVC"),
        ("CF:00:00:00:00:00", "Loopback"),
    ]
)

# Lookups the program relies on; at the full size each must give its name.
LOOKUPS = [
    ("00:00:0C:12:34:56", "Cisco"),
    ("00:00:00:00:00:00", "Xerox"),
    ("01:00:5E:7F:FF:FA", "McastDoD RFC 1112"),
    ("01:80:C2:00:01:10", "Mcast ANSI FDDI"),
    ("CF:00:00:00:00:00", "Loopback"),
    ("08:00:2B:23:00:01", "DEC"),
    ("AA:00:03:01:12:34", "DEC"),
    ("08:00:2B:99:99:99", ""),
    ("FF:FF:FF:FF:FF:FF", ""),
]

# Letters that decomposition leaves alone, spelt in ASCII; other non-ASCII is dropped.
_SPELT = {
    "ß": "ss", "Æ": "AE", "æ": "ae", "Ø": "O", "ø": "o", "Œ": "OE", "œ": "oe",
    "Ł": "L", "ł": "l", "Đ": "D", "đ": "d", "Þ": "Th", "þ": "th", "ı": "i",
    "‘": "'", "’": "'", "“": '"', "”": '"', "–": "-", "—": "-",
}

# Legal forms dropped from the end of a name (compared without dots, case-insensitive).
_LEGAL = {
    "inc", "incorporated", "corp", "corporation", "co", "company", "ltd", "ltda", "limited",
    "llc", "lp", "llp", "plc", "gmbh", "mbh", "ag", "kg", "sa", "sas", "sau", "sarl", "spa",
    "srl", "sl", "bv", "nv", "oy", "oyj", "ab", "as", "a/s", "aps", "asa", "pty", "pte",
    "kk", "sdn", "bhd", "&", "and", "-",
}

_ABBREVIATIONS = {
    "electronics": "Elec", "electronic": "Elec", "technology": "Tech", "technologies": "Tech",
    "communications": "Comm", "communication": "Comm", "international": "Intl",
    "corporation": "Corp", "manufacturing": "Mfg", "laboratories": "Labs", "laboratory": "Lab",
    "engineering": "Eng", "industries": "Ind", "industrial": "Ind",
    "telecommunications": "Telecom", "telecommunication": "Telecom", "information": "Info",
    "instruments": "Instr", "equipment": "Equip", "semiconductor": "Semi",
}


def ascii_text(text):
    """The text in printable ASCII: accents dropped, a few letters spelt out, the rest
    of what is not ASCII dropped, runs of white space made one space."""
    out = []
    for ch in unicodedata.normalize("NFKD", text):
        ch = _SPELT.get(ch, ch)
        if ch.isspace():
            out.append(" ")
        elif all(" " <= c <= "~" for c in ch):
            out.append(ch)
    return " ".join("".join(out).split())


def _plain(word):
    return word.replace(".", "").lower()


def _word_case(word):
    """A word in capitals of five letters or more gets one capital (each part of a
    hyphenated word on its own); shorter ones stay, being mostly initials."""
    parts = word.split("-")
    return "-".join(p.capitalize() if len(p) >= 5 and p.isalpha() and p.isupper() else p for p in parts)


def short_name(registry_name):
    """The short owner name of a registry entry, at most MAX_NAME_BYTES of ASCII."""
    text = ascii_text(registry_name)
    words = [w for w in re.split(r"[\s,]+", text) if w]
    while len(words) > 1 and _plain(words[-1].strip("()")) in _LEGAL:
        words.pop()
    words = [_word_case(w) for w in words]
    words = [_ABBREVIATIONS.get(w.lower(), w) for w in words]
    name = " ".join(words).rstrip(" .,&-")
    if not name:
        name = text.strip() or "Unnamed"
    while len(name) > MAX_NAME_BYTES and " " in name:
        name = name.rsplit(" ", 1)[0].rstrip(" .,&-")
    return name[:MAX_NAME_BYTES]


def read_registry(stream):
    """{three address bytes: registry name} from an MA-L CSV; an assignment listed more
    than once keeps the name that sorts first."""
    names = {}
    for row in csv.DictReader(stream):
        if row.get("Registry") != "MA-L":
            continue
        assignment = row["Assignment"].strip().upper()
        if not re.fullmatch(r"[0-9A-F]{6}", assignment):
            continue
        key = bytes.fromhex(assignment)
        name = row["Organization Name"]
        if key not in names or name < names[key]:
            names[key] = name
    return names


def selection_class(prefix):
    """The class of a registry entry in the selection rule (0 is taken first)."""
    if prefix[0] == 0x02 or prefix[:2] in (b"\x08\x00", b"\xaa\x00"):
        return 0
    if prefix[0] == 0x00 and prefix[1] & 0x0F == 0:
        return 1
    if prefix[0] == 0x00:
        return 2
    return 3


def select(registry, three_count):
    """The three-byte records: the pinned ones and registry entries by the selection rule,
    as (6 bytes, 3, name), unsorted."""
    pinned = {_hex(p): n for p, n in PINNED_THREE}
    if three_count < len(pinned):
        raise ValueError("the three-byte part holds fewer records than are pinned")
    records = [(p + bytes(3), 3, n) for p, n in pinned.items()]
    order = sorted((p for p in registry if p not in pinned), key=lambda p: (selection_class(p), p))
    wanted = three_count - len(pinned)
    if len(order) < wanted:
        raise ValueError("the registry has %d entries to take, %d wanted" % (len(order), wanted))
    records += [(p + bytes(3), 3, short_name(registry[p])) for p in order[:wanted]]
    return records


def build_table(registry, three_count):
    records = select(registry, three_count)
    for prefix, name in LONGER:
        b = _hex(prefix)
        records.append((b + bytes(6 - len(b)), len(b), name))
    records.sort(key=lambda r: (r[0], r[1]))
    return records


def lookup(records, key):
    """The vendor table's search: halving until a record's counted bytes equal the key's."""
    lo, hi = 0, len(records)
    while True:
        mid = lo + (hi - lo) // 2
        address, count, name = records[mid]
        mine, theirs = key[:count], address[:count]
        if mine == theirs:
            return name
        if mine < theirs:
            if mid == hi:
                return ""
            hi = mid
        else:
            if mid == lo:
                return ""
            lo = mid


def check(records, three_count):
    """The faults of a table, as texts (none for a good one)."""
    faults = []
    counts = {c: sum(1 for r in records if r[1] == c) for c in (3, 4, 6)}
    if counts != {3: three_count, 4: 25, 6: 11} or len(records) != sum(counts.values()):
        faults.append("record counts %s" % counts)
    for a, b in zip(records, records[1:]):
        if (a[0], a[1]) >= (b[0], b[1]):
            faults.append("out of order at %s" % a[0].hex(":"))
    for address, count, name in records:
        if not name or len(name) > MAX_NAME_BYTES or not all(" " <= c <= "~" for c in name):
            faults.append("name of %s: %r" % (address[:count].hex(":"), name))
        if any(address[count:]):
            faults.append("bytes past the count in %s" % address.hex(":"))
    if three_count == THREE_BYTE_COUNT:
        for key, want in LOOKUPS:
            got = lookup(records, _hex(key))
            if got != want:
                faults.append("lookup %s gives %r, not %r" % (key, got, want))
    return faults


def _c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def emit(records, source_name, source_digest, generator_digest):
    """The C++ source of the table."""
    out = io.StringIO()
    w = out.write
    w("// Generated by tools/vendor_table/make_vendor_table.py: do not edit; run the generator.\n")
    w("// Source: %s, sha256 %s.\n" % (source_name, source_digest))
    w("// Generator: sha256 %s.\n" % generator_digest)
    w("// Records: %d (%d of 3 bytes, %d of 4, %d of 6).\n" % (
        len(records), *(sum(1 for r in records if r[1] == c) for c in (3, 4, 6))))
    w("\n#include \"ui/vendor_table_records.h\"\n\nnamespace qrv::ui {\n\n")
    w("const VendorPrefix kVendorPrefixes[VendorTable::kRecordCount] = {\n")
    for address, count, _ in records:
        w("    {{%s}, %d},\n" % (", ".join("0x%02X" % b for b in address), count))
    w("};\n\nconst char* const kVendorNames[VendorTable::kRecordCount] = {\n")
    for _, _, name in records:
        w("    %s,\n" % _c_string(name))
    w("};\n\n}  // namespace qrv::ui\n")
    return out.getvalue()


def generator_digest():
    with open(os.path.abspath(__file__), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main(argv):
    parser = argparse.ArgumentParser(description="Makes the vendor table's C++ source from oui.csv.")
    parser.add_argument("registry", help="the MA-L registry as CSV (ieee-data's oui.csv)")
    parser.add_argument("--three", type=int, default=THREE_BYTE_COUNT,
                        help="three-byte records in the table (default %(default)s)")
    args = parser.parse_args(argv)
    with open(args.registry, "rb") as f:
        raw = f.read()
    registry = read_registry(io.StringIO(raw.decode("utf-8")))
    try:
        records = build_table(registry, args.three)
    except ValueError as e:
        print("make_vendor_table: %s" % e, file=sys.stderr)
        return 1
    faults = check(records, args.three)
    if faults:
        for fault in faults:
            print("make_vendor_table: %s" % fault, file=sys.stderr)
        return 1
    sys.stdout.write(emit(records, os.path.basename(args.registry), hashlib.sha256(raw).hexdigest(),
                          generator_digest()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
