"""Every export type in code pages 1250 and 852, read back by readers that are not ours:
python3-dbf and dbfread (DBF, with the version byte), Python's csv (DELIMITED), a fixed-width
split (SDF), python3-xlrd and LibreOffice (Excel 2.0 and 5.0), LibreOffice (SYLK, DIF) and
Gnumeric's ssconvert (Lotus and Symphony)."""
import csv
import datetime
import glob
import io
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from common import latin1_as, run_tool, soffice_convert  # noqa: E402

import dbf  # noqa: E402
import dbfread  # noqa: E402
import xlrd  # noqa: E402

TOOL = sys.argv[1]
CODECS = {1250: "cp1250", 852: "cp852"}
NAMES = ["JMENO", "CASTKA", "POCET", "DATUM", "PLATNY", "POZNAMKA"]
# The sample foreigntool writes: text with trailing blanks, a quote, the separators; negative
# and zero numbers; an empty date; both logicals; memos, one empty.
ROWS = [
    ["Žluťoučký kůň", 1234.5, 7, datetime.date(2008, 2, 29), True, "úpěl ďábelské ódy"],
    ['Řekl "ano"; jistě', -0.05, -3, None, False, ""],
    ["a|b\tc", 0.0, 0, datetime.date(2010, 12, 31), True, "x;y"],
]
failures = []


def check(label, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (label, got, want))


def norm_sheet(rows):
    """Rows of a sheet reader as the sample's types: numbers rounded, dates as dates, T/F."""
    out = []
    for r in rows:
        r = list(r) + [""] * (6 - len(r))
        out.append([
            r[0],
            round(float(r[1]), 2),
            int(round(float(r[2]))),
            r[3] if isinstance(r[3], datetime.date) or r[3] is None else None,
            {"T": True, "F": False}.get(r[4], r[4]),
            r[5],
        ])
    return out


def parse_date(s):
    s = s.strip()
    if not s:
        return None
    for fmt in ("%Y/%m/%d", "%d.%m.%Y", "%Y%m%d", "%Y-%m-%d", "%m/%d/%y", "%m/%d/%Y"):
        try:
            return datetime.datetime.strptime(s, fmt).date()
        except ValueError:
            pass
    # A day number of the 1900 system.
    return datetime.date(1899, 12, 30) + datetime.timedelta(days=int(float(s)))


def csv_rows(path, encoding, decode=None):
    with open(path, newline="", encoding=encoding) as f:
        rows = list(csv.reader(f))
    if decode:
        rows = [[decode(c) for c in r] for r in rows]
    return rows


def sheet_from_csv(label, rows):
    check(label + " heading", rows[0][:6], NAMES)
    body = [[r[0], r[1], r[2], parse_date(r[3]), r[4], r[5] if len(r) > 5 else ""] for r in rows[1:]]
    check(label, norm_sheet(body), ROWS)


def check_dbf(label, path, version, codec):
    t = dbfread.DBF(path, encoding=codec)
    check(label + " version", t.header.dbversion, version)
    got = [[r[n] for n in NAMES] for r in t]
    want = [[r[0], r[1], r[2], r[3], r[4], r[5] or None] for r in ROWS]
    check(label + " dbfread", got, want)
    d = dbf.Table(path, codepage={"cp1250": "cp1250", "cp852": "cp852"}[codec])
    d.open()
    got = [[r[0].rstrip(), r[1], r[2], r[3], r[4], r[5].rstrip()] for r in d]
    d.close()
    check(label + " python3-dbf", got, [[r[0], r[1], r[2], r[3], r[4], r[5]] for r in ROWS])


def main():
    work = tempfile.mkdtemp(prefix="export-interop-")
    lo_files = {}
    for page, codec in CODECS.items():
        folder = os.path.join(work, str(page))
        os.makedirs(folder)
        p = lambda name: os.path.join(folder, name)  # noqa: E731

        for code, version in (("", 0x30), ("FOX2X", 0xF5), ("DBASE3", 0x83)):
            name = "T%s.DBF" % (code or "VFP")
            run_tool(TOOL, "write", code, str(page), "tab", p(name))
            check_dbf("DBF %s %d" % (code or "current", page), p(name), version, codec)
            if code == "DBASE3":
                check("DBASE3 memo file", os.path.exists(p("TDBASE3.DBT")), True)

        run_tool(TOOL, "write", "SDF", str(page), "tab", p("t.txt"))
        with open(p("t.txt"), "rb") as f:
            data = f.read()
        check("SDF line ends", data.count(b"\r\n"), 3)
        rows = []
        for line in data.decode(codec).split("\r\n")[:-1]:
            check("SDF width", len(line), 20 + 10 + 4 + 8 + 1)
            rows.append([line[0:20].rstrip(), float(line[20:30]), int(line[30:34]), parse_date(line[34:42]),
                         {"T": True, "F": False}[line[42]], ""])
        check("SDF %d" % page, rows, [r[:5] + [""] for r in ROWS])

        for sep, arg in (("\t", "tab"), (";", ";"), (" ", "blank"), ("|", "|")):
            run_tool(TOOL, "write", "DELIMITED", str(page), arg, p("d.txt"))
            with open(p("d.txt"), newline="", encoding=codec) as f:
                raw = f.read()
            check("DELIMITED line ends", raw.count("\r\n"), 3)
            rows = list(csv.reader(io.StringIO(raw), delimiter=sep, quotechar='"'))
            got = [[r[0], float(r[1]), int(r[2]), parse_date(r[3]), {"T": True, "F": False}[r[4]], r[5]] for r in rows]
            check("DELIMITED %r %d" % (sep, page), got, ROWS)

        for code in ("XLS", "XL5"):
            run_tool(TOOL, "write", code, str(page), "tab", p(code.lower() + ".xls"))
            book = xlrd.open_workbook(p(code.lower() + ".xls"))
            check(code + " biff", book.biff_version, 20 if code == "XLS" else 50)
            check(code + " codepage", book.codepage, page)
            s = book.sheet_by_index(0)
            check(code + " heading", s.row_values(0), NAMES)
            body = []
            for r in range(1, s.nrows):
                cells = s.row(r)
                date = None
                if cells[3].ctype == xlrd.XL_CELL_DATE or (cells[3].ctype == xlrd.XL_CELL_NUMBER):
                    date = parse_date(str(cells[3].value))
                body.append([cells[0].value, cells[1].value, cells[2].value, date, cells[4].value, cells[5].value])
            check("%s %d xlrd" % (code, page), norm_sheet(body), ROWS)
            lo_files[p(code.lower() + ".xls")] = (None, None)

        run_tool(TOOL, "write", "SYLK", str(page), "tab", p("t.slk"))
        run_tool(TOOL, "write", "DIF", str(page), "tab", p("t.dif"))
        lo_files[p("t.slk")] = ("SYLK", codec)
        # LibreOffice reads DIF in the page its filter option names (rtl text encodings).
        lo_files[p("t.dif")] = ("DIF:%d" % {1250: 33, 852: 25}[page], None)

        for code in ("WKS", "WK1", "WRK"):
            src = p("t." + code.lower())
            run_tool(TOOL, "write", code, str(page), "tab", src)
            out = p(code.lower() + ".csv")
            subprocess.run(["ssconvert", src, out], capture_output=True, check=True)
            # Gnumeric reads Lotus text as code page 850, every byte a character of it.
            rows = csv_rows(out, "utf-8", lambda c: c.encode("cp850").decode(codec))
            sheet_from_csv("%s %d ssconvert" % (code, page), rows)

    outdir = os.path.join(work, "lo")
    os.makedirs(outdir)
    by_folder = {}
    for i, src in enumerate(lo_files):
        by_folder.setdefault(os.path.dirname(src), []).append(src)
    for folder, files in by_folder.items():
        for src in files:
            dest = os.path.join(outdir, os.path.basename(folder) + "-" + os.path.basename(src).replace(".", "_"))
            os.makedirs(dest)
            infilter, codec = lo_files[src]
            soffice_convert([src], "csv:Text - txt - csv (StarCalc):44,34,76", dest, infilter)
            got = glob.glob(os.path.join(dest, "*.csv"))
            if not got:
                failures.append("LibreOffice did not read %s" % src)
                continue
            rows = csv_rows(got[0], "utf-8", (lambda c, k=codec: latin1_as(c, k)) if codec else None)
            sheet_from_csv("LibreOffice %s" % src[len(work):], rows)

    if failures:
        print("\n".join(failures))
        print("0 passed, %d failed" % len(failures))
        sys.exit(1)
    print("export interop: every type and code page read back")


main()
