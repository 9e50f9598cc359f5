#!/usr/bin/env python3
"""Prints what a workbook holds as JSON, read with openpyxl and zipfile:
sheet names in order, every cell's value and boldness, column widths, and the
pictures placed on each sheet."""

import json
import re
import sys
import zipfile

import openpyxl

path = sys.argv[1]
book = openpyxl.load_workbook(path)
out = {"sheets": []}
with zipfile.ZipFile(path) as archive:
    names = archive.namelist()
    for index, sheet in enumerate(book.worksheets, start=1):
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is not None:
                    cells[cell.coordinate] = {"value": cell.value, "type": cell.data_type, "bold": bool(cell.font.b)}
        widths = {letter: dim.width for letter, dim in sheet.column_dimensions.items() if dim.width}
        rels = "xl/worksheets/_rels/sheet%d.xml.rels" % index
        pictures = 0
        if rels in names:
            for drawing in re.findall(r'Target="\.\./drawings/(drawing\d+\.xml)"', archive.read(rels).decode()):
                pictures += archive.read("xl/drawings/" + drawing).decode().count("<xdr:pic>")
        out["sheets"].append({"name": sheet.title, "cells": cells, "widths": widths, "pictures": pictures})
print(json.dumps(out))
