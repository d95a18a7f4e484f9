"""The vendor table's generator: what it makes from a small registry file, how it names
and selects, what it refuses, and that the table checked in under ui/ is its output.

Needs no registry package: the registry input is the fixture beside this file.
Run: python3 tests/tools/vendor_table_generator_test.py  (CTest runs it from the build).
"""

import bisect
import importlib.util
import io
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
GENERATOR = os.path.join(ROOT, "tools", "vendor_table", "make_vendor_table.py")
FIXTURE = os.path.join(HERE, "vendor_table", "oui_fixture.csv")
EXPECTED = os.path.join(HERE, "vendor_table", "expected_records.cpp")
CHECKED_IN = os.path.join(ROOT, "ui", "vendor_table_records.cpp")
FIXTURE_THREE = 33

spec = importlib.util.spec_from_file_location("make_vendor_table", GENERATOR)
gen = importlib.util.module_from_spec(spec)
spec.loader.exec_module(gen)


def run_generator(*args):
    return subprocess.run([sys.executable, GENERATOR, *args], capture_output=True, text=True)


def without_generator_line(text):
    # The generator's own digest changes with every edit of it; the rest must not.
    return [line for line in text.splitlines() if not line.startswith("// Generator: sha256")]


def parse_table(text):
    """(records, source line values) from a generated source."""
    prefixes, names, section = [], [], None
    source = None
    for line in text.splitlines():
        if line.startswith("// Source: "):
            name, digest = line[len("// Source: "):].rstrip(".").split(", sha256 ")
            source = (name, digest)
        elif line.startswith("const VendorPrefix"):
            section = prefixes
        elif line.startswith("const char* const"):
            section = names
        elif line.startswith("    {{") and section is prefixes:
            inner, count = line.strip().rstrip(",").rsplit(", ", 1)
            prefixes.append((bytes(int(b, 16) for b in inner.strip("{}").split(", ")), int(count.rstrip("}"))))
        elif line.startswith('    "') and section is names:
            names.append(line.strip().rstrip(",")[1:-1].replace('\\"', '"').replace("\\\\", "\\"))
    return [(p, c, n) for (p, c), n in zip(prefixes, names)], source


class FixtureOutputTest(unittest.TestCase):
    def test_output_from_the_fixture_is_the_expected_source(self):
        made = run_generator(FIXTURE, "--three", str(FIXTURE_THREE))
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(EXPECTED, encoding="ascii") as f:
            expected = f.read()
        self.assertEqual(without_generator_line(made.stdout), without_generator_line(expected))

    def test_fixture_selection_takes_classes_in_order_and_cuts_ascending(self):
        with open(FIXTURE, encoding="utf-8") as f:
            registry = gen.read_registry(f)
        pinned = {bytes.fromhex(p.replace(":", "")) for p, _ in gen.PINNED_THREE}
        cases = [
            # three-byte records -> registry entries taken beside the pinned ones
            (len(pinned), []),
            (len(pinned) + 2, ["020701", "080030"]),
            (len(pinned) + 4, ["020701", "080030", "00000D", "001010"]),
            (len(pinned) + 9, ["020701", "080030", "00000D", "001010", "001020", "001030", "00E000",
                               "000100", "000101"]),
        ]
        for three, taken in cases:
            with self.subTest(three=three):
                records = gen.select(registry, three)
                got = [r[0][:3].hex().upper() for r in records if r[0][:3] not in pinned]
                self.assertEqual(got, taken)
                self.assertEqual(len(records), three)
                self.assertEqual(len({r[0] for r in records}), three, "a prefix taken twice")

    def test_a_repeated_assignment_keeps_the_name_that_sorts_first(self):
        registry = gen.read_registry(io.StringIO(
            "Registry,Assignment,Organization Name,Organization Address\n"
            "MA-L,080030,ROYAL MELBOURNE INST OF TECH,x\nMA-L,080030,CERN,y\n"
            "MA-M,0800301,Other,z\nMA-L,08003G,Bad,w\n"))
        self.assertEqual(registry, {bytes.fromhex("080030"): "CERN"})


class ShortNameTest(unittest.TestCase):
    def test_registry_names_shorten(self):
        cases = [
            ("XEROX CORPORATION", "Xerox"),
            ("OMRON TATEISI ELECTRONICS CO.", "Omron Tateisi Elec"),
            ("MATRIX CORPORATION", "Matrix"),
            ("Hon Hai Precision Ind. Co.,Ltd.", "Hon Hai Precision Ind"),
            ("Huawei Technologies Co.,Ltd", "Huawei Tech"),
            ("SHENZHEN BILIAN ELECTRONIC CO.，LTD", "Shenzhen Bilian Elec"),
            ("Weidmüller Interface GmbH & Co. KG", "Weidmuller Interface"),
            ("Sichuan\xa0AI-Link\xa0Technology\xa0Co.,\xa0Ltd.", "Sichuan AI-Link Tech"),
            ("Shenzhen YOUHUA Technology Co., Ltd\t", "Shenzhen Youhua Tech"),
            ("Straße Øresund Łódź", "Strasse Oresund Lodz"),
            ("HEWLETT-PACKARD COMPANY", "Hewlett-Packard"),
            ("CERN", "CERN"),
            ("3COM CORPORATION", "3COM"),
            ("Inc.", "Inc"),
            ("北京", "Unnamed"),
            ("Applied Interoperability and Standardisation Laboratories of the Northern Hemisphere Ltd",
             "Applied Interoperability and Standardisation Labs"),
            ("Abcdefghij" * 6, "Abcdefghij" * 5),
        ]
        for registry_name, want in cases:
            with self.subTest(registry_name=registry_name):
                got = gen.short_name(registry_name)
                self.assertEqual(got, want)
                self.assertLessEqual(len(got.encode("ascii")), gen.MAX_NAME_BYTES)


class RefusalTest(unittest.TestCase):
    def test_the_generator_writes_nothing_for_a_table_it_cannot_make(self):
        cases = [
            (["--three", "3"], "fewer records than are pinned"),
            (["--three", "500"], "the registry has"),
            # The fixture at the full size runs out of registry entries before any lookup.
            ([], "the registry has"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                made = run_generator(FIXTURE, *args)
                self.assertEqual(made.returncode, 1)
                self.assertEqual(made.stdout, "")
                self.assertIn(message, made.stderr)

    def test_the_check_names_each_fault_of_a_table(self):
        with open(CHECKED_IN, encoding="ascii") as f:
            good, _ = parse_table(f.read())
        index = {r[0][:r[1]].hex(":").upper(): i for i, r in enumerate(good)}

        def long_name(t):
            t[0] = (t[0][0], t[0][1], "Y" * 51)

        def swapped(t):
            t[5], t[6] = t[6], t[5]

        def one_aa_record_moved_low(t):
            # One record fewer above AA:00:03 moves it off the halving's path.
            del t[index["AA:00:04"]]
            moved = (bytes.fromhex("000CE2") + bytes(3), 3, "Moved")
            t.insert(bisect.bisect(t, (moved[0], moved[1])), moved)

        cases = [
            (long_name, "name of 00:00:00"),
            (swapped, "out of order"),
            (one_aa_record_moved_low, "lookup AA:00:03:01:12:34 gives 'DEC PROM AA'"),
        ]
        self.assertEqual(gen.check(good, gen.THREE_BYTE_COUNT), [])
        for damage, fault in cases:
            with self.subTest(damage=damage.__name__):
                table = list(good)
                damage(table)
                self.assertTrue(any(fault in f for f in gen.check(table, gen.THREE_BYTE_COUNT)),
                                gen.check(table, gen.THREE_BYTE_COUNT))


class CheckedInTableTest(unittest.TestCase):
    def test_the_checked_in_table_is_the_current_generators_output(self):
        with open(CHECKED_IN, encoding="ascii") as f:
            text = f.read()
        self.assertIn("// Generator: sha256 %s.\n" % gen.generator_digest(), text,
                      "the generator changed: run it again (see tools/vendor_table/README.md)")
        records, (source, digest) = parse_table(text)
        self.assertEqual(source, "oui.csv")
        self.assertEqual(gen.check(records, gen.THREE_BYTE_COUNT), [])
        self.assertEqual(gen.emit(records, source, digest, gen.generator_digest()), text,
                         "the table was edited by hand")
        longer = [(r[0][:r[1]].hex(":").upper(), r[2]) for r in records if r[1] > 3]
        self.assertEqual(longer, list(gen.LONGER))
        three = {r[0][:3].hex(":").upper(): r[2] for r in records if r[1] == 3}
        for prefix, name in gen.PINNED_THREE:
            self.assertEqual(three.get(prefix), name, prefix)
        for key, want in gen.LOOKUPS:
            self.assertEqual(gen.lookup(records, bytes.fromhex(key.replace(":", ""))), want, key)


if __name__ == "__main__":
    unittest.main()
