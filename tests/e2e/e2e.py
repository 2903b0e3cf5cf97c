"""End-to-end tests of libZorODBC.so under unixODBC: the shared parts.

    odbc_config(dir)       a private odbcinst.ini and odbc.ini in dir; the environment of a client
    document_rows(path)    the rows every class table must answer, read from the document file
    sqlite_copy(tables)    an SQLite database in memory with those rows
    JOIN_QUERIES           joins, subqueries and set operations with SQLite's spellings
    as_text(value)         a value as the driver writes it into a character buffer

The expected rows come from the document's JSON (or SQLite over it), never from the driver. CTest sets ZOR_DRIVER
(the library), QREROOT (the build tree's engine root) and ZOR_SOURCE_DIR.
"""
import datetime
import json
import os
import sqlite3
import struct

SOURCE_DIR = os.environ.get("ZOR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
PLANT = os.path.join(SOURCE_DIR, "samples", "plant.vtd")
USER = "davavo"  # the schema that owns the document's tables


def odbc_config(directory, document=PLANT):
    """Writes the driver "ZorODBC" and the data source "plant" into directory; answers the
    environment under which a client (or this process) finds them and the document."""
    with open(os.path.join(directory, "odbcinst.ini"), "w") as f:
        f.write("[ZorODBC]\nDescription = Ombrix ZorODBC\nDriver = %s\n" % os.environ["ZOR_DRIVER"])
    with open(os.path.join(directory, "odbc.ini"), "w") as f:
        f.write("[plant]\nDriver = ZorODBC\nDescription = The sample plant\n"
                "Host = localhost\nDatabase = plant\nUser ID = %s\n" % USER)
    env = dict(os.environ)
    env.update(ODBCSYSINI=directory, ODBCINI=os.path.join(directory, "odbc.ini"),
               VTD_ACTIVE_DOCUMENT=document, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    env.pop("VTD_OPEN_DOCUMENT", None)
    return env


def _int32(v):
    return struct.unpack("<i", struct.pack("<I", v & 0xFFFFFFFF))[0]


def _real(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def _timestamp(text):
    for form in ("%Y-%m-%d %H:%M:%S", "%Y-%m-%d"):
        try:
            return datetime.datetime.strptime(text, form)
        except ValueError:
            pass
    raise ValueError(text)


# A member's value as its column answers it: BOOL is a smallint (-1 true), UI4 a 32-bit integer,
# R4 a 4-byte real, DATE a timestamp, VOID always NULL; DISPATCH and UNKNOWN hold the id.
_VALUE = {
    "I2": int, "I4": int, "INT": int, "UI1": int, "UI4": _int32,
    "DISPATCH": int, "UNKNOWN": int,
    "BOOL": lambda v: -1 if v else 0,
    "R4": _real, "R8": float,
    "BSTR": str, "PTR": str,
    "DATE": _timestamp,
    "VOID": lambda v: None,
}

# The Python type pyodbc gives each member type's column.
PYTYPE = {
    "I2": int, "I4": int, "INT": int, "UI1": int, "UI4": int, "DISPATCH": int, "UNKNOWN": int,
    "BOOL": int, "R4": float, "R8": float, "BSTR": str, "PTR": str,
    "DATE": datetime.datetime, "VOID": bytearray,
}


def document_rows(path=PLANT):
    """{table: (columns, member types, rows)}: table and column names in lower case, the column
    oid first, then the members in order; rows in the file's order, None for a missing value."""
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    tables = {}
    for c in doc["classes"]:
        members = c["members"]
        columns = ["oid"] + [m["name"].lower() for m in members]
        types = ["I4"] + [m["type"] for m in members]
        tables[c["name"].lower()] = (columns, types, [])
    classes = {c["name"]: c for c in doc["classes"]}
    for o in doc["objects"]:
        values = o.get("values", {})
        row = [o["id"]]
        for m in classes[o["class"]]["members"]:
            v = values.get(m["name"])
            row.append(None if v is None else _VALUE[m["type"]](v))
        tables[o["class"].lower()][2].append(tuple(row))
    return tables


def sqlite_copy(tables):
    """An SQLite database in memory holding the rows of document_rows, one table each."""
    db = sqlite3.connect(":memory:")
    for table, (columns, types, rows) in tables.items():
        db.execute("create table %s (%s)" % (table, ", ".join('"%s"' % c for c in columns)))
        marks = ", ".join("?" for _ in columns)
        db.executemany("insert into %s values (%s)" % (table, marks),
                       [tuple(v.isoformat(" ") if isinstance(v, datetime.datetime) else
                              bytes(v) if isinstance(v, bytearray) else v for v in r) for r in rows])
    return db


# Joins, subqueries and set operations over the sample, each with SQLite's spelling of it: the
# engine's outer joins name the null-supplying table in FROM or mark its column with (+), SQLite
# writes LEFT OUTER JOIN; MINUS is EXCEPT.
JOIN_QUERIES = [
    ("select p.tag, n.mark from pipe p, nozzle n where p.fromnozzle = n.oid", None),
    ("select p.tag, n.mark, e.tag from pipe p, nozzle n, equipment e "
     "where p.fromnozzle = n.oid and n.equipment = e.oid", None),
    ("select a.tag, b.tag from pipe a, pipe b where a.length < b.length", None),
    ("select p.tag, n.mark from pipe p, outer nozzle n where p.fromnozzle = n.oid",
     "select p.tag, n.mark from pipe p left outer join nozzle n on p.fromnozzle = n.oid"),
    ("select n.oid, p.tag from nozzle n left outer join pipe p on p.fromnozzle = n.oid", None),
    ("select v.tag, p.tag from valve v left outer join pipe p on v.pipe = p.oid and v.cv > 50", None),
    ("select v.tag, p.tag from valve v left outer join pipe p on v.pipe = p.oid and p.length > 10 "
     "where v.cv > 50 or p.oid is null", None),
    ("select e.tag, count(*) from equipment e, nozzle n where n.equipment = e.oid "
     "group by e.tag having count(*) > 1", None),
    ("select distinct n.mark from pipe p, nozzle n where p.fromnozzle = n.oid", None),
    ("select tag from pipe where fromnozzle in (select oid from nozzle where rating > 150)", None),
    ("select tag from pipe where fromnozzle not in (select oid from nozzle where rating > 150)", None),
    ("select tag from equipment e where exists (select * from nozzle n where n.equipment = e.oid "
     "and n.rating > 150)", None),
    ("select tag from equipment e where not exists (select * from nozzle n where n.equipment = e.oid "
     "and n.facing = 'RF')", None),
    # each value looked up by object id: repeated outer values, NULL ones, no inner row kept
    ("select mark from nozzle n where exists (select * from equipment e where e.oid = n.equipment "
     "and e.nozzlecount > 1)", None),
    ("select mark from nozzle n where not exists (select * from equipment e where e.oid = n.equipment "
     "and e.nozzlecount > 100)", None),
    ("select tag from pipe q where not exists (select * from nozzle n where n.oid = q.fromnozzle "
     "and n.rating > 150)", None),
    ("select distinct e.oid, e.tag from nozzle n, equipment e where n.equipment = e.oid", None),
    ("select distinct p.oid, p.tag from valve v, pipe p where v.pipe = p.oid", None),
    ("select mark from nozzle where oid not in (select fromnozzle from pipe where fromnozzle is not null)", None),
    ("select count(*) from pipe p where p.fromnozzle = (select n.oid from nozzle n where n.oid = p.fromnozzle "
     "and n.rating > 150)", None),
    ("select tag from pipe where length > all (select length from pipe where diameter < 0.15)",
     "select tag from pipe where length > (select max(length) from pipe where diameter < 0.15)"),
    ("select tag from pipe where length = (select max(length) from pipe)", None),
    ("select tag from pipe union select tag from valve", None),
    ("select mark from nozzle union all select tag from pipe", None),
    ("select mark from nozzle intersect select mark from nozzle where rating > 150", None),
    ("select tag from pipe minus select p.tag from pipe p, valve v where v.pipe = p.oid",
     "select tag from pipe except select p.tag from pipe p, valve v where v.pipe = p.oid"),
    # NULL meets NULL in INTERSECT and MINUS
    ("select equipment, orientation from nozzle intersect select equipment, orientation from nozzle", None),
    ("select equipment, orientation from nozzle minus select equipment, orientation from nozzle "
     "where facing = 'RF'",
     "select equipment, orientation from nozzle except select equipment, orientation from nozzle "
     "where facing = 'RF'"),
]


def as_text(value):
    """The character form the driver gives a value: six significant digits for numbers with a
    fraction, "yyyy-mm-dd HH:MM:SS:mmm" for timestamps, the empty text for NULL."""
    if value is None:
        return ""
    if isinstance(value, float):
        return "%g" % value
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M:%S") + ":%03d" % (value.microsecond // 1000)
    return str(value)
