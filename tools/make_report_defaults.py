#!/usr/bin/python3
"""Makes the report definitions (.rpd), their form workbooks (.xlsx) and the
workbook import's templates (.epd) that the program ships in
resources/reports/ (run by hand; the results are committed). Each layout is
given once here, so a definition, its form and its template always agree:
the labels of the form stand beside or above the cells the definition fills.

usage: make_report_defaults.py [OUTDIR]   (default: resources/reports)"""
import datetime
import os
import sys
from xml.sax.saxutils import quoteattr

import openpyxl
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.utils import get_column_letter

here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "reports")

# A header field: (row, first label column, last label column, value column,
# last value column, label, item key).
# A body column: (column, label, item key).
LAYOUTS = [
    dict(name="エンティティ定義書", header="ENTITY", body="ATTR", output=1,
         widths=[5, 20, 20, 14, 6, 6, 6, 7, 14, 30],
         fields=[(3, 1, 2, 3, 5, "エンティティ名", "ENTITYNAME"), (3, 6, 8, 9, 10, "テーブル名", "ENTITYP-NAME"),
                 (4, 1, 2, 3, 5, "スキーマ", "ENTITYSCHEMA"), (4, 6, 8, 9, 10, "DBマッピング", "ENTITYDBMAPPING"),
                 (5, 1, 2, 3, 10, "エンティティ定義", "ENTITYCOMMENT")],
         body_top=8, body_count=30,
         columns=[(1, "No.", "SEQ"), (2, "属性名", "ATTRNAME"), (3, "カラム名", "COLUMNNAME"),
                  (4, "データ型", "DATATYPE"), (5, "長さ", "LENGTH"), (6, "精度", "SCALE"), (7, "必須", "NULL"),
                  (8, "主キー", "PK"), (9, "デフォルト値", "DEFVALUE"), (10, "属性定義", "ATTRCOMMENT")],
         # The entity's indexes, written below its attributes.
         body2=[(1, "SEQ"), (2, "INDEXNAME"), (3, "INDEXP-NAME"), (9, "INDEXCOLUMNNAME"),
                (10, "INDEXCOLUMNP-NAME")],
         template=True),
    dict(name="インデックス一覧", header="MODEL", body="INDEX", output=0,
         # The type column holds "重複不可キー(ファンクション索引)" whole.
         widths=[5, 18, 18, 18, 18, 32, 24, 24, 30],
         fields=[(3, 1, 2, 3, 5, "モデル名", "MODELNAME"), (3, 6, 6, 7, 9, "作成者", "AUTHOR")],
         body_top=6, body_count=40,
         columns=[(1, "No.", "SEQ"), (2, "エンティティ名", "ENTITYNAME"), (3, "テーブル名", "ENTITYP-NAME"),
                  (4, "インデックス名", "INDEXNAME"), (5, "物理名", "INDEXP-NAME"), (6, "タイプ", "I-TYPE"),
                  (7, "列(論理)", "INDEXCOLUMNNAME"), (8, "列(物理)", "INDEXCOLUMNP-NAME"),
                  (9, "インデックス定義", "INDEXCOMMENT")],
         template=True),
    dict(name="インデックス定義書", header="INDEX", body="INDEXCOLUMN", output=1,
         widths=[5, 20, 20, 14, 6, 6, 6, 30],
         fields=[(3, 1, 2, 3, 4, "インデックス名", "INDEXNAME"), (3, 5, 6, 7, 8, "物理名", "INDEXP-NAME"),
                 (4, 1, 2, 3, 4, "エンティティ名", "ENTITYNAME"), (4, 5, 6, 7, 8, "テーブル名", "ENTITYP-NAME"),
                 (5, 1, 2, 3, 4, "タイプ", "I-TYPE"), (6, 1, 2, 3, 8, "インデックス定義", "INDEXCOMMENT")],
         body_top=9, body_count=20,
         columns=[(1, "No.", "SEQ"), (2, "属性名", "ATTRNAME"), (3, "カラム名", "COLUMNNAME"),
                  (4, "データ型", "DATATYPE"), (5, "長さ", "LENGTH"), (6, "精度", "SCALE"), (7, "必須", "NULL"),
                  (8, "属性定義", "ATTRCOMMENT")]),
    dict(name="ビュー定義書", header="VIEW", body="VIEWCOLUMN", output=1,
         widths=[5, 22, 40, 20, 30],
         fields=[(3, 1, 2, 3, 3, "ビュー名", "VIEWNAME"), (3, 4, 4, 5, 5, "物理名", "VIEWP-NAME"),
                 (4, 1, 2, 3, 3, "スキーマ", "VIEWSCHEMA"), (4, 4, 4, 5, 5, "DBマッピング", "VIEWDBMAPPING"),
                 (5, 1, 2, 3, 5, "ビュー定義", "VIEWCOMMENT"), (6, 1, 2, 3, 5, "条件式", "WHERE"),
                 (7, 1, 2, 3, 5, "DDL文", "SQL")],
         body_top=10, body_count=30,
         columns=[(1, "No.", "SEQ"), (2, "列名", "VIEWCOLUMNNAME"), (3, "列式", "VIEWCOLUMNVALUE"),
                  (4, "別名", "VIEWCOLUMNALIAS"), (5, "列定義", "VIEWCOLUMNCOMMENT")],
         template=True),
    dict(name="ドメイン定義書", header="DOMAIN", body="ATTR", output=1,
         widths=[5, 20, 20, 20, 20, 30],
         fields=[(3, 1, 2, 3, 3, "ドメイン名", "DOMAINNAME"), (3, 4, 4, 5, 6, "カラム名", "COLUMNNAME"),
                 (4, 1, 2, 3, 3, "データ型", "DATATYPE"), (4, 4, 4, 5, 6, "必須", "NULL"),
                 (5, 1, 2, 3, 3, "長さ", "LENGTH"), (5, 4, 4, 5, 6, "精度", "SCALE"),
                 (6, 1, 2, 3, 3, "グループ", "DOMAINGROUPNAME"), (6, 4, 4, 5, 6, "コード定義", "CODEDEFINE"),
                 (7, 1, 2, 3, 3, "デフォルト値", "DEFVALUE"), (7, 4, 4, 5, 6, "制約値", "RULEVALUE"),
                 (8, 1, 2, 3, 6, "ドメイン定義", "DOMAINCOMMENT")],
         body_top=11, body_count=30,
         columns=[(1, "No.", "SEQ"), (2, "エンティティ名", "ENTITYNAME"), (3, "テーブル名", "ENTITYP-NAME"),
                  (4, "属性名", "ATTRNAME"), (5, "カラム名", "COLUMNNAME"), (6, "属性定義", "ATTRCOMMENT")]),
    dict(name="コード定義書", header="CODEDEFINE", body="DEFINES", output=1,
         widths=[14, 20, 40],
         fields=[(3, 1, 1, 2, 3, "コード定義名", "CODEDEFINENAME")],
         body_top=6, body_count=30,
         columns=[(1, "No.", "SEQ"), (2, "コード", "CODE"), (3, "コード名", "CODENAME")]),
    dict(name="オブジェクト一覧", header="OBJECTLIST", body="OBJECTINFO", output=1,
         widths=[5, 24, 24, 14, 16, 40],
         fields=[(3, 1, 2, 3, 4, "オブジェクトタイプ", "OBJECTTYPE")],
         body_top=6, body_count=40,
         columns=[(1, "No.", "SEQ"), (2, "オブジェクト名", "OBJECTLNAME"), (3, "物理名", "OBJECTPNAME"),
                  (4, "スキーマ", "OBJECTSCHEMA"), (5, "DBマッピング", "DBMAPPING"), (6, "定義", "OBJECTDEFINE")]),
]

THIN = Side(style="thin")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
LABEL_FILL = PatternFill("solid", fgColor="DDEBF7")
FONT = "Noto Sans CJK JP"


def definition_text(layout):
    """The definition file exactly as the program writes it."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<ERD ERD-VERSION="3">',
             f'    <REPORT XLS={quoteattr(layout["name"] + ".xlsx")} BODYTOP="{layout["body_top"]}" '
             f'BODYCOUNT="{layout["body_count"]}" OUTPUTTYPE="{layout["output"]}" COLOUTPUTTYPE="0" '
             f'HEADER="{layout["header"]}" BODY="{layout["body"]}">']
    cells = [("HEADER", key, row, col) for row, _, _, col, _, _, key in layout["fields"]]
    cells += [("BODY", key, 1, col) for col, _, key in layout["columns"]]
    cells += [("BODY2", key, 1, col) for col, key in layout.get("body2", [])]
    for tag, key, row, col in cells:
        lines.append(f'        <{tag} NAME="{key}" ROW="{row}" COL="{col}"/>')
    lines += ["    </REPORT>", "</ERD>", ""]
    return "\n".join(lines)


def styled(cell, *, label=False, bold=False, size=10):
    cell.font = Font(name=FONT, size=size, bold=bold or label)
    cell.border = BOX
    cell.alignment = Alignment(vertical="top", wrap_text=not label, horizontal="center" if label else None)
    if label:
        cell.fill = LABEL_FILL


def boxed(ws, row, first, last, **kw):
    for c in range(first, last + 1):
        styled(ws.cell(row=row, column=c), **kw)
    if last > first:
        ws.merge_cells(start_row=row, start_column=first, end_row=row, end_column=last)


def form(layout):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = layout["name"]
    last = len(layout["widths"])
    for i, w in enumerate(layout["widths"]):
        ws.column_dimensions[get_column_letter(i + 1)].width = w
    ws.cell(row=1, column=1, value=layout["name"]).font = Font(name=FONT, size=16, bold=True)
    ws.merge_cells(start_row=1, start_column=1, end_row=1, end_column=last)
    ws.cell(row=1, column=1).alignment = Alignment(horizontal="center")
    for row, lf, ll, vf, vl, label, _ in layout["fields"]:
        boxed(ws, row, lf, ll, label=True)
        ws.cell(row=row, column=lf, value=label)
        boxed(ws, row, vf, vl)
    top = layout["body_top"]
    for col, label, _ in layout["columns"]:
        styled(ws.cell(row=top - 1, column=col, value=label), label=True)
    for r in range(top, top + layout["body_count"]):
        for c in range(1, last + 1):
            styled(ws.cell(row=r, column=c))
    ws.print_area = f"A1:{get_column_letter(last)}{top + layout['body_count'] - 1}"
    # Absolute, or printing does not repeat the heading row on each page.
    ws.print_title_rows = f"${top - 1}:${top - 1}"
    ws.page_setup.orientation = "landscape"
    ws.page_setup.paperSize = ws.PAPERSIZE_A4
    ws.page_setup.fitToWidth = 1
    ws.page_setup.fitToHeight = 0
    ws.sheet_properties.pageSetUpPr.fitToPage = True
    stamp = datetime.datetime(2026, 1, 1)
    wb.properties.created = stamp
    wb.properties.modified = stamp
    wb.properties.creator = "Krerano"
    return wb


def main():
    os.makedirs(out, exist_ok=True)
    for layout in LAYOUTS:
        text = definition_text(layout).encode("utf-8")
        with open(os.path.join(out, layout["name"] + ".rpd"), "wb") as f:
            f.write(text)
        if layout.get("template"):
            with open(os.path.join(out, layout["name"] + ".epd"), "wb") as f:
                f.write(text)
        form(layout).save(os.path.join(out, layout["name"] + ".xlsx"))
    # The resource list the build compiles in.
    names = sorted(os.listdir(out))
    with open(os.path.join(out, "..", "reports.qrc"), "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/">\n'
                + "".join(f"    <file>reports/{n}</file>\n" for n in names) + "  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
