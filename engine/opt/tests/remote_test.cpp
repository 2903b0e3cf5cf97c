// The texts the remote-access phase ships, over trees built by hand over a table entry marked
// remote: restrictions in WHERE and HAVING, DISTINCT, ORDER BY positions with DESC, count(*),
// a date constant, a parameter marker and a negative constant, and the statement that would
// not fit the buffer.
#include "opt_build.h"

#include "engine/runtime/datetime.h"
#include "engine/runtime/values/data.h"
#include "engine/runtime/values/factory.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

class RemoteTexts : public env_test {
  protected:
    void SetUp() override {
        env_test::SetUp();
        tblinfo_t *t = qe.table(0);
        std::strcpy(link_.linkname, "far");
        std::strcpy(link_.ruser, "ruser");
        t->remote = 1;
        t->dblink = &link_;
    }
    // Columns are looked up under the table's own name; the owner is the link's remote user.
    void SetUpOwner() { std::strcpy(qe.table(0)->owner, "o"); }
    // The text the phase ships for the tree whose top node is root.
    std::string shipped(qtree_t *root, status_t *status = nullptr) {
        qe.root = root;
        SetUpOwner();
        std::uint8_t remote = 0;
        char linkname[DDM_NAME] = {};
        opt_remrec_t rec;
        const status_t st = root->opt_rep_remtbl(&qe, remote, linkname, &rec);
        if (status)
            *status = st;
        std::string text;
        std::function<void(qtree_t *)> find = [&](qtree_t *n) {
            if (!n)
                return;
            if (n->nodetype() == 1)
                text = static_cast<qt_remtbl_t *>(n)->text;
            find(n->left ? n->lq() : nullptr);
            find(n->right ? n->rq() : nullptr);
        };
        find(root);
        return text;
    }
    et_const_t *date(int year, int month, int day) {
        data_t *v = data_get_obj(DT_DATE, 0, 0);
        date_rec_t d{static_cast<std::int16_t>(year), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
        EXPECT_EQ(v->set_date(&d, sizeof d), ST_OK);
        return new et_const_t(tree_kids_t{nullptr, nullptr, ids++}, et_value_t{v, 0}, et_const_rec_t{});
    }
    et_fnop_t *count_all() {
        et_fnop_attr_t a;
        a.fn = 2;
        return new et_fnop_t(tree_kids_t{nullptr, nullptr, ids++}, et_value_t{}, a);
    }
    // A restriction of pred over the projection of tag and length over the remote table, and
    // the projection of both above it.
    qtree_t *restricted(etree_t *pred) {
        qtree_t *r = restrict_(proj_scan(0, {"tag", "length"}), add_expr(pred));
        return proj(r, {add_expr(pexpr(0)), add_expr(pexpr(1))});
    }
    dblink_t link_{};
};

} // namespace

TEST_F(RemoteTexts, TheShippedStatements) {
    struct {
        const char *what;
        std::function<qtree_t *()> tree;
        const char *text;
    } cases[] = {
        {"a restriction in WHERE", [&] { return restricted(rel(0, pexpr(0), num(1))); },
         "select \"tag\",\"length\" from \"o\".\"pipe\" where (\"tag\" = 1) "},
        {"a negative constant in parentheses", [&] { return restricted(rel(3, pexpr(1), num(-5))); },
         "select \"tag\",\"length\" from \"o\".\"pipe\" where (\"length\" > (-5)) "},
        {"a date constant as a date literal", [&] { return restricted(rel(2, pexpr(1), date(2024, 2, 29))); },
         "select \"tag\",\"length\" from \"o\".\"pipe\" where (\"length\" < date '2024-02-29') "},
        {"a parameter marker as a marker",
         [&] {
             return restricted(rel(
                 0, pexpr(0), new et_param_t(tree_kids_t{nullptr, nullptr, ids++}, et_value_t{}, et_param_rec_t{})));
         },
         "select \"tag\",\"length\" from \"o\".\"pipe\" where (\"tag\" = ?) "},
        {"a text with a quote", [&] { return restricted(rel(0, pexpr(0), text("it's"))); },
         "select \"tag\",\"length\" from \"o\".\"pipe\" where (\"tag\" = 'it''s') "},
        {"ORDER BY a position, DESC",
         [&] {
             qtree_t *s = sort(proj_scan(0, {"tag", "length"}), {1}, {add_expr(pexpr(0)), add_expr(pexpr(1))});
             static_cast<qt_sort_t *>(s)->attr.sortlist->at(0)->desc = 1;
             return proj(s, {add_expr(pexpr(0)), add_expr(pexpr(1))});
         },
         "select \"tag\",\"length\" from \"o\".\"pipe\" order by \"length\" desc"},
        {"count(*) and a restriction above it in HAVING",
         [&] {
             qt_project_attr_t a;
             a.aggr = 1;
             qtree_t *counted = proj(proj_scan(0, {"tag"}), {add_expr(count_all())}, a);
             qtree_t *r = restrict_(counted, add_expr(rel(3, pexpr(0), num(2))));
             return proj(r, {add_expr(pexpr(0))});
         },
         "select  count (  *  ) from \"o\".\"pipe\" having ( count (  *  ) > 2 ) "},
    };
    for (auto &c : cases) {
        status_t st = ST_OK;
        EXPECT_EQ(shipped(c.tree(), &st), c.text) << c.what;
        EXPECT_EQ(st, ST_OK) << c.what;
    }
}

// DISTINCT goes with the statement.
TEST_F(RemoteTexts, DistinctIsShipped) {
    qt_project_attr_t a;
    a.distinct = 1;
    qtree_t *top = proj(proj_scan(0, {"tag"}), {add_expr(pexpr(0))}, a);
    EXPECT_EQ(shipped(top), "select distinct \"tag\" from \"o\".\"pipe\"");
}

// A statement that would pass the buffer's 9,999 characters fails the optimization.
TEST_F(RemoteTexts, AStatementBeyondTheBufferFails) {
    etree_t *in = text(std::string(300, 'x').c_str());
    for (int i = 0; i < 300; ++i) { // 40 characters each
        etree_t *more = text(std::string(300, 'y').c_str());
        more->next = in;
        in = more;
    }
    status_t st = ST_OK;
    capture_t quiet;
    EXPECT_EQ(shipped(restricted(rel(6, pexpr(0), in)), &st), "");
    EXPECT_EQ(st, ST_OVERFLOW);
    EXPECT_EQ(opt_env()->st, ST_OVERFLOW);
}

// The node keeps the statement's parameter numbers of its text's markers, in the text's order;
// the text itself has the markers alone.
TEST_F(RemoteTexts, TheMarkersParameterNumbersGoWithTheNode) {
    auto marker = [&](std::int16_t pno) {
        return new et_param_t(tree_kids_t{nullptr, nullptr, ids++}, et_value_t{}, et_param_rec_t{pno, -1});
    };
    qtree_t *inner = restrict_(proj_scan(0, {"tag", "length"}), add_expr(rel(0, pexpr(0), marker(2))));
    qtree_t *outer = restrict_(inner, add_expr(rel(3, pexpr(1), marker(0))));
    qtree_t *top = proj(outer, {add_expr(pexpr(0)), add_expr(pexpr(1))});
    EXPECT_EQ(shipped(top), "select \"tag\",\"length\" from \"o\".\"pipe\" where (\"tag\" = ?) and (\"length\" > ?) ");
    qt_remtbl_t *node = nullptr;
    std::function<void(qtree_t *)> find = [&](qtree_t *n) {
        if (!n)
            return;
        if (n->nodetype() == 1)
            node = static_cast<qt_remtbl_t *>(n);
        find(n->left ? n->lq() : nullptr);
        find(n->right ? n->rq() : nullptr);
    };
    find(top);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->nparams, 2);
    EXPECT_EQ(node->params[0], 2);
    EXPECT_EQ(node->params[1], 0);
}

TEST_F(RemoteTexts, AStatementWithoutMarkersHasNoParameterNumbers) {
    qtree_t *top = restricted(rel(0, pexpr(0), num(1)));
    shipped(top);
    std::function<qt_remtbl_t *(qtree_t *)> find = [&](qtree_t *n) -> qt_remtbl_t * {
        if (!n)
            return nullptr;
        if (n->nodetype() == 1)
            return static_cast<qt_remtbl_t *>(n);
        qt_remtbl_t *l = find(n->left ? n->lq() : nullptr);
        return l ? l : find(n->right ? n->rq() : nullptr);
    };
    qt_remtbl_t *node = find(top);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->nparams, 0);
    EXPECT_EQ(node->params, nullptr);
}
