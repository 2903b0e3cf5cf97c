#!/usr/bin/env python3
"""xlate_host read on design files made by ogr2ogr (2D and 3D) against what ogrinfo lists.

For every element ogrinfo lists, the reader's records (format 0x200) give its kind, level,
colour and coordinates (to a design unit after the unit scale), and its native listing (format
0x1000) its type, level, colour index and graphic group; a text, which the entity map has no row
for, gives no record but the converter's and the reader's messages, and reading goes on. A
polygon with a hole, a region cell, is read by the cell reader: into one GPlane record (its
shapes give none of their own), or, when its rings make no plane, into its shapes' records and a
GGroup record named after the cell that lists them. The graphic group ends the output as a GGroup record of its
members, which come before it.

usage: gdal_read.py XLATE_HOST
"""
import sys

from gdal_common import cell_components, check, ogrinfo, over_design_files, run

FEATURES = [
    ({"Level": 5, "ColorIndex": 3, "GraphicGroup": 7}, {"type": "LineString", "coordinates": [[0, 0, 1], [10, 5, 2]]}),
    ({"Level": 6, "ColorIndex": 4, "GraphicGroup": 7},
     {"type": "LineString", "coordinates": [[0, 0, 0], [10, 5, 0], [20, 0, 3], [25.5, -4.25, 1]]}),
    ({"Level": 7, "ColorIndex": 9}, {"type": "Polygon", "coordinates": [[[0, 0, 0], [10, 0, 0], [10, 10, 0], [0, 0, 0]]]}),
    ({"Level": 8, "ColorIndex": 1, "OGR_STYLE": "LABEL(t:\"Hello\",s:2g)"}, {"type": "Point", "coordinates": [3, 4, 5]}),
    ({"Level": 9, "ColorIndex": 200}, {"type": "Point", "coordinates": [-5, -6, 7]}),
    ({"Level": 10, "ColorIndex": 17},
     {"type": "Polygon", "coordinates": [[[0, 0, 0], [10, 0, 0], [10, 10, 0], [0, 10, 0], [0, 0, 0]],
                                         [[2, 2, 0], [4, 2, 0], [4, 4, 0], [2, 2, 0]]]}),
    ({"Level": 11, "ColorIndex": 250}, {"type": "LineString", "coordinates": [[1000.125, 2000.5, 3], [-3000.75, 4.5, 6]]}),
]

# The level of the polygon with a hole, which its cell is on (ogrinfo lists the cell's shapes
# on level 0, not the cell).
CELL_LEVEL = next(p["Level"] for p, g in FEATURES if g["type"] == "Polygon" and len(g["coordinates"]) > 1)
# The element types ogrinfo reports and the records that the 3D converters make of them.
RECORD_OF_TYPE = {3: ("GLine", "GPoint"), 4: ("GLineString", "GLine"), 6: ("GLineString",), 17: ("GText",),
                  2: ("GPlane",)}
TYPE_NAMES = {3: "TELV_LINE", 4: "TELV_LINESTRING", 6: "TELV_SHAPE", 17: "TELV_TEXT", 2: "TELV_CELL"}
# Metres per unit of the unitsys codes a seed may name (the records are in metres).
METRES = {0: 1.0, 59: 1.0, 61: 0.001, 62: 0.01, 63: 1000.0, 64: 0.0254, 65: 0.3048, 66: 0.9144, 67: 1609.344}


def records(host, path, fmt):
    code, out, err = run([host, "read", "--fmt", fmt, path])
    check(code == 0, "%s %s: xlate_host answered %d (%s)" % (path, fmt, code, err[-300:]))
    lines = out.splitlines()
    return lines[0].split(), [line.split() for line in lines[1:-1]], lines[-1].split(), err


def compare(host, path, dimension):
    features = ogrinfo(path)
    check(len(features) >= len(FEATURES), "%s: ogrinfo listed %d features" % (path, len(features)))
    native_global, native, native_end, _ = records(host, path, "0x1000")
    uors = float(native_global[5]) * float(native_global[7])
    global_line, recs, end, log = records(host, path, "0x200")
    check(end[-1] == "0", "%s: status %s" % (path, end[-1]))
    scale = METRES[int(global_line[-1])]
    tolerance = scale / uors  # one design unit in the records' unit

    # Native: every element as stored, by its place in the file (ogrinfo's feature id).
    by_place = {int(n[0]) - 1: n for n in native}
    for f in features:
        n = by_place.get(f["id"])
        check(n is not None, "%s: no native element %d" % (path, f["id"]))
        if n is None:
            continue
        fields = f["fields"]
        check(n[1] == TYPE_NAMES.get(int(fields["Type"])), "%s element %d: %s for type %s" % (path, f["id"], n[1], fields["Type"]))
        check(int(n[2]) == int(fields["Level"]), "%s element %d: level %s, ogrinfo %s" % (path, f["id"], n[2], fields["Level"]))
        check(int(n[3]) == int(fields["ColorIndex"]), "%s element %d: colour index %s" % (path, f["id"], n[3]))
        check(int(n[4]) == int(fields["GraphicGroup"]), "%s element %d: group %s" % (path, f["id"], n[4]))

    # Records: one per element of a type the entity map has a row for, in file order; a cell's
    # components read with their cell.
    plain = [r for r in recs if r[1] != "GGroup"]
    components = cell_components(features)
    check(len(components) == 2, "%s: %d cell components" % (path, len(components)))
    as_plane = any(r[1] == "GPlane" for r in plain)
    converted = []
    for f in features:
        if f["id"] in components and as_plane:
            if f["id"] - 1 not in components:
                converted.append({"id": f["id"] - 1, "fields": dict(f["fields"], Type="2", Level=str(CELL_LEVEL)),
                                  "cell": True})
        elif int(f["fields"]["Type"]) in RECORD_OF_TYPE:
            converted.append(f)
    check(len(plain) == len(converted), "%s: %d records for %d elements" % (path, len(plain), len(converted)))
    cell_members = [r[0] for r, f in zip(plain, converted) if f["id"] in components]
    members_of = {}
    for r, f in zip(plain, converted):
        where = "%s element %d (%s)" % (path, f["id"], r[1])
        fields = f["fields"]
        check(r[1] in RECORD_OF_TYPE[int(fields["Type"])], where + ": kind for type " + fields["Type"])
        check(int(r[3]) == int(fields["Level"]), where + ": level " + r[3])
        if f.get("cell"):
            continue  # the plane: the cell's colour, no coordinates listed
        check(r[4][1:] == f["colour"], where + ": colour %s, ogrinfo %s" % (r[4], f["colour"]))
        ours = [float(v) for v in r[5:]]
        if dimension == 2:
            ours = [v for i, v in enumerate(ours) if i % 3 != 2]
        theirs = [v * scale for v in f["coords"]]
        if r[1] == "GPoint":
            theirs = theirs[:dimension]  # a zero-length line: its point
        check(len(ours) == len(theirs), where + ": %d coordinates, ogrinfo %d" % (len(ours), len(theirs)))
        for a, b in zip(ours, theirs):
            check(abs(a - b) <= tolerance, where + ": %r against %r" % (a, b))
        group = int(fields["GraphicGroup"])
        if group:
            members_of.setdefault(group, []).append(r[0])

    # The groups end the output, after their members, which they list.
    groups = [r for r in recs if r[1] == "GGroup"]
    check(recs[-len(groups):] == groups if groups else False, "%s: groups do not end the output" % path)
    cells = [g for g in groups if not g[5].strip('"').isdigit()]
    check(len(cells) == (0 if as_plane else 1), "%s: %d cell groups" % (path, len(cells)))
    for g in cells:
        check(g[7:] == cell_members, "%s: the cell's group lists %s" % (path, g[7:]))
    groups = [g for g in groups if g not in cells]
    for g in groups:
        name = int(g[5].strip('"'))
        members = g[7:]
        check(members == members_of.get(name, []), "%s: group %d lists %s" % (path, name, members))
        check(all(int(m) < int(g[0]) for m in members), "%s: group %d before a member" % (path, name))
    check([int(g[5].strip('"')) for g in groups] == [7], "%s: groups %s" % (path, [g[5] for g in groups]))

    # The text is read through its converter.
    check("Converted TELV_TEXT to 1 GTextBox" in log, path + ": no message 4 for the text")


def main():
    host = sys.argv[1]
    return over_design_files(FEATURES, "made", lambda work, path, seed, dimension: compare(host, path, dimension))


if __name__ == "__main__":
    sys.exit(main())
