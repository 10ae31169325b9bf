"""One set of 10 flats (2 empty, 1 without the first addressee's postcode, Czech letters) written
by tools that are not ours, in every type the import reads, must give the same rows:
python3-dbf (DBF), Python's csv (tab, ";", blanks, quoted separators, UTF-8), a fixed-width
script (SDF), LibreOffice headless (Excel 97, SYLK, DIF), Gnumeric (Excel 5.0), scripts from
the public layouts for Excel 2.0 / MultiPlan and Lotus (kept only because xlrd and Gnumeric read
them back), and pxlib (Paradox)."""
import csv
import ctypes
import ctypes.util
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from common import run_tool, soffice_convert  # noqa: E402

import dbf  # noqa: E402
import xlrd  # noqa: E402

TOOL = sys.argv[1]
COLUMNS = [("cb", "C", 3), ("podlazi", "N", 2), ("kat", "N", 1), ("bytnizkval", "L", 1), ("typ_objekt", "C", 20),
           ("ab_obec", "C", 20), ("ab_ulice", "C", 25), ("ab_cp", "C", 8), ("ab_co", "C", 5),
           ("mesnajem", "N", 10), ("podlplocha", "N", 10), ("aktnajem", "N", 10), ("p1_adr1", "C", 26),
           ("p1_adr2", "C", 26), ("p1_ulice", "C", 25), ("p1_cp", "C", 8), ("p1_co", "C", 5), ("p1_obec", "C", 20),
           ("p1_psc", "C", 5), ("p2_adr1", "C", 26), ("p2_adr2", "C", 26), ("p2_ulice", "C", 25), ("p2_cp", "C", 8),
           ("p2_co", "C", 5), ("p2_obec", "C", 20), ("p2_psc", "C", 5), ("otherkey", "C", 20)]
NAMES = [c[0] for c in COLUMNS]
DECIMALS = {"mesnajem": 2, "podlplocha": 2, "aktnajem": 2}
EMPTY_ROWS = (3, 7)
NO_POSTCODE = 5


def flat(i):
    """Row i (1..10) as the values a user would type: text, numbers, A/N for the logical."""
    if i in EMPTY_ROWS:
        return {n: None for n in NAMES}
    return {
        "cb": str(i), "podlazi": i % 5, "kat": 1 + i % 4, "bytnizkval": "A" if i % 2 else "N",
        "typ_objekt": "Bytový dům", "ab_obec": "Plzeň", "ab_ulice": "Žižkova třída", "ab_cp": str(100 + i),
        "ab_co": "%da" % i, "mesnajem": 2500.5 + i, "podlplocha": 55.25, "aktnajem": 45.1,
        "p1_adr1": "Řehoř Čížek", "p1_adr2": None, "p1_ulice": "Úzká", "p1_cp": "12", "p1_co": None,
        "p1_obec": "Ústí nad Labem", "p1_psc": None if i == NO_POSTCODE else "40001",
        "p2_adr1": "Anežka Čížková" if i % 3 == 0 else None, "p2_adr2": None, "p2_ulice": None, "p2_cp": None,
        "p2_co": None, "p2_obec": None, "p2_psc": None, "otherkey": "K%03d" % i,
    }


FLATS = [flat(i) for i in range(1, 11)]


def expected(row):
    """What the import makes of a row: texts, numbers with their field's decimals, logicals."""
    out = []
    for name, kind, _ in COLUMNS:
        v = row[name]
        if kind == "N":
            out.append("%.*f" % (DECIMALS.get(name, 0), v or 0))
        elif kind == "L":
            out.append(v == "A")
        else:
            out.append(v or "")
    return out


def cell_text(v):
    if v is None:
        return ""
    if isinstance(v, float):
        return ("%.2f" % v)
    return str(v)


failures = []


def check(label, got, want):
    if got != want:
        failures.append("%s:\n  got  %r\n  want %r" % (label, got, want))


# --- writers that are not ours -------------------------------------------------------------

def write_dbf(path, codepage):
    spec = []
    for name, kind, width in reversed(COLUMNS):  # by name, so in another order
        spec.append("%s %s" % (name, {"C": "C(%d)" % width, "L": "L", "N": "N(%d,%d)" % (width, DECIMALS.get(name, 0))}[kind]))
    spec.append("jinepole C(5)")
    t = dbf.Table(path, "; ".join(spec), codepage=codepage, dbf_type="db3")
    t.open(dbf.READ_WRITE)
    for r in FLATS:
        rec = {}
        for name, kind, _ in COLUMNS:
            v = r[name]
            if kind == "L":
                v = v == "A"
            elif kind == "N":
                v = v or 0
            else:
                v = v or ""
            rec[name] = v
        rec["jinepole"] = "x"
        t.append(rec)
    t.append({"cb": "999", "jinepole": "smaz"})
    dbf.delete(t[-1])
    t.close()


def write_sdf(path, encoding):
    lines = []
    for r in FLATS:
        line = ""
        for name, kind, width in COLUMNS:
            v = r[name]
            if kind == "N":
                s = "" if v is None else ("%.2f" % v if name in DECIMALS else str(v))
                line += s.rjust(width)
            elif kind == "L":
                line += (v or " ")[:1]
            else:
                line += (v or "").ljust(width)
        lines.append(line.rstrip())  # short lines: the reader pads them
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode(encoding))


def write_delimited(path, encoding, delimiter, quoting):
    with open(path, "w", newline="", encoding=encoding) as f:
        w = csv.writer(f, delimiter=delimiter, quotechar='"', quoting=quoting, lineterminator="\r\n")
        for r in FLATS:
            w.writerow([cell_text(r[n]) for n in NAMES])


def biff2(path):
    """Excel 2.1 worksheet from the public record layout: BOF, CODEPAGE, cells, EOF."""
    out = bytearray()

    def rec(rid, data):
        out.extend(struct.pack("<HH", rid, len(data)) + data)
    rec(0x0009, struct.pack("<HH", 2, 0x10))
    rec(0x0042, struct.pack("<H", 1250))
    for ri, r in enumerate(FLATS):
        for ci, n in enumerate(NAMES):
            v = r[n]
            if v is None:
                continue
            if isinstance(v, (int, float)):
                rec(0x0003, struct.pack("<HH3sd", ri, ci, b"\0\0\0", float(v)))
            else:
                b = v.encode("cp1250")
                rec(0x0004, struct.pack("<HH3sB", ri, ci, b"\0\0\0", len(b)) + b)
    rec(0x000A, b"")
    with open(path, "wb") as f:
        f.write(out)


def lotus(path, version):
    """1-2-3 / Symphony worksheet from the public record layout; text in the page 1250."""
    out = bytearray()

    def rec(rid, data):
        out.extend(struct.pack("<HH", rid, len(data)) + data)
    rec(0x0000, struct.pack("<H", version))
    rec(0x0006, struct.pack("<HHHH", 0, 0, len(NAMES) - 1, len(FLATS) - 1))
    for ri, r in enumerate(FLATS):
        for ci, n in enumerate(NAMES):
            v = r[n]
            if v is None:
                continue
            if isinstance(v, (int, float)):
                rec(0x000E, struct.pack("<BHHd", 0x02, ci, ri, float(v)))
            else:
                rec(0x000F, struct.pack("<BHH", 0x71, ci, ri) + b"'" + v.encode("cp1250") + b"\0")
    rec(0x0001, b"")
    with open(path, "wb") as f:
        f.write(out)


def paradox(path):
    """A Paradox table through pxlib, which writes the 7.x header; its table name field (261
    bytes) is cut to the 79 of 4.0 and the version byte set to 4.0, which is all that differs
    for these field types in the public description."""
    lib = ctypes.util.find_library("px") or "libpx.so.0"
    px = ctypes.CDLL(lib)

    class Field(ctypes.Structure):
        _fields_ = [("name", ctypes.c_char_p), ("type", ctypes.c_char), ("len", ctypes.c_int), ("dc", ctypes.c_int)]
    px.PX_new.restype = ctypes.c_void_p
    for fn in ("PX_create_file", "PX_put_record", "PX_close", "PX_set_value"):
        getattr(px, fn).argtypes = None
    px.PX_put_data_alpha.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p]
    px.PX_put_data_double.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_double]
    px.PX_put_data_short.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_short]
    px.PX_boot()
    doc = ctypes.c_void_p(px.PX_new())
    fields, sizes = [], []
    for name, kind, width in COLUMNS:
        if kind == "N" and name in DECIMALS:
            fields.append(Field(name.encode(), b"\x06", 8, 0))
            sizes.append(8)
        elif kind == "N":
            fields.append(Field(name.encode(), b"\x03", 2, 0))
            sizes.append(2)
        else:
            fields.append(Field(name.encode(), b"\x01", width, 0))
            sizes.append(width)
    arr = (Field * len(fields))(*fields)
    tmp = path + ".7x"
    if px.PX_create_file(doc, arr, len(fields), tmp.encode(), 2) != 0:
        raise AssertionError("pxlib could not create the table")
    px.PX_set_value(doc, b"codepage", ctypes.c_float(1250))
    buf = ctypes.create_string_buffer(sum(sizes))
    for r in FLATS:
        ctypes.memset(buf, 0, len(buf))
        at = ctypes.addressof(buf)
        for (name, kind, width), size in zip(COLUMNS, sizes):
            v = r[name]
            if v is not None:
                if kind == "N" and size == 8:
                    px.PX_put_data_double(doc, at, 8, float(v))
                elif kind == "N":
                    px.PX_put_data_short(doc, at, 2, int(v))
                else:
                    px.PX_put_data_alpha(doc, at, size, v.encode("cp1250"))
            at += size
        px.PX_put_record(doc, buf)
    px.PX_close(doc)
    d = bytearray(open(tmp, "rb").read())
    if d[0x39] != 0x0C:
        raise AssertionError("pxlib wrote version 0x%02X, not 7.x" % d[0x39])
    n = d[0x21] | d[0x22] << 8
    head = d[2] | d[3] << 8
    name_at = 0x78 + 2 * n + 4 + 4 * n
    d = d[:name_at] + d[name_at:name_at + 79] + d[name_at + 261:head] + bytes(261 - 79) + d[head:]
    d[0x39] = 0x09
    with open(path, "wb") as f:
        f.write(d)


def cp1250_locale(folder):
    """A Czech locale in page 1250, compiled into a private folder: Gnumeric takes the code page
    of the Excel 5.0 files it writes from the locale's character set."""
    loc = os.path.join(folder, "locale")
    os.makedirs(loc)
    subprocess.run(["localedef", "-i", "cs_CZ", "-f", "CP1250", os.path.join(loc, "cs_CZ.CP1250")],
                   capture_output=True)
    if not os.path.isdir(os.path.join(loc, "cs_CZ.CP1250")):
        raise AssertionError("localedef could not compile cs_CZ.CP1250 (Debian package locales)")
    return loc


def read_back_biff2(path):
    book = xlrd.open_workbook(path)
    s = book.sheet_by_index(0)
    got = []
    for ri in range(len(FLATS)):
        row = [s.cell_value(ri, ci) if ri < s.nrows and ci < s.row_len(ri) else "" for ci in range(len(NAMES))]
        got.append([cell_text(v) if v != "" else "" for v in row])
    return got


def read_back_lotus(path, folder):
    out = os.path.join(folder, os.path.basename(path) + ".csv")
    subprocess.run(["ssconvert", path, out], capture_output=True, check=True)
    with open(out, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    rows += [[]] * (len(FLATS) - len(rows))
    got = []
    for r in rows:
        r = r + [""] * (len(NAMES) - len(r))
        got.append([c.encode("cp850").decode("cp1250") for c in r])
    return got


def same_numbers(rows):
    """Cells with numbers as one text whatever their reader printed (1, 1.0, 45.100000000000001)."""
    out = []
    for r in rows:
        row = []
        for c in r:
            try:
                row.append("%.2f" % float(c))
            except ValueError:
                row.append(c)
        out.append(row)
    return out


def typed_texts(r):
    return [("%.2f" % float(r[n])) if isinstance(r[n], float) else cell_text(r[n]) for n in NAMES]


def main():
    work = tempfile.mkdtemp(prefix="import-interop-")
    p = lambda name: os.path.join(work, name)  # noqa: E731
    cases = []  # (label, type code, code page, separator, file)

    write_dbf(p("byty.dbf"), "cp1250")
    cases.append(("DBF python3-dbf", "DBF", "1250", "tab", p("byty.dbf")))
    write_sdf(p("byty_sdf.txt"), "cp1250")
    cases.append(("SDF", "SDF", "1250", "tab", p("byty_sdf.txt")))
    write_delimited(p("tab.txt"), "cp1250", "\t", csv.QUOTE_MINIMAL)
    cases.append(("DELIMITED tab", "DELIMITED", "1250", "tab", p("tab.txt")))
    write_delimited(p("semi.txt"), "cp1250", ";", csv.QUOTE_ALL)
    cases.append(("DELIMITED ; quoted", "DELIMITED", "1250", ";", p("semi.txt")))
    write_delimited(p("blank.txt"), "cp1250", " ", csv.QUOTE_MINIMAL)
    cases.append(("DELIMITED blanks", "DELIMITED", "1250", "blank", p("blank.txt")))
    write_delimited(p("utf8.txt"), "utf-8", ";", csv.QUOTE_MINIMAL)
    cases.append(("DELIMITED UTF-8", "DELIMITED", "65001", ";", p("utf8.txt")))

    # Spreadsheets from a UTF-8 CSV with numbers as numbers.
    with open(p("sheet.csv"), "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        for r in FLATS:
            w.writerow(typed_texts(r))
    csv_in = "Text - txt - csv (StarCalc):44,34,76,1"
    os.makedirs(p("lo"))
    soffice_convert([p("sheet.csv")], "xls:MS Excel 97", p("lo"), csv_in)
    cases.append(("XL8 LibreOffice", "XL8", "1250", "tab", p("lo/sheet.xls")))
    soffice_convert([p("sheet.csv")], "dif:DIF:33", p("lo"), csv_in)
    cases.append(("DIF LibreOffice", "DIF", "1250", "tab", p("lo/sheet.dif")))
    # LibreOffice writes SYLK byte by byte as Latin-1: given the page 1250 bytes as Latin-1
    # characters, it writes a page 1250 file.
    with open(p("sheet.csv"), encoding="utf-8") as f:
        latin = f.read().encode("cp1250").decode("latin-1")
    with open(p("sheet_l1.csv"), "w", encoding="utf-8") as f:
        f.write(latin)
    soffice_convert([p("sheet_l1.csv")], "slk:SYLK", p("lo"), csv_in)
    cases.append(("SYLK LibreOffice", "SYLK", "1250", "tab", p("lo/sheet_l1.slk")))

    loc = cp1250_locale(work)
    env = dict(os.environ, LOCPATH=loc, LANG="C", LC_CTYPE="cs_CZ.CP1250")
    env.pop("LC_ALL", None)
    subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:excel_biff7", p("sheet.csv"), p("gnumeric5.xls")],
                   env=env, capture_output=True, check=True)
    book = xlrd.open_workbook(p("gnumeric5.xls"))
    check("Gnumeric's Excel 5.0 file", (book.biff_version, book.codepage), (50, 1250))
    cases.append(("XL5 Gnumeric", "XL5", "1250", "tab", p("gnumeric5.xls")))

    biff2(p("biff2.xls"))
    check("BIFF2 script read back by xlrd", same_numbers(read_back_biff2(p("biff2.xls"))),
          same_numbers([typed_texts(r) for r in FLATS]))
    check("BIFF2 version", xlrd.open_workbook(p("biff2.xls")).biff_version, 20)
    cases.append(("XLS script", "XLS", "1250", "tab", p("biff2.xls")))
    shutil.copy(p("biff2.xls"), p("biff2.mod"))
    cases.append(("MOD (Excel 2.1 layout)", "MOD", "1250", "tab", p("biff2.mod")))

    for code, version in (("WKS", 0x0404), ("WK1", 0x0406), ("WRK", 0x0405)):
        f = p("lotus." + code.lower())
        lotus(f, version)
        check(code + " script read back by Gnumeric", same_numbers(read_back_lotus(f, work)),
              same_numbers([typed_texts(r) for r in FLATS]))
        cases.append((code + " script", code, "1250", "tab", f))

    paradox(p("byty.db"))
    cases.append(("PDOX pxlib", "PDOX", "1250", "tab", p("byty.db")))

    want = [expected(r) for r in FLATS]
    for label, code, page, sep, path in cases:
        proc = run_tool(TOOL, "read", code, page, sep, "", path, check=False)
        if proc.returncode != 0:
            failures.append("%s: %s" % (label, proc.stderr.strip()))
            continue
        rows = [json.loads(line) for line in proc.stdout.splitlines()]
        check(label + " row count", len(rows), 10)
        check(label + " values", [r["values"] for r in rows], want)
        check(label + " failures", [r["failure"] for r in rows], [""] * 10)
        check(label + " empty rows", [i + 1 for i, r in enumerate(rows) if r["empty"]], list(EMPTY_ROWS))
        check(label + " incomplete rows", [i + 1 for i, r in enumerate(rows) if r["incomplete"] and not r["empty"]],
              [NO_POSTCODE])

    if failures:
        print("\n".join(failures))
        print("0 passed, %d failed" % len(failures))
        sys.exit(1)
    print("import interop: %d files of %d types give the same rows" % (len(cases), len({c[1] for c in cases})))
    shutil.rmtree(work, ignore_errors=True)


main()
