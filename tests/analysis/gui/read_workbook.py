#!/usr/bin/env python3
"""Prints what a workbook holds as JSON, read with openpyxl and zipfile:
sheet names in order, every cell's value and boldness, column widths, and the
pictures placed on each sheet: how many, and for each its anchor cells and
offsets, its extent (EMU) and the pixel size of the picture file."""

import json
import posixpath
import re
import struct
import sys
import zipfile


def pixel_size(data):
    if data[:2] == b"BM":
        width, height = struct.unpack("<ii", data[18:26])
        return [abs(width), abs(height)]
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return list(struct.unpack(">II", data[16:24]))
    return None


def anchors(archive, drawing):
    xml = archive.read(drawing).decode()
    rels_name = posixpath.join(posixpath.dirname(drawing), "_rels", posixpath.basename(drawing) + ".rels")
    targets = dict(re.findall(r'Id="(\w+)"[^>]*Target="([^"]+)"', archive.read(rels_name).decode()))
    out = []
    for anchor in re.findall(r"<xdr:twoCellAnchor.*?</xdr:twoCellAnchor>", xml, re.S):
        def cell(tag):
            part = re.search(r"<xdr:%s>(.*?)</xdr:%s>" % (tag, tag), anchor, re.S).group(1)
            return [int(re.search(r"<xdr:%s>(\d+)</xdr:%s>" % (k, k), part).group(1))
                    for k in ("col", "colOff", "row", "rowOff")]
        ext = re.search(r'<a:ext cx="(\d+)" cy="(\d+)"', anchor)
        embed = re.search(r'r:embed="(\w+)"', anchor).group(1)
        media = posixpath.normpath(posixpath.join(posixpath.dirname(drawing), targets[embed]))
        out.append({"from": cell("from"), "to": cell("to"), "ext": [int(ext.group(1)), int(ext.group(2))],
                    "pixels": pixel_size(archive.read(media))})
    return out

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
        placed = []
        if rels in names:
            for drawing in re.findall(r'Target="\.\./drawings/(drawing\d+\.xml)"', archive.read(rels).decode()):
                pictures += archive.read("xl/drawings/" + drawing).decode().count("<xdr:pic>")
                placed += anchors(archive, "xl/drawings/" + drawing)
        out["sheets"].append({"name": sheet.title, "cells": cells, "widths": widths, "pictures": pictures,
                              "anchors": placed})
print(json.dumps(out))
