"""What the GDAL checks of the translator servers share: running a tool, a seed with a colour
table, design files made by ogr2ogr, and the features ogrinfo lists.
"""
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def report():
    for f in failures:
        print("FAIL:", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


def run(args):
    done = subprocess.run(args, capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def gdal_seed(dimension):
    return "/usr/share/gdal/seed_%dd.dgn" % dimension


def colour_seed(seed, path):
    """The seed with a colour table after its control element: entry k is (k, 255 - k, 7)."""
    data = open(seed, "rb").read()
    control = (struct.unpack_from("<H", data, 2)[0] + 2) * 2
    table = bytearray(38 + 768)
    table[0], table[1] = 1, 5  # level 1, type 5
    struct.pack_into("<H", table, 2, (len(table) - 4) // 2)
    for k in range(256):
        table[38 + 3 * k:41 + 3 * k] = bytes((k, 255 - k, 7))
    open(path, "wb").write(data[:control] + bytes(table) + data[control:])


def positional_units(path):
    """Positional units per master unit of a design file (its control element's two words)."""
    data = open(path, "rb").read()

    def word32(at):  # two 16-bit words, high half first
        high, low = struct.unpack_from("<HH", data, at)
        return high << 16 | low

    return word32(1112) * word32(1116)


def make_design_file(work, features, dimension, name):
    """A design file of the GeoJSON features made by ogr2ogr from a colour seed of GDAL's seed;
    the path of the file and of the seed, or None when ogr2ogr failed."""
    source = os.path.join(work, name + ".geojson")
    json.dump({"type": "FeatureCollection",
               "features": [{"type": "Feature", "properties": p, "geometry": g} for p, g in features]},
              open(source, "w"))
    seed = os.path.join(work, "seed%d.dgn" % dimension)
    colour_seed(gdal_seed(dimension), seed)
    out = os.path.join(work, "%s%d.dgn" % (name, dimension))
    args = ["ogr2ogr", "-f", "DGN", "-dsco", "SEED=" + seed]
    if dimension == 3:
        args += ["-dsco", "3D=YES"]
    code, _, err = run(args + [out, source])
    check(code == 0 and os.path.exists(out), "ogr2ogr failed: " + err)
    return (out, seed) if os.path.exists(out) else (None, seed)


def ogrinfo(path):
    """Features in file order: their id, fields, style colour, geometry type and coordinates."""
    _, out, _ = run(["ogrinfo", "-ro", "-al", "-q", path])
    features, current = [], None
    for line in out.splitlines():
        if line.startswith("OGRFeature("):
            current = {"id": int(line.split("):")[1]), "fields": {}, "coords": [], "colour": None, "geometry": None}
            features.append(current)
            continue
        if current is None or not line.startswith("  "):
            continue
        body = line[2:]
        field = re.match(r"(\w+) \((.*?)\) = (.*)$", body)
        if field:
            current["fields"][field.group(1)] = field.group(3)
        elif body.startswith("Style = "):
            current["style"] = body
            colour = re.search(r"c:#([0-9a-fA-F]{6})", body)
            current["colour"] = colour.group(1).lower() if colour else None
        elif "(" in body:
            current["geometry"] = body[:body.index("(")].strip()  # "LINESTRING Z", say
            current["coords"] = [float(v) for v in re.findall(r"-?[\d.]+(?:e[-+]?\d+)?", body[body.index("("):])]
    return features


def cell_components(features):
    """The ids of the features that are a cell's components. ogrinfo lists a cell's components but
    not the cell, which leaves a gap in the ids: the closed shapes on one level that follow a gap
    after the first feature are the components of the region cell in which GDAL writes a polygon
    with holes."""
    ids, level, listed = set(), None, {f["id"] for f in features}
    first = min(listed) if listed else 0
    for f in features:
        kind, on = int(f["fields"]["Type"]), f["fields"]["Level"]
        if kind == 6 and f["id"] > first and f["id"] - 1 not in listed:
            level = on
        elif not (kind == 6 and on == level and f["id"] - 1 in ids):
            level = None
        if level is not None:
            ids.add(f["id"])
    return ids


def over_design_files(features, name, each):
    """Calls each(work, path, seed, dimension) for a 2D and a 3D design file of the features made
    by ogr2ogr in a temporary directory; the report of the checks."""
    if shutil.which("ogr2ogr") is None:
        print("ogr2ogr is not installed")
        return 1
    work = tempfile.mkdtemp(prefix="xlate_%s_" % name)
    try:
        for dimension in (2, 3):
            path, seed = make_design_file(work, features, dimension, name)
            if path:
                each(work, path, seed, dimension)
    finally:
        shutil.rmtree(work)
    return report()
