#!/usr/bin/env python3
"""xlate_host copy of design files made by ogr2ogr (2D and 3D) against what ogrinfo lists.

A native copy (format 0x1000) lists as its input does, feature for feature and field for field.
A copy through 3D records (format 0x200) lists the elements that the 3D converters read and
write (lines, line strings, shapes, texts) with their types, levels, graphic groups, texts,
colours, weights, styles and coordinates (to a design unit); a line string of two vertices comes
back as a LINE (the readers make a line of it), and a point, a zero-length LINE, without
symbology (its writer sets none). A region cell (a polygon with a hole) reads as a GPlane in 3D,
which no writer writes, so that its shapes are not in the copy, or as its shapes and a group
record, which are written back as the shapes in a graphic group of their own (the one form of a
copy through 2D records). A copy through 2D records (format 0x100) lists the elements with
their z dropped (0 in a 3D file).

usage: gdal_copy.py XLATE_HOST
"""
import os
import sys

from gdal_common import cell_components, check, gdal_seed, ogrinfo, over_design_files, positional_units, run

FEATURES = [
    ({"Level": 5, "ColorIndex": 3, "GraphicGroup": 7, "Weight": 4, "Style": 2},
     {"type": "LineString", "coordinates": [[0, 0, 1], [10, 5, 2], [11.5, 6, 3]]}),
    ({"Level": 63, "ColorIndex": 4, "GraphicGroup": 7, "Weight": 1, "Style": 1},
     {"type": "LineString", "coordinates": [[0, 0, 0], [10, 5, 0], [20, 0, 3], [25.5, -4.25, 1]]}),
    ({"Level": 7, "ColorIndex": 9, "Weight": 31, "Style": 4},
     {"type": "Polygon", "coordinates": [[[0, 0, 0], [10, 0, 0], [10, 10, 0], [0, 0, 0]]]}),
    ({"Level": 9, "ColorIndex": 200, "Weight": 3, "Style": 6}, {"type": "Point", "coordinates": [-5, -6, 7]}),
    ({"Level": 11, "ColorIndex": 250, "GraphicGroup": 3},
     {"type": "LineString", "coordinates": [[1000.125, 2000.5, 3], [-3000.75, 4.5, 6]]}),
    ({"Level": 8, "ColorIndex": 1, "OGR_STYLE": "LABEL(t:\"Hello\",s:2g)"}, {"type": "Point", "coordinates": [3, 4, 5]}),
    ({"Level": 10, "ColorIndex": 17},
     {"type": "Polygon", "coordinates": [[[0, 0, 0], [10, 0, 0], [10, 10, 0], [0, 10, 0], [0, 0, 0]],
                                         [[2, 2, 0], [4, 2, 0], [4, 4, 0], [2, 2, 0]]]}),
    ({"Level": 12, "ColorIndex": 5, "Weight": 2},
     {"type": "LineString", "coordinates": [[i * 0.5, i % 5, i % 3] for i in range(150)]}),
]

# Element types that the converters read into records and write back.
THROUGH_RECORDS = (3, 4, 6, 17)
SYMBOLOGY = ("ColorIndex", "Weight", "Style")


def copy(host, fmt, seed, source, target):
    code, out, err = run([host, "copy", "--fmt", fmt, "--seed", seed, source, target])
    check(code == 0 and out.strip().endswith("finished 1"),
          "copy %s %s: xlate_host answered %d: %s %s" % (fmt, source, code, out.strip(), err[-300:]))


def compare_native(source, target):
    theirs, ours = ogrinfo(source), ogrinfo(target)
    check(len(theirs) == len(FEATURES) + 1, "%s: ogrinfo listed %d features" % (source, len(theirs)))
    check(len(ours) == len(theirs), "%s: %d features for %d" % (target, len(ours), len(theirs)))
    for a, b in zip(theirs, ours):
        where = "%s feature %d" % (target, a["id"])
        check(b["fields"] == a["fields"], where + ": fields %s, input %s" % (b["fields"], a["fields"]))
        check(b.get("style") == a.get("style"), where + ": style %s" % b.get("style"))
        check(b["geometry"] == a["geometry"] and b["coords"] == a["coords"], where + ": geometry")


def expected_type(feature):
    kind = int(feature["fields"]["Type"])
    return 3 if kind == 4 and len(feature["coords"]) == 2 * dimension_of(feature) else kind


def dimension_of(feature):
    return 3 if feature["geometry"].endswith(" Z") else 2


def is_point(feature):
    c, n = feature["coords"], dimension_of(feature)
    return int(feature["fields"]["Type"]) == 3 and c[:n] == c[n:2 * n]


def flattened(feature):
    """The coordinates of the feature as the 2D records keep them: x and y, z 0 in a 3D file."""
    c, n = feature["coords"], dimension_of(feature)
    if n == 2:
        return c
    return [v if i % 3 != 2 else 0 for i, v in enumerate(c)]


def compare_records(source, target, flat=False):
    listed = ogrinfo(source)
    components = cell_components(listed)
    check(len(components) == 2, "%s: %d cell components" % (source, len(components)))
    theirs = [f for f in listed if int(f["fields"]["Type"]) in THROUGH_RECORDS]
    ours = ogrinfo(target)
    as_plane = not flat and len(ours) == len(theirs) - len(components)
    if as_plane:
        theirs = [f for f in theirs if f["id"] not in components]
    cell_groups = set()
    check(len(ours) == len(theirs), "%s: %d features for %d" % (target, len(ours), len(theirs)))
    tolerance = 1.0 / positional_units(source) + 1e-9  # a design unit in master units
    for a, b in zip(theirs, ours):
        where = "%s feature %d (input %d)" % (target, b["id"], a["id"])
        fa, fb = a["fields"], b["fields"]
        check(int(fb["Type"]) == expected_type(a), where + ": type %s for %s" % (fb["Type"], fa["Type"]))
        for name in ("Level", "GraphicGroup", "Text"):
            if name == "GraphicGroup" and a["id"] in components:
                cell_groups.add(fb[name])  # the cell's group record, a graphic group of its own
                continue
            check(fb.get(name) == fa.get(name), where + ": %s %s, input %s" % (name, fb.get(name), fa.get(name)))
        if is_point(a):
            check(all(fb[name] == "0" for name in SYMBOLOGY), where + ": a point with symbology")
        else:
            for name in SYMBOLOGY:
                check(fb[name] == fa[name], where + ": %s %s, input %s" % (name, fb[name], fa[name]))
            check(b["colour"] == a["colour"], where + ": colour %s, input %s" % (b["colour"], a["colour"]))
        want = flattened(a) if flat else a["coords"]
        check(len(b["coords"]) == len(want), where + ": %d coordinates" % len(b["coords"]))
        for x, y in zip(want, b["coords"]):
            check(abs(x - y) <= tolerance, where + ": %r against %r" % (y, x))
    if not as_plane:
        taken = {f["fields"]["GraphicGroup"] for f in listed}
        check(len(cell_groups) == 1 and not cell_groups & taken, "%s: the cell's shapes in groups %s" % (target, cell_groups))


def copy_empty_seed(host, work, dimension):
    """GDAL's empty seed copies in every format to a design file of no features."""
    seed = gdal_seed(dimension)
    for fmt in ("0x200", "0x100", "0x1000"):
        target = os.path.join(work, "empty%d_%s.dgn" % (dimension, fmt))
        copy(host, fmt, seed, seed, target)
        code, out, _ = run(["ogrinfo", "-ro", "-al", "-so", target])
        check(code == 0 and "Feature Count: 0" in out, "%s: ogrinfo %d, %s" % (target, code, out[-200:]))


def copy_both_ways(host, work, source, seed, dimension):
    native = os.path.join(work, "native%d.dgn" % dimension)
    copy(host, "0x1000", seed, source, native)
    compare_native(source, native)
    through = os.path.join(work, "records%d.dgn" % dimension)
    copy(host, "0x200", seed, source, through)
    compare_records(source, through)
    flat = os.path.join(work, "records2d%d.dgn" % dimension)
    copy(host, "0x100", seed, source, flat)
    compare_records(source, flat, flat=True)
    copy_empty_seed(host, work, dimension)


def main():
    host = sys.argv[1]
    return over_design_files(FEATURES, "input",
                             lambda work, path, seed, dimension: copy_both_ways(host, work, path, seed, dimension))


if __name__ == "__main__":
    sys.exit(main())
