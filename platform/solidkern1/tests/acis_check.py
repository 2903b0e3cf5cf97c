#!/usr/bin/env python3
"""SAT text as ezdxf's ACIS tools load it, for the tests of the solid kernel and satxfer.

usage: acis_check.py FILE [OFFSET]   loads the SAT data from byte OFFSET of FILE (0 when not
                                     given) and prints a line per body: its faces and its
                                     vertices, as the mesh ezdxf makes of it
"""
import sys

from ezdxf.acis import api


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        f.seek(int(argv[2]) if len(argv) == 3 else 0)
        text = f.read().decode("ascii")
    for body in api.load(text):
        for mesh in api.mesh_from_body(body):
            vertices = sorted(tuple(round(c, 9) for c in v) for v in mesh.vertices)
            print(len(mesh.faces), " ".join("%g,%g,%g" % v for v in vertices))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
