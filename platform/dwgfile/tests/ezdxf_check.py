#!/usr/bin/env python3
"""Drawings made and listed by ezdxf, for the tests of the AutoCAD file library and dwgxfer.

usage: ezdxf_check.py make FILE [LUNITS]   an R12 drawing: lines, circles, arcs, polylines,
                                           text, two layers, a dashed linetype, a block and an
                                           insert of it, a point
       ezdxf_check.py list FILE            what ezdxf finds in FILE, as JSON: the version, the
                                           audit's errors and fixes, the tables' names, the
                                           blocks (with their entities) and the entities
"""
import json
import sys

import ezdxf


def make(path, lunits):
    doc = ezdxf.new("R12")
    doc.header["$LUNITS"] = lunits
    doc.linetypes.add("DASHED", pattern=[0.75, 0.5, -0.25], description="Dashed __ __ __")
    doc.layers.add("WALLS", color=1)
    doc.layers.add("DOORS", color=3, linetype="DASHED")
    block = doc.blocks.new("B1")
    block.add_line((0, 0), (1, 1))
    block.add_circle((0.5, 0.5), 0.25)
    msp = doc.modelspace()
    msp.add_line((0, 0, 0), (10, 5, 1), dxfattribs={"layer": "WALLS"})
    msp.add_line((1, 2, 3), (4, 5, 6), dxfattribs={"layer": "DOORS", "linetype": "BYBLOCK"})
    msp.add_circle((3, 4), 2, dxfattribs={"layer": "DOORS", "linetype": "DASHED"})
    msp.add_arc((1, 1), 3, 350, 10, dxfattribs={"layer": "WALLS"})
    msp.add_polyline2d([(0, 0), (1, 0), (1, 1)], close=True, dxfattribs={"layer": "WALLS"})
    msp.add_polyline3d([(0, 0, 0), (1, 0, 2), (1, 1, 3)], dxfattribs={"layer": "DOORS"})
    msp.add_text("Hello", dxfattribs={"layer": "WALLS", "height": 0.5}).set_pos((2, 3))
    msp.add_blockref("B1", (5, 5), dxfattribs={"layer": "DOORS"})
    msp.add_point((7, 8, 9))
    doc.saveas(path)


def points(e):
    t = e.dxftype()
    if t == "LINE":
        return [list(e.dxf.start), list(e.dxf.end)]
    if t in ("CIRCLE", "ARC"):
        return [list(e.dxf.center)]
    if t == "POLYLINE":
        return [list(v.dxf.location) for v in e.vertices]
    if t in ("TEXT", "INSERT"):
        return [list(e.dxf.insert)]
    if t == "POINT":
        return [list(e.dxf.location)]
    return []


def entity(e):
    out = {"type": e.dxftype(), "layer": e.dxf.layer, "linetype": e.dxf.get("linetype", "BYLAYER"),
           "points": points(e)}
    if e.dxftype() in ("CIRCLE", "ARC"):
        out["radius"] = e.dxf.radius
    if e.dxftype() == "ARC":
        out["angles"] = [e.dxf.start_angle, e.dxf.end_angle]
    if e.dxftype() == "POLYLINE":
        out["closed"] = e.is_closed
    if e.dxftype() == "TEXT":
        out["text"] = e.dxf.text
    if e.dxftype() == "INSERT":
        out["name"] = e.dxf.name
    return out


def listing(path):
    doc = ezdxf.readfile(path)
    blocks = [{"name": b.name, "entities": [entity(e) for e in b]}
              for b in doc.blocks if not b.name.lower().startswith(("$model_space", "$paper_space",
                                                                    "*model_space", "*paper_space"))]
    out = {
        "version": doc.dxfversion,
        "header_version": doc.header.get("$ACADVER"),
        "lunits": doc.header.get("$LUNITS"),
        "layers": [l.dxf.name for l in doc.layers],
        "linetypes": [l.dxf.name for l in doc.linetypes],
        "styles": [s.dxf.name for s in doc.styles],
        "vports": [v.dxf.name for v in doc.viewports],
        "blocks": blocks,
        "entities": [entity(e) for e in doc.modelspace()],
    }
    auditor = doc.audit()
    out["errors"] = [str(e.message) for e in auditor.errors]
    out["fixes"] = [str(f.message) for f in auditor.fixes]
    return out


def main(argv):
    if len(argv) >= 3 and argv[1] == "make":
        make(argv[2], int(argv[3]) if len(argv) > 3 else 2)
        return 0
    if len(argv) == 3 and argv[1] == "list":
        json.dump(listing(argv[2]), sys.stdout)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
