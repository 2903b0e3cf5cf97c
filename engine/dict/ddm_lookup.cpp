// Catalog lookups: single facts from the catalog, one catalog statement each; nothing cached.
#include "engine/dict/ddm_impl.h"

#include "engine/dict/catrun.h"

#include <cstdio>
#include <cstring>

namespace {

// The first row of a cursor over stmt, or the answer for no row.
status_t first_row(const catstmt_t &stmt, const cat_vars_t &in, const cat_vars_t &out, status_t none, const char *tag) {
    cat_cursor_t cur(stmt);
    status_t st = cur.open(&in);
    if (st != ST_OK)
        return st;
    st = cur.fetch(out);
    // The cursor is closed whatever the fetch answered, and a failed close outweighs the fetch's
    // result with -1.
    if (cur.close(tag) != ST_OK)
        return -1;
    return st == ST_NODATA ? none : st;
}

// The connect layer's reading of a target "engine:protocol:host:database": 0 "oracle",
// 1 "kavora", 2 another engine word or four colons, 3 fewer than three colons or a leading one.
int target_dbtype(const char *target) {
    int colons = 0;
    for (const char *p = target; *p; ++p)
        colons += *p == ':';
    if (colons < 3 || target[0] == ':')
        return 3;
    if (colons >= 4)
        return 2;
    // Measuring the word first makes the match exact: "oracle:tcp:h1:sales" has three colons and a
    // word of 6 letters and gives 0, while "oracle9:tcp:h1:sales" has a word of 7 and falls
    // through to 2. Case matters.
    std::size_t word = std::strcspn(target, ":");
    if (word == 6 && std::strncmp(target, "oracle", 6) == 0)
        return 0;
    if (word == 6 && std::strncmp(target, "kavora", 6) == 0)
        return 1;
    return 2;
}

// The text after the last colon, or the whole text.
const char *target_dbname(const char *target) {
    // "oracle:tcp:h1:sales" gives "sales"; a trailing colon gives an empty text, which
    // ddm_get_dblink refuses.
    const char *colon = std::strrchr(target, ':');
    return colon ? colon + 1 : target;
}

// The synonym row of stmt (1059 private, 1060 public) into the descriptor.
void search_syn(status_t &st, const catstmt_t &stmt, tblinfo_t *tbl, const char *tag) {
    ddm_trace("DDM: %s (%s,%s)", tag, tbl->owner, tbl->tblname);
    cat_vars_t in;
    in.in_text(tbl->tblname).in_text(tbl->owner);
    // The row lands in locals, so a failed search leaves the descriptor's names as they were, and
    // ddm_get_syninfo can try the public synonyms with the same names.
    char stbl[DDM_NAME], sowner[DDM_NAME], remdb[DDM_NAME];
    std::int32_t remdb_ind = 0;
    cat_vars_t out;
    out.out_text(stbl, DDM_NAME).out_text(sowner, DDM_NAME).out_text(remdb, DDM_NAME, &remdb_ind);
    st = first_row(stmt, in, out, ST_TBL_NOTFOUND, tag);
    if (st != ST_OK)
        return;
    ddm_name_copy(tbl->tblname, stbl, DDM_NAME);
    ddm_name_copy(tbl->owner, sowner, DDM_NAME);
    // A null link column (indicator -1) and an empty one both mean that the synonym names a local
    // table.
    bool remote = remdb_ind != -1 && remdb[0];
    ddm_name_copy(tbl->linkname, remote ? remdb : "", DDM_NAME);
    tbl->remote = remote ? 1 : 0;
}

// The link row of stmt after the record's owner and link name were written.
void read_link(status_t &st, const catstmt_t &stmt, const cat_vars_t &in, dblink_t *link, const char *tag) {
    std::int32_t user_ind = 0, pass_ind = 0;
    cat_vars_t out;
    out.out_text(link->ruser, DDM_NAME, &user_ind)
        .out_text(link->rpasswd, DDM_NAME, &pass_ind)
        .out_text(link->target, sizeof link->target);
    st = first_row(stmt, in, out, ST_LINK_NOTFOUND, tag);
    // A null user or password becomes an empty text, so readers of the record need no indicators.
    if (user_ind == -1)
        link->ruser[0] = '\0';
    if (pass_ind == -1)
        link->rpasswd[0] = '\0';
}

} // namespace

// Encloses the name in quotes and doubles each inner quote, so a"b becomes "a""b". Answers false
// for a null or empty name or a buffer that is too small; out is then not terminated and must not
// be read.
bool ddm_quoted(char *out, std::size_t size, const char *name) {
    std::size_t n = 0;
    auto put = [&](char c) {
        // Keeps one byte free for the terminator: with size 4, the name a fills three bytes with
        // its quotes and the terminator takes the fourth.
        if (n + 1 >= size)
            return false;
        out[n++] = c;
        return true;
    };
    if (!name || !name[0] || !put('"'))
        return false;
    for (const char *p = name; *p; ++p)
        if (!put(*p) || (*p == '"' && !put('"')))
            return false;
    if (!put('"'))
        return false;
    out[n] = '\0';
    return true;
}

void ddm_get_indexid(status_t &st, const char *owner, idxdesc_t *idx) {
    ddm_trace("DDM: ddm_get_indexid (%s,%s)", owner, idx->idxname);
    cat_vars_t in;
    in.in_text(owner).in_text(idx->idxname);
    std::int32_t id = 0;
    char tblowner[DDM_NAME], tbl[DDM_NAME];
    cat_vars_t out;
    out.out_int(&id).out_text(tblowner, DDM_NAME).out_text(tbl, DDM_NAME);
    st = first_row(cat_stmt(1009), in, out, ST_IDX_NOTFOUND, "ddm_get_indexid");
    if (st != ST_OK)
        return;
    idx->idxid = static_cast<std::int16_t>(id);
    ddm_name_copy(idx->tblowner, tblowner, DDM_NAME);
    ddm_name_copy(idx->tblname, tbl, DDM_NAME);
}

// An existence test: the fetched id is dropped and the status is the whole answer.
void ddm_get_colstat(status_t &st, const char *owner, const char *tblname, const char *colname) {
    cat_vars_t in;
    in.in_text(colname).in_text(owner).in_text(tblname);
    std::int32_t id = 0;
    cat_vars_t out;
    out.out_int(&id);
    st = first_row(cat_stmt(1016), in, out, ST_COL_NOTFOUND, "ddm_get_colstat");
}

// Tells whether the column holds a value: a row from the select means ST_VALUE_NOTNULL, and no
// row, from an empty table or a column of nulls, means ST_OK. The statement text is built here
// because table and column names can't be bound as variables.
void ddm_chk_nullcol(status_t &st, const char *owner, const char *tblname, const char *colname) {
    ddm_trace("ddm_chk_colnull (%s,%s)", tblname, colname);
    // The names come from the statement: each goes into the text as a delimited identifier, so
    // no name can change what the text does.
    char qowner[2 * DDM_NAME + 3], qtbl[2 * DDM_NAME + 3], qcol[2 * DDM_NAME + 3];
    // The longest quoted form of a DDM_NAME-character name doubles every character and adds two
    // quotes and a terminator, which is the buffers' size. A name that can't be quoted answers as
    // a missing column.
    if (!ddm_quoted(qowner, sizeof qowner, owner) || !ddm_quoted(qtbl, sizeof qtbl, tblname) ||
        !ddm_quoted(qcol, sizeof qcol, colname)) {
        st = ST_COL_NOTFOUND;
        return;
    }
    char text[CAT_TEXT_MAX];
    std::snprintf(text, sizeof text, "select 1 from %s.%s where %s is not null", qowner, qtbl, qcol);
    qre_uid_t id;
    gen_uid(&id);
    std::int32_t one = 0;
    cat_vars_t out;
    out.out_int(&one);
    cat_cursor_t cur(&id, text);
    st = cur.open(nullptr);
    if (st != ST_OK)
        return;
    status_t fetched = cur.fetch(out);
    if (cur.close("ddm_chk_nullcol") != ST_OK) {
        st = -1;
        return;
    }
    st = fetched == ST_OK ? status_t(ST_VALUE_NOTNULL) : fetched == ST_NODATA ? status_t(ST_OK) : fetched;
}

void ddm_get_qspec_len(status_t &st, const char *owner, const char *view, std::int32_t &len) {
    cat_vars_t in;
    in.in_text(owner).in_text(view);
    std::int32_t pieces = 0;
    cat_vars_t out;
    out.out_int(&pieces);
    st = first_row(cat_stmt(1050), in, out, ST_NODATA, "ddm_get_qspec_len");
    // A view without a row counts as zero pieces and succeeds with len 0; other failures are
    // folded into -1.
    if (st == ST_NODATA) {
        pieces = 0;
        st = ST_OK;
    } else if (st != ST_OK) {
        st = -1;
        return;
    }
    if (pieces < 1)
        err_trace(MOD_DDM, "ddm_get_qspec_len", "no view text");
    len = pieces * (DDM_PIECE + 1);
}

// Each piece is read into a buffer of its own, and they are joined after the fetch has met the end
// and the total length is known. The caller's text is written on success only.
void ddm_get_qspec(status_t &st, const char *owner, const char *view, char *text, int size) {
    cat_vars_t in;
    in.in_text(owner).in_text(view);
    char *pieces[DDM_MAXPIECES + 1] = {};
    int n = 0;
    cat_cursor_t cur(cat_stmt(1049));
    st = cur.open(&in);
    if (st != ST_OK)
        return;
    for (;;) {
        // The array has one slot more than DDM_MAXPIECES because the fetch that meets the end
        // needs a buffer too. A view of exactly DDM_MAXPIECES pieces passes; one more stops here.
        if (n > DDM_MAXPIECES) {
            err_trace(MOD_DDM, "ddm_get_qspec", "more than 42 pieces");
            st = ST_INTERNAL;
            break;
        }
        pieces[n] = static_cast<char *>(ddm_alloc(DDM_PIECE + 2));
        if (!pieces[n]) {
            err_trace(MOD_DDM, "ddm_get_qspec", "No mem !");
            st = ST_NOMEM;
            break;
        }
        cat_vars_t out;
        // n is raised before the fetch, so the cleanup loop at the end frees this buffer even when
        // the fetch fails.
        out.out_text(pieces[n++], DDM_PIECE + 2);
        st = cur.fetch(out);
        if (st != ST_OK)
            break;
    }
    // A failed close replaces the normal end, but an earlier error is kept.
    if (cur.close("ddm_get_qspec") != ST_OK && (st == ST_OK || st == ST_NODATA))
        st = -1;
    if (st == ST_NODATA) {
        // Every piece but the last buffer, whose fetch found the end.
        std::size_t total = 0;
        // With two pieces, three buffers were allocated: n is 3, and buffers 0 and 1 are joined.
        for (int i = 0; i < n - 1; ++i)
            total += std::strlen(pieces[i]);
        // A total equal to size is refused because the terminator needs a byte: 10 characters need
        // a size of 11.
        if (!text || size <= 0 || total >= static_cast<std::size_t>(size)) {
            err_trace(MOD_DDM, "ddm_get_qspec", "text buffer too small");
            st = ST_INTERNAL;
        } else {
            text[0] = '\0';
            for (int i = 0; i < n - 1; ++i)
                std::strcat(text, pieces[i]);
            st = ST_OK;
        }
    }
    for (int i = 0; i < n; ++i)
        ddm_free(pieces[i]);
}

void ddm_search_prvsyn(status_t &st, tblinfo_t *tbl) { search_syn(st, cat_stmt(1059), tbl, "ddm_search_prvsyn"); }

void ddm_search_pubsyn(status_t &st, tblinfo_t *tbl) { search_syn(st, cat_stmt(1060), tbl, "ddm_search_pubsyn"); }

// A private synonym goes before a public one. Any failure of the private search, not just a
// missing row, leads to the public search, and if that fails too the answer is ST_TBL_NOTFOUND
// whatever the cause.
void ddm_get_syninfo(status_t &st, tblinfo_t *tbl) {
    ddm_trace("DDM: ddm_get_syninfo (%s,%s)", tbl->owner, tbl->tblname);
    ddm_search_prvsyn(st, tbl);
    if (st == ST_OK)
        return;
    ddm_search_pubsyn(st, tbl);
    if (st != ST_OK)
        st = ST_TBL_NOTFOUND;
}

void ddm_get_userlink(status_t &st, const char *owner, const char *linkname, dblink_t *link) {
    ddm_trace("DDM: ddm_get_userlink (%s,%s)", owner, linkname);
    ddm_name_copy(link->owner, owner, DDM_NAME);
    ddm_name_copy(link->linkname, linkname, DDM_NAME);
    cat_vars_t in;
    in.in_text(owner).in_text(linkname);
    read_link(st, cat_stmt(1064), in, link, "ddm_get_userlink");
}

void ddm_get_publink(status_t &st, const char *linkname, dblink_t *link) {
    ddm_trace("DDM: ddm_get_publink (%s)", linkname);
    ddm_name_copy(link->owner, "public", DDM_NAME);
    ddm_name_copy(link->linkname, linkname, DDM_NAME);
    cat_vars_t in;
    in.in_text(linkname);
    read_link(st, cat_stmt(1065), in, link, "ddm_get_publink");
}

// The owner's own link goes first. The public lookup rewrites the record's owner to "public", so
// the record shows which kind was found.
void ddm_get_dblink(status_t &st, const char *owner, const char *linkname, dblink_t *link) {
    ddm_get_userlink(st, owner, linkname, link);
    if (st != ST_OK)
        ddm_get_publink(st, linkname, link);
    if (st != ST_OK)
        return;
    link->dbtype = target_dbtype(link->target);
    ddm_name_copy(link->dbname, target_dbname(link->target), DDM_NAME);
    // Kind 3 is accepted: a bare "sales" has no colon and serves whole as the database name. Kind
    // 2, or an empty name as in "oracle:tcp:h1:", answers ST_LINK_TARGET with the record already
    // filled.
    if (!link->dbname[0] || link->dbtype == 2)
        st = ST_LINK_TARGET;
}

void ddm_chk_constraint(status_t &st, const char *owner, const char *tblname, const char *cnstname, altinfo_t *item,
                        std::uint8_t &found) {
    found = 0;
    if (!item) {
        err_trace(MOD_DDM, "ddm_chk_constraint", "no constraint item");
        st = ST_INTERNAL;
        return;
    }
    cat_vars_t in;
    in.in_text(owner).in_text(tblname).in_text(cnstname);
    char type[2], idxname[DDM_NAME];
    cat_vars_t out;
    out.out_text(type, 2).out_text(idxname, DDM_NAME);
    st = cat_select(cat_stmt(1092), &in, out);
    // A missing constraint is a normal answer: ST_OK with found left at 0.
    if (st == ST_NODATA) {
        st = ST_OK;
        return;
    }
    if (st != ST_OK)
        return;
    static const char kinds[] = "PUFC";
    // The position in kinds is the answer: P gives 0, U 1, F 2 and C 3. An empty type is tested
    // apart because strchr would match the terminator of kinds and give 4.
    const char *at = type[0] ? std::strchr(kinds, type[0]) : nullptr;
    if (!at) {
        st = ST_INTERNAL;
        return;
    }
    found = 1;
    item->kind = static_cast<std::int32_t>(at - kinds);
    ddm_name_copy(item->idxname, idxname, DDM_NAME);
}

// A row from statement 1099 is the objection and becomes ST_NOPRIV; no row means ST_OK. The index
// name is bound twice, before and after the owner.
void ddm_chk_dropidxperms(status_t &st, const char *owner, const char *idxname) {
    cat_vars_t in;
    in.in_text(idxname).in_text(owner).in_text(idxname);
    std::int32_t one = 0;
    cat_vars_t out;
    out.out_int(&one);
    st = cat_select(cat_stmt(1099), &in, out);
    st = st == ST_OK ? status_t(ST_NOPRIV) : st == ST_NODATA ? status_t(ST_OK) : st;
}
