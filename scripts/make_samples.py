#!/usr/bin/env python3
"""Makes the sample workbooks in resources/Samples: small tables whose formatting runs far past
them, the kind of bloat the program removes.

    Quarterly Sales.xlsx   sales by region; banded rows to row 30,000 and a fill down to the
                           sheet's last row, 1,048,576
    Inventory.xls          stock list; alternate columns shaded from F across to IV, the last
                           column of the format, on the first 300 rows
    Budget.ods             monthly budget; alternating row fills down to row 200,000
    Staff Hours.xlsx       two sheets: hours with borders down to row 20,000, and rates with
                           filled cells across to column AMJ, the 1,024th

Each workbook is written as flat ODS text and converted by LibreOffice (headless, with a
private profile, so a running LibreOffice of the user's is left alone). The script then opens
every result again (converting it to CSV) to check its table, and checks that it is clearly
larger than the same workbook without the far formatting.

Usage: scripts/make_samples.py [output folder]     (default: resources/Samples)
Set QUILLMARSH_SOFFICE to use another soffice than /usr/lib/libreoffice/program/soffice.
"""

import csv
import os
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

SOFFICE = os.environ.get("QUILLMARSH_SOFFICE", "/usr/lib/libreoffice/program/soffice")

# Output formats: file extension and LibreOffice export filter.
FILTERS = {
    "xlsx": "xlsx:Calc MS Excel 2007 XML",
    "xls": "xls:MS Excel 97",
    "ods": "ods:calc8",
}

# CSV of the first sheet, UTF-8, cells as shown (so number formats are checked too).
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true,false,false,1"

# A bloated workbook must be at least this many times the size of its lean twin.
MIN_GROWTH = 4.0

STYLES = """
  <number:number-style style:name="N0">
   <number:number number:decimal-places="0" number:min-decimal-places="0"
     number:min-integer-digits="1" number:grouping="true"/>
  </number:number-style>
  <number:number-style style:name="N2">
   <number:number number:decimal-places="2" number:min-decimal-places="2"
     number:min-integer-digits="1" number:grouping="true"/>
  </number:number-style>
  <style:style style:name="wide" style:family="table-column">
   <style:table-column-properties style:column-width="3.6cm"/>
  </style:style>
  <style:style style:name="narrow" style:family="table-column">
   <style:table-column-properties style:column-width="2.4cm"/>
  </style:style>
  <style:style style:name="head" style:family="table-cell">
   <style:table-cell-properties fo:background-color="#1f7a6d"/>
   <style:text-properties fo:color="#ffffff" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="num" style:family="table-cell" style:data-style-name="N0"/>
  <style:style style:name="money" style:family="table-cell" style:data-style-name="N2"/>
  <style:style style:name="total" style:family="table-cell" style:data-style-name="N0">
   <style:text-properties fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="label" style:family="table-cell">
   <style:text-properties fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="band1" style:family="table-cell">
   <style:table-cell-properties fo:background-color="#e3f2ef"/>
  </style:style>
  <style:style style:name="band2" style:family="table-cell">
   <style:table-cell-properties fo:background-color="#fdf3d8"/>
  </style:style>
  <style:style style:name="yellow" style:family="table-cell">
   <style:table-cell-properties fo:background-color="#fff2cc"/>
  </style:style>
  <style:style style:name="grid" style:family="table-cell">
   <style:table-cell-properties fo:border="0.74pt solid #7f8c96"/>
  </style:style>
  <style:style style:name="gridfill" style:family="table-cell">
   <style:table-cell-properties fo:border="0.74pt solid #7f8c96" fo:background-color="#e3f2ef"/>
  </style:style>
"""


def document(tables):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
        ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
        ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
        ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
        ' xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"'
        ' xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"'
        ' xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"'
        ' office:version="1.3"'
        ' office:mimetype="application/vnd.oasis.opendocument.spreadsheet">\n'
        f" <office:automatic-styles>{STYLES} </office:automatic-styles>\n"
        " <office:body><office:spreadsheet>\n" + "".join(tables) + " </office:spreadsheet></office:body>\n"
        "</office:document>\n"
    )


# ---------------------------------------------------------------------------------------------
# Cells and rows as flat ODS text.


def text_cell(value, style=None):
    style_attr = f' table:style-name="{style}"' if style else ""
    return (
        f'<table:table-cell office:value-type="string"{style_attr}>'
        f"<text:p>{escape(value)}</text:p></table:table-cell>"
    )


def number_cell(value, style="num"):
    return (
        f'<table:table-cell table:style-name="{style}" office:value-type="float"'
        f' office:value="{value}"><text:p>{value}</text:p></table:table-cell>'
    )


def formula_cell(formula, value, style="total"):
    # The result is stored with the formula, as a spreadsheet saves it; converting does not
    # recalculate.
    return (
        f'<table:table-cell table:style-name="{style}" table:formula="of:={formula}"'
        f' office:value-type="float" office:value="{value}"><text:p>{value}</text:p>'
        "</table:table-cell>"
    )


def empty_cells(count, style=None):
    if count <= 0:
        return ""
    style_attr = f' table:style-name="{style}"' if style else ""
    repeat = f' table:number-columns-repeated="{count}"' if count > 1 else ""
    return f"<table:table-cell{style_attr}{repeat}/>"


def row(cells, repeat=1):
    repeat_attr = f' table:number-rows-repeated="{repeat}"' if repeat > 1 else ""
    return f"<table:table-row{repeat_attr}>{cells}</table:table-row>\n"


def table(name, columns, rows):
    return f'  <table:table table:name="{name}">{columns}\n{"".join(rows)}  </table:table>\n'


def banded_rows(count, width, styles):
    """count rows of width cells, the fills taking turns row by row."""
    return [row(empty_cells(width, styles[i % len(styles)])) for i in range(count)]


# ---------------------------------------------------------------------------------------------
# The workbooks. Each gives its tables and the first sheet's expected CSV lines.

LAST_ROW = 1048576


def quarterly_sales(bloated):
    regions = [
        ("North", [18250, 19400, 21075, 24310]),
        ("South", [15980, 16220, 17505, 19990]),
        ("East", [22140, 21875, 23060, 26450]),
        ("West", [19730, 20515, 22980, 25125]),
        ("Central", [12405, 13090, 13870, 15660]),
        ("Online", [27310, 29945, 33120, 39875]),
    ]
    columns = '<table:table-column table:style-name="wide"/>' + (
        '<table:table-column table:style-name="narrow" table:number-columns-repeated="5"/>'
    )
    rows = [row("".join(text_cell(t, "head") for t in ("Region", "Q1", "Q2", "Q3", "Q4", "Year")))]
    expected = [["Region", "Q1", "Q2", "Q3", "Q4", "Year"]]
    for i, (region, values) in enumerate(regions, start=2):
        rows.append(
            row(
                text_cell(region, "label")
                + "".join(number_cell(v) for v in values)
                + formula_cell(f"SUM([.B{i}:.E{i}])", sum(values))
            )
        )
        expected.append([region] + [f"{v:,}" for v in values] + [f"{sum(values):,}"])
    last = len(regions) + 1
    totals = [sum(v[k] for _, v in regions) for k in range(4)]
    sums = "".join(
        formula_cell(f"SUM([.{c}2:.{c}{last}])", t) for c, t in zip("BCDEF", totals + [sum(totals)])
    )
    rows.append(row(text_cell("Total", "label") + sums))
    expected.append(["Total"] + [f"{t:,}" for t in totals] + [f"{sum(totals):,}"])
    if bloated:
        used = len(rows)
        banded_to = 30000
        rows += banded_rows(banded_to - used, 6, ["band1", "band2"])
        rows.append(row(empty_cells(6, "yellow"), LAST_ROW - banded_to))
    return [table("Sales", columns, rows)], expected


def inventory(bloated):
    items = [
        ("Copper wire 2.5 mm", "Reel", 42, 18.90),
        ("Junction box", "Piece", 315, 2.45),
        ("Cable ties 200 mm", "Bag", 88, 4.10),
        ("Wall socket, white", "Piece", 160, 3.75),
        ("Circuit breaker 16 A", "Piece", 54, 11.20),
        ("Insulating tape", "Roll", 230, 0.95),
        ("Conduit 20 mm", "Length", 76, 6.30),
        ("Light switch", "Piece", 140, 2.90),
        ("Terminal block", "Strip", 65, 1.85),
        ("LED panel 600x600", "Piece", 24, 38.50),
    ]
    columns = '<table:table-column table:style-name="wide"/>' + (
        '<table:table-column table:style-name="narrow" table:number-columns-repeated="4"/>'
    )
    heads = ("Item", "Unit", "In stock", "Unit price", "Value")
    # Shading in alternate columns from F across to IV, the last column of the format.
    far = "".join(empty_cells(1, "band1" if c % 2 else "band2") for c in range(251))
    rows = [row("".join(text_cell(t, "head") for t in heads) + (far if bloated else ""))]
    expected = [list(heads)]
    for i, (item, unit, count, price) in enumerate(items, start=2):
        cells = (
            text_cell(item)
            + text_cell(unit)
            + number_cell(count)
            + number_cell(f"{price:.2f}", "money")
            + formula_cell(f"[.C{i}]*[.D{i}]", f"{count * price:.2f}", "money")
        )
        if bloated:
            cells += far
        rows.append(row(cells))
        expected.append([item, unit, str(count), f"{price:.2f}", f"{count * price:,.2f}"])
    if bloated:  # and on the empty rows below the table, down to row 300
        rows.append(row(empty_cells(5) + far, 300 - len(rows)))
    return [table("Stock", columns, rows)], expected


def budget(bloated):
    months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun"]
    lines = [
        ("Rent", [1450] * 6),
        ("Salaries", [8200, 8200, 8350, 8350, 8350, 8600]),
        ("Utilities", [310, 295, 270, 240, 215, 205]),
        ("Marketing", [600, 450, 900, 750, 500, 1200]),
        ("Travel", [180, 0, 420, 260, 0, 390]),
        ("Supplies", [145, 130, 160, 150, 170, 140]),
    ]
    columns = '<table:table-column table:style-name="wide"/>' + (
        '<table:table-column table:style-name="narrow" table:number-columns-repeated="7"/>'
    )
    heads = ["Cost"] + months + ["Total"]
    rows = [row("".join(text_cell(t, "head") for t in heads))]
    expected = [heads]
    for i, (name, values) in enumerate(lines, start=2):
        rows.append(
            row(
                text_cell(name, "label")
                + "".join(number_cell(v) for v in values)
                + formula_cell(f"SUM([.B{i}:.G{i}])", sum(values))
            )
        )
        expected.append([name] + [f"{v:,}" for v in values] + [f"{sum(values):,}"])
    if bloated:
        rows += banded_rows(200000 - len(rows), 8, ["band1", "band2"])
    return [table("Budget", columns, rows)], expected


def staff_hours(bloated):
    staff = [
        ("A. Moreno", [8, 8, 7.5, 8, 6]),
        ("B. Okafor", [7, 7, 7, 7, 7]),
        ("C. Lindqvist", [8.5, 8, 8, 8.5, 4]),
        ("D. Tanaka", [6, 6, 6, 6, 6]),
        ("E. Novak", [8, 0, 8, 8, 8]),
    ]
    days = ["Mon", "Tue", "Wed", "Thu", "Fri"]
    columns = '<table:table-column table:style-name="wide"/>' + (
        '<table:table-column table:style-name="narrow" table:number-columns-repeated="6"/>'
    )
    heads = ["Name"] + days + ["Week"]
    rows = [row("".join(text_cell(t, "head") for t in heads))]
    expected = [heads]

    def hours(h):
        return f"{h:g}"

    for i, (name, values) in enumerate(staff, start=2):
        rows.append(
            row(
                text_cell(name, "label")
                + "".join(number_cell(hours(v), "money") for v in values)
                + formula_cell(f"SUM([.B{i}:.F{i}])", hours(sum(values)), "money")
            )
        )
        expected.append([name] + [f"{v:.2f}" for v in values] + [f"{sum(values):.2f}"])
    if bloated:  # borders down to row 20,000, every other row filled as well
        rows += banded_rows(20000 - len(rows), 7, ["grid", "gridfill"])
    hours_table = table("Hours", columns, rows)

    rates = [("A. Moreno", 24.50), ("B. Okafor", 22.00), ("C. Lindqvist", 27.75),
             ("D. Tanaka", 21.25), ("E. Novak", 23.40)]
    rate_rows = [row(text_cell("Name", "head") + text_cell("Rate", "head")
                     + (empty_cells(1022, "yellow") if bloated else ""))]
    for name, rate in rates:
        far = empty_cells(1022, "band1") if bloated else ""  # across to AMJ, column 1,024
        rate_rows.append(row(text_cell(name) + number_cell(f"{rate:.2f}", "money") + far))
    if bloated:
        rate_rows += banded_rows(30 - len(rate_rows), 1024, ["band1", "band2"])
    rates_table = table("Rates", '<table:table-column table:style-name="wide"/>'
                        '<table:table-column table:style-name="narrow"/>', rate_rows)
    return [hours_table, rates_table], expected


SAMPLES = [
    ("Quarterly Sales", "xlsx", quarterly_sales),
    ("Inventory", "xls", inventory),
    ("Budget", "ods", budget),
    ("Staff Hours", "xlsx", staff_hours),
]


# ---------------------------------------------------------------------------------------------
# Conversion and checks.


def convert(work, profile, sources, target, outdir):
    """Converts the .fods files to target (a key of FILTERS, or "csv") into outdir."""
    spec = CSV_FILTER if target == "csv" else FILTERS[target]
    subprocess.run(
        [
            SOFFICE,
            "--headless",
            "--norestore",
            f"-env:UserInstallation=file://{profile}",
            "--convert-to",
            spec,
            "--outdir",
            outdir,
            *sources,
        ],
        check=True,
        cwd=work,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    # soffice reports success even when a file could not be written: look for each result.
    for source in sources:
        stem = os.path.splitext(os.path.basename(source))[0]
        made = [f for f in os.listdir(outdir) if f.startswith(stem)] if os.path.isdir(outdir) else []
        if not made:
            sys.exit(f"LibreOffice did not convert {source} to {target}")


def first_sheet_lines(path):
    with open(path, newline="", encoding="utf-8") as f:
        reader = csv.reader(f)
        lines = []
        for fields in reader:
            while fields and fields[-1] == "":
                fields.pop()
            if fields:
                lines.append(fields)
        return lines


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "Samples")
    os.makedirs(out, exist_ok=True)

    with tempfile.TemporaryDirectory(prefix="quillmarsh-samples-") as work:
        profile = os.path.join(work, "profile")
        expected = {}
        for variant in ("bloated", "lean"):
            os.makedirs(os.path.join(work, variant))
            for name, _, make in SAMPLES:
                tables, lines = make(variant == "bloated")
                expected[name] = lines
                with open(os.path.join(work, variant, name + ".fods"), "w", encoding="utf-8") as f:
                    f.write(document(tables))
            for ext in FILTERS:
                sources = [os.path.join(variant, n + ".fods") for n, e, _ in SAMPLES if e == ext]
                convert(work, profile, sources, ext, os.path.join(work, variant, "out"))

        failures = []
        for name, ext, _ in SAMPLES:
            file_name = f"{name}.{ext}"
            bloated = os.path.join(work, "bloated", "out", file_name)
            lean = os.path.join(work, "lean", "out", file_name)

            # Opened again: the first sheet reads back as the table that was written.
            csv_dir = os.path.join(work, "csv", name)
            convert(work, profile, [bloated], "csv", csv_dir)
            (csv_name,) = os.listdir(csv_dir)  # named after the workbook and its first sheet
            got = first_sheet_lines(os.path.join(csv_dir, csv_name))
            want = expected[name]
            if got != want:
                failures.append(f"{file_name}: reads back as {got[:3]}..., not {want[:3]}...")

            size, lean_size = os.path.getsize(bloated), os.path.getsize(lean)
            growth = size / lean_size
            print(f"{file_name}: {size:,} bytes, {growth:.0f} times its {lean_size:,} without the far formatting")
            if growth < MIN_GROWTH:
                failures.append(f"{file_name}: only {growth:.1f} times larger than without the far formatting")
            shutil.copyfile(bloated, os.path.join(out, file_name))

        if failures:
            for failure in failures:
                print("FAILED:", failure, file=sys.stderr)
            sys.exit(1)


if __name__ == "__main__":
    main()
