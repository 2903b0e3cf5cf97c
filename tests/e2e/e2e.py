"""End-to-end tests of libZorODBC.so under unixODBC: the shared parts.

    odbc_config(dir)       a private odbcinst.ini and odbc.ini in dir; the environment of a client
    document_rows(path)    the rows every class table must answer, read from the document file
    as_text(value)         a value as the driver writes it into a character buffer

The expected rows come from the document's JSON, never from the driver. CTest sets ZOR_DRIVER
(the library), QREROOT (the build tree's engine root) and ZOR_SOURCE_DIR.
"""
import datetime
import json
import os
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
