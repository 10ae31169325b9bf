#!/usr/bin/python3
"""The generated TABLENEW read by an independent reader (dbfread): every table of the schema with
its fields, types, widths and decimals, the rows of the CSV files, the container backlinks and the
files each table must and must not have.

usage: test_tablenew.py TABLENEW_FOLDER SCHEMA_FILE XBTOOL"""
import csv
import os
import subprocess
import sys
import unittest
from decimal import Decimal

import dbfread

FOLDER = SCHEMA = XBTOOL = None


def parse_schema(path):
    """tables -> {'free', 'fields': [(name, type, width, decimals)], 'tags', 'rows'}"""
    db, cp, tables, cur = None, None, {}, None
    widths = {"L": 1, "D": 8, "M": 4, "I": 4, "B": 8, "Y": 8}
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    for line in lines:
        w = line.split()
        if not w or w[0].startswith("#"):
            continue
        if w[0] == "database":
            db, cp = w[1], int(w[2])
        elif w[0] == "table":
            cur = {"free": "free" in w[2:], "fields": [], "tags": [], "rows": None}
            if "same" in w:
                cur["fields"] = list(tables[w[w.index("same") + 1]]["fields"])
            tables[w[1]] = cur
        elif w[0] == "field":
            t = w[2].upper()
            nums = [int(x) for x in w[3:5] if x.isdigit()]
            width = widths.get(t, nums[0] if nums else 0)
            dec = nums[1] if t == "N" and len(nums) > 1 else (4 if t == "Y" else 0)
            cur["fields"].append((w[1].upper(), t, width, dec))
        elif w[0] == "tag":
            cur["tags"].append(w[1])
        elif w[0] == "rows":
            cur["rows"] = w[1]
    return db, cp, tables


def find(name):
    for f in os.listdir(FOLDER):
        if f.upper() == name.upper():
            return os.path.join(FOLDER, f)
    return None


def header(path):
    with open(path, "rb") as f:
        return f.read(32 * 200)


class TableNew(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.db, cls.cp, cls.tables = parse_schema(SCHEMA)

    def read(self, name, **kw):
        path = find(name + ".DBF")
        self.assertIsNotNone(path, name)
        return dbfread.DBF(path, encoding="cp%d" % self.cp, char_decode_errors="strict", **kw)

    def test_every_table_as_the_schema_says(self):
        for name, spec in self.tables.items():
            with self.subTest(table=name):
                t = self.read(name, load=True)
                got = [(f.name, f.type, f.length, f.decimal_count) for f in t.fields if f.name != "_NullFlags"]
                self.assertEqual(got, spec["fields"])
                h = header(t.filename)
                self.assertEqual(h[0], 0x30)
                self.assertEqual(h[29], {1250: 0xC8, 852: 0x64}[self.cp])
                has_memo = any(f[1] == "M" for f in spec["fields"])
                self.assertEqual(find(name + ".FPT") is not None, has_memo)
                self.assertEqual(find(name + ".CDX") is not None, bool(spec["tags"]))
                self.assertEqual(h[28], (1 if spec["tags"] else 0) | (2 if has_memo else 0))
                # Member tables point at the container, free tables at nothing.
                end = 32 + 32 * (len(t.fields)) + 1
                backlink = h[end:end + 263].rstrip(b"\0").decode("ascii")
                self.assertEqual(backlink, "" if spec["free"] else self.db + ".DBC")
                if spec["rows"] is None:
                    self.assertEqual(len(t.records), 0)

    def test_rows_are_those_of_the_csv_files(self):
        for name, spec in self.tables.items():
            if spec["rows"] is None:
                continue
            with self.subTest(table=name):
                t = self.read(name, load=True)
                with open(os.path.join(os.path.dirname(SCHEMA), spec["rows"]), encoding="utf-8") as f:
                    rows = list(csv.DictReader(f))
                self.assertEqual(len(t.records), len(rows))
                types = {n: ty for n, ty, _, _ in spec["fields"]}
                for rec, row in zip(t.records, rows):
                    for col, text in row.items():
                        if col == "zdroj":
                            continue
                        got = rec[col.upper()]
                        if types[col.upper()] == "N":
                            self.assertEqual(Decimal(str(got or 0)), Decimal(text or "0"), col)
                        else:
                            self.assertEqual((got or "").rstrip(), text.rstrip(), col)

    def test_config_has_exactly_one_row(self):
        t = self.read("CONFIG", load=True)
        self.assertEqual(len(t.records), 1)
        self.assertTrue(2007 <= t.records[0]["ROK"] <= 2010)

    def test_mmr_tables_have_every_region_and_group(self):
        for year in range(2007, 2011):
            with self.subTest(year=year):
                t = self.read("MMR%d" % year, load=True)
                regions = [r["TEXT"].strip() for r in t.records if r["UROVEN"] == 1]
                self.assertEqual(regions[-2:], ["Praha", "Brno"])
                self.assertEqual(len(regions), 15)
                indexes = [r["INDEX"] for r in t.records]
                self.assertEqual(len(set(indexes)), len(indexes))
                groups = {(r["KRAJ"], r["OBLAST"]) for r in t.records if r["UROVEN"] == 2}
                for r in t.records:
                    if r["UROVEN"] == 3:
                        self.assertIn((r["KRAJ"], r["OBLAST"]), groups)
                self.assertEqual(len(groups), 13 * 4)

    def test_def_otop_holds_the_verified_row(self):
        t = self.read("DEF_OTOP", load=True)
        self.assertEqual([(r["KOEFICIENT"], r["OBJEKT"].strip()) for r in t.records],
                         [(1.0, "Místnost bytu s otopným tělesem")])

    def test_container_files_exist(self):
        for ext in (".DBC", ".DCT", ".DCX"):
            self.assertIsNotNone(find(self.db + ext), ext)
        h = header(find(self.db + ".DBC"))
        self.assertEqual(h[28], 0x07)

    def test_xbtool_check_passes_every_table(self):
        files = [find(n + ".DBF") for n in self.tables] + [find(self.db + ".DBC")]
        for f in files:
            with self.subTest(file=f):
                r = subprocess.run([XBTOOL, "check", f], capture_output=True, text=True)
                self.assertEqual((r.returncode, r.stdout.strip()), (0, "OK"), r.stdout + r.stderr)


if __name__ == "__main__":
    FOLDER, SCHEMA, XBTOOL = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
