// The two classes of the join benchmarks: pipes, each naming one nozzle by its object id, pipe i
// naming nozzle (7 i) mod the nozzle count so that neither class is ordered on the key.
//
//   pipes_t            how many of each, and the object id of the first nozzle (the pipes follow)
//   pipes_t::classes   the class entries of Nozzle (Mark) and Pipe (Tag, FromNozzle) in a document
//   pipes_t::objects   the object entries, comma-separated
//   pipes_t::fill      the SQLite copy: tables nozzle (oid, mark) and pipe (oid, tag, fromnozzle),
//                      keyed: oid the row id (INTEGER PRIMARY KEY), as in our class tables
//   PIPES_JOIN         the join of every pipe with its nozzle
//   pipes_joined       runs a join of (tag, mark) rows with bound columns: the rows, or -1
#pragma once

#include <sql.h>
#include <sqlite3.h>

#include <string>

struct pipes_t {
    int pipes, nozzles, first_id;

    static std::string classes();
    std::string objects() const;
    bool fill(sqlite3 *db, bool keyed = false) const;

    int nozzle_of(int pipe) const { return first_id + (7 * pipe) % nozzles; }
};

constexpr const char *PIPES_JOIN = "select p.tag, n.mark from pipe p, nozzle n where p.fromnozzle = n.oid";

long pipes_joined(SQLHDBC dbc, const char *query);
