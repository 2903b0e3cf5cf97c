// The cost parameter file "qre_cost_conf": when it is read, its line rules, and which
// parameters change a cost.
#include "opt_build.h"

#include "engine/runtime/conf.h"
#include "tests/support/test_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Checks which text of the cost file reaches the global cost parameters and the costs computed
// from them. Each test writes the file below a private root directory, sets TUNE_COSTS, calls
// cost_read_conf or cost_init, and then reads the parameters directly or prices a small plan
// through scan_total and index_total. The fixture's trace sink splits the output: tagged messages
// are gathered in trace_log::all, untagged lines in out_lines. QREROOT has to point at the private
// directory before anything is read.
std::string out_lines;

class CostFile : public opt_test {
  protected:
    void SetUp() override {
        opt_test::SetUp();
        std::filesystem::create_directories(root_.path() / "lib");
        setenv("QREROOT", root_.path().c_str(), 1);
        conf_reset();
        out_lines.clear();
        old_ = trace_set_sink(
            {[](int, const char *tag, const char *text) { trace_log::all += std::string(tag) + ": " + text + "\n"; },
             [](int, const char *text) { out_lines += std::string(text) + "\n"; }});
        trace_log::all.clear();
        table("pipe");
        stats(qe.table(0)->tblid.value(), 200, 50);
        // Cleared once more, so that a line written while the table and its statistics were set up
        // cannot disturb a test's exact comparison.
        out_lines.clear();
    }
    void TearDown() override {
        trace_set_sink(old_);
        unsetenv("TUNE_COSTS");
        unsetenv("QREROOT");
        conf_reset();
        opt_test::TearDown();
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the caller reads it. A second write replaces the file instead of adding to it.
    void write(const std::string &text) { std::ofstream(root_.path() / "lib" / "qre_cost_conf") << text; }
    // Plan cost of pipe's table scan under a projection, and through its index on tag.
    std::int32_t scan_total() {
        std::unique_ptr<cost_qt_t> c(treecost(proj_scan(0, {"tag"})));
        return c ? c->cost : -1;
    }
    std::int32_t index_total() {
        std::unique_ptr<cost_qt_t> c(treecost(proj_scan(0, {"tag"}), 2, index(0, "tag", 1)));
        return c ? c->cost : -1;
    }

    test_dir root_{"opt_costconf_"};
    trace_sink_t old_;
};

} // namespace

TEST_F(CostFile, WithoutTuneCostsTheFileIsIgnored) {
    write("TBL_SCAN_FETCH_IO = 7\n");
    unsetenv("TUNE_COSTS");
    EXPECT_EQ(cost_init(), ST_OK);
    EXPECT_EQ(TBL_SCAN_FETCH_IO, 100);
    EXPECT_EQ(out_lines, "Can not cost param path\n");
    // A value that says no is treated like a missing variable: the 7 in the file still does not
    // replace the default of 100.
    setenv("TUNE_COSTS", "no", 1);
    cost_read_conf();
    EXPECT_EQ(TBL_SCAN_FETCH_IO, 100);
}

TEST_F(CostFile, AMissingFileKeepsTheDefaults) {
    setenv("TUNE_COSTS", "Yes", 1);
    EXPECT_EQ(cost_read_conf(), ST_OK);
    EXPECT_EQ(out_lines, "Can not open Cost Config File\n");
    EXPECT_EQ(TUPLE_FETCH_IO, 2);
}

TEST_F(CostFile, TheLineRules) {
    // A line counts when name, equals sign and value stand as separate words; further words are
    // ignored.
    write("TBL_SCAN_FETCH_IO = 7 and more words\n"
          "TBL_SCAN_OVHD_IO= 9\n"    // two words
          "TBL_SCAN_OVHD_CPU : 9\n"  // no equals sign
          "tbl_scan_fetch_cpu = 9\n" // names are case-sensitive
          "NO_SUCH_PARAM = 9\n"
          "\n"
          "TUPLE_FETCH_IO = 4x\n" // digits up to the first non-digit
          "IDX_SCAN_FETCH_IO = -3\n"
          "TTBL_CREAT_OVHD = abc\n" // no digits: 0
          "   TIDX_SCAN_OVHD_IO   =   +8\n"
          "TUPLE_FETCH_IO = 5\n"); // a later line wins
    setenv("TUNE_COSTS", "y", 1);
    EXPECT_EQ(cost_read_conf(), ST_OK);
    EXPECT_EQ(TBL_SCAN_FETCH_IO, 7);
    EXPECT_EQ(TBL_SCAN_OVHD_IO, 10);
    EXPECT_EQ(TBL_SCAN_OVHD_CPU, 50);
    EXPECT_EQ(TBL_SCAN_FETCH_CPU, 5);
    EXPECT_EQ(TUPLE_FETCH_IO, 5);
    EXPECT_EQ(IDX_SCAN_FETCH_IO, -3);
    EXPECT_EQ(TTBL_CREAT_OVHD, 0);
    EXPECT_EQ(TIDX_SCAN_OVHD_IO, 8);
    const std::string &trace = trace_log::all;
    // The two kinds of skip are told apart: a malformed line is traced whole, with its line end,
    // an unknown parameter by its name alone.
    EXPECT_NE(trace.find("cost_read_conf: line skipped: TBL_SCAN_OVHD_IO= 9\n"), std::string::npos);
    EXPECT_NE(trace.find("cost_read_conf: line skipped: TBL_SCAN_OVHD_CPU : 9\n"), std::string::npos);
    EXPECT_NE(trace.find("cost_read_conf: unknown name skipped: tbl_scan_fetch_cpu\n"), std::string::npos);
    EXPECT_NE(trace.find("cost_read_conf: unknown name skipped: NO_SUCH_PARAM\n"), std::string::npos);
    EXPECT_EQ(out_lines, "");
    // The table scan now: I/O 200 x 5 + 7 x 50 + 10 + 50, CPU 20100.
    EXPECT_EQ(scan_total(), 1410 + 2010);
}

TEST_F(CostFile, LongLinesAreReadInPiecesOf255Characters) {
    std::string pad(300, ' ');
    // The assignment takes 21 characters, so the first piece ends after 234 of the 300 blanks. The
    // second piece starts with the other 66 and holds a complete assignment; read as one line, it
    // would be surplus words.
    write("TBL_SCAN_FETCH_IO = 7" + pad + "TUPLE_FETCH_IO = 3\n");
    setenv("TUNE_COSTS", "Y", 1);
    cost_read_conf();
    EXPECT_EQ(TBL_SCAN_FETCH_IO, 7);
    EXPECT_EQ(TUPLE_FETCH_IO, 3) << "the rest of the line is a piece of its own";
}

TEST_F(CostFile, TheWeightsAndIndexCodesChangeNoCost) {
    const std::int32_t scan = scan_total(), index = index_total();
    write("COST_QT_CPU_WTG = 50\nCOST_QT_IO_WTG = 50\nCOST_IDX_TID = 50\nCOST_IDX_SCANALL = 50\n"
          "COST_IDX_IN = 50\nCOST_IDX_NIN = 50\nCOST_IDX_UNIQ = 50\nCOST_IDX_NUNIQ = 50\n"
          "COST_IDX_EQ = 50\nCOST_IDX_NE = 50\nCOST_IDX_GLE = 50\n");
    setenv("TUNE_COSTS", "y", 1);
    cost_read_conf();
    EXPECT_EQ(COST_QT_IO_WTG, 50);
    EXPECT_EQ(COST_IDX_GLE, 50);
    EXPECT_EQ(scan_total(), scan);
    EXPECT_EQ(index_total(), index);
    // The counter-check: a parameter that does matter moves the index plan by exactly 1000.
    write("IDX_SCAN_OVHD_IO = 1150\n");
    cost_read_conf();
    EXPECT_EQ(index_total(), index + 1000);
}
