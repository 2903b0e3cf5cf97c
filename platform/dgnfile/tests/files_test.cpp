// Design files opened, read, copied and written: the seeds, the header block, components.
#include "platform/dgnfile/tests/dgn_test.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

using DesignFile = DgnTest;

// Each seed is opened through the library's current input: the calls after dgn_open_input take no
// handle and answer for the file opened last. The expected values describe the two seed files
// themselves, so a changed seed needs its row in the table changed too.
TEST_F(DesignFile, SeedsOpenWithTheirUnitsAndDimension) {
    struct Case {
        int dimension, elements;
        std::int32_t subunits, uors;
        const char *master, *sub;
    } cases[] = {{2, 12, 10, 12, "ft", "tf"}, {3, 3, 1000, 1, "m", "mm"}};
    for (const Case &c : cases) {
        ASSERT_EQ(dgn_open_input(dgn_seed(c.dimension).c_str()), 0);
        EXPECT_EQ(dgn_input_dimension(), c.dimension);
        EXPECT_EQ(dgn_element_count(), c.elements);
        // The scale is positional units per master unit, the product of the two counts: 10 * 12 =
        // 120 for the 2D seed and 1000 * 1 = 1000 for the 3D one.
        EXPECT_EQ(dgn_input_uors(), static_cast<double>(c.subunits) * c.uors);
        DgnFileControl control;
        ASSERT_EQ(dgn_file_control(&control), 0);
        EXPECT_EQ(control.subunitsPerMaster, c.subunits);
        EXPECT_EQ(control.uorsPerSubunit, c.uors);
        EXPECT_STREQ(control.masterUnits, c.master);
        EXPECT_STREQ(control.subUnits, c.sub);
        const DgnHeader *h = dgn_input_header();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(dgn_header_get<std::int32_t>(h, DGN_HDR_SUBUNITS), c.subunits);
        EXPECT_EQ(dgn_header_get<std::uint32_t>(h, DGN_HDR_DIMENSION), c.dimension == 3 ? 1u : 0u);
        // The head of the header block is the control element just as it is stored, so it can be
        // compared with the first bytes of the file without any decoding.
        EXPECT_EQ(std::memcmp(h->bytes, dgn_file_bytes(dgn_seed(c.dimension)).data(), DGN_HDR_CONTROL_BYTES), 0);
        // No graphic elements: the design range is empty, held at both places.
        EXPECT_GT(dgn_header_get<std::int32_t>(h, DGN_HDR_RANGE), dgn_header_get<std::int32_t>(h, DGN_HDR_RANGE + 12));
        // A range is 24 bytes, six 32-bit integers: the low x, y, z and then the high x, y, z at
        // +12. The check before this one finds low x above high x, which no real extent can have.
        EXPECT_EQ(std::memcmp(h->bytes + DGN_HDR_RANGE, h->bytes + DGN_HDR_DESIGN_RANGE, 24), 0);
        EXPECT_EQ(dgn_graphic_group_count(), 0);
    }
    // A failed open leaves no input behind, not even the seed that the loop opened before it: the
    // dimension falls to 0 and the header to null.
    EXPECT_EQ(dgn_open_input("/nonexistent.dgn"), 1);
    EXPECT_EQ(dgn_input_dimension(), 0);
    EXPECT_EQ(dgn_input_header(), nullptr);
}

TEST_F(DesignFile, TheSeedsCopyByteForByteInBothModes) {
    for (int dimension : {2, 3})
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::to_string(dimension) + "D, mode " + std::to_string(mode));
            std::string out = files_.make("copy.dgn");
            dgn_copy_elements(dgn_seed(dimension), out, mode);
            // The comparison stops at the seed's end word, because a copy ends there whatever
            // bytes a file may hold after it.
            EXPECT_EQ(dgn_file_bytes(out), dgn_through_end_word(dgn_file_bytes(dgn_seed(dimension))));
        }
}

TEST_F(DesignFile, NotADesignFileIsRefused) {
    std::string text = files_.make("text.dgn");
    dgn_put_file(text, {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(dgn_open_input(text.c_str()), 1);
    DgnHeader header;
    // The status tells which path was at fault: 1 for a seed that is no design file, as here, and
    // 2 for an output that cannot be created, as in the last check of this test.
    EXPECT_EQ(dgn_create_output(text.c_str(), files_.make("out.dgn").c_str(), &header), 1);
    // A control element without units.
    std::vector<std::uint8_t> seed = dgn_file_bytes(dgn_seed(3));
    // The rest of the seed stays intact, so the refusal can only come from this zeroed 32-bit
    // value inside the control element. A scale of zero would leave coordinates with no meaning.
    dgn_write_i32(&seed[1112], 0);
    dgn_put_file(text, seed);
    EXPECT_EQ(dgn_open_input(text.c_str()), 1);
    EXPECT_EQ(dgn_create_output(dgn_seed(3).c_str(), "/nonexistent/dir/out.dgn", &header), 2);
}

namespace {

// A private directory for the test's large files, removed with them.
class LargeFiles {
  public:
    // A file of the bytes, grown to `size` bytes with a hole (zeros that take no disk).
    std::string sparse(const std::string &name, const std::vector<std::uint8_t> &bytes, off_t size) {
        // The bytes go in first and truncate then extends the file, so they stay at its start.
        // With no bytes and a size of 0 the result is simply an empty file at a path that the
        // directory cleans up.
        std::string path = dir_.file(name);
        dgn_put_file(path, bytes);
        EXPECT_EQ(truncate(path.c_str(), size), 0);
        return path;
    }

  private:
    test_dir dir_{"dgnfile-large-"};
};

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so a large buffer
// still shows in a later call even when it was freed in between.
long peak_kilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST_F(DesignFile, LargeFilesAreRefusedBeforeTheirBodyIsRead) {
    LargeFiles files;
    std::vector<std::uint8_t> seed = dgn_file_bytes(dgn_seed(3));
    // The second word of an element counts the words that follow the first two, and a word is two
    // bytes. The size is therefore (count + 2) * 2; a count of 4, for instance, means 12 bytes.
    std::vector<std::uint8_t> control(seed.begin(), seed.begin() + (dgn_read_u16(&seed[2]) + 2) * 2);
    // Taken after the seed is loaded and before the first large file is opened, so that the
    // difference at the end covers the opens alone.
    long before = peak_kilobytes();
    // A control element, then a gigabyte of zeros: the first zero word is no element.
    std::string zeros = files.sparse("zeros.dgn", control, off_t{1} << 30);
    // The control element is whole, so the check has to look past it to refuse the file, yet it
    // must do so without loading the gigabyte behind it.
    EXPECT_EQ(dgn_open_input(zeros.c_str()), 1);
    DgnHeader header;
    // The same file is refused as a seed too. The output path lies in the private directory, so
    // nothing is left over whether or not the call touches it.
    EXPECT_EQ(dgn_create_output(zeros.c_str(), files.sparse("out.dgn", {}, 0).c_str(), &header), 1);
    // Three gigabytes do not fit, whatever they hold.
    std::string huge = files.sparse("huge.dgn", seed, off_t{3} << 30);
    // The content starts with a complete seed, so only the size can be the reason here, and the
    // status is 2 instead of the 1 given for bad content.
    EXPECT_EQ(dgn_open_input(huge.c_str()), 2);
    // Neither was held in memory.
    EXPECT_LT(peak_kilobytes() - before, 256 * 1024);
    // The seed itself still opens after them.
    EXPECT_EQ(dgn_open_input(dgn_seed(3).c_str()), 0);
}

TEST_F(DesignFile, AnElementTooShortForItsHeaderEndsTheFile) {
    std::vector<std::uint8_t> seed = dgn_file_bytes(dgn_seed(2));
    std::size_t control = (dgn_read_u16(&seed[2]) + 2) * 2;
    // A LINE head saying it has 4 words to follow: no room for the 36-byte header.
    std::vector<std::uint8_t> bytes(seed.begin(), seed.begin() + static_cast<long>(control));
    // The bytes agree with their own count: (4 + 2) * 2 = 12 bytes of element, then the end word
    // 0xFFFF. Only the minimum of 36 bytes is broken, so the refusal cannot come from a truncated
    // file or a missing end.
    bytes.insert(bytes.end(), {0x01, 0x03, 0x04, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    std::string path = files_.make("short.dgn");
    dgn_put_file(path, bytes);
    EXPECT_EQ(dgn_open_input(path.c_str()), 1);
}

namespace {

// Writes a design file from the seed: the elements made by `fill`, then the end.
template <class Fill>
void write_file(int dimension, const std::string &path, Fill fill) {
    // The output is library state, which is why `fill` gets no handle and simply writes. The
    // ASSERT macros return from the function they stand in, so this helper and each `fill` that
    // uses them must return void; a failure in `fill` does not keep the finish from running.
    DgnHeader header;
    ASSERT_EQ(dgn_create_output(dgn_seed(dimension).c_str(), path.c_str(), &header), 0);
    fill();
    ASSERT_EQ(dgn_write_header_and_finish(&header), 0);
}

std::unique_ptr<TelvElement> line(std::vector<std::int32_t> xyz, int group = 0) {
    // Takes six values, the x, y, z of both ends, even for a 2D file, since z is only dropped when
    // the element is stored. The same six values serve as the range, so the two cannot disagree.
    auto e = dgn_fresh(3, 1);
    dgn_put_points(e.get(), TELV_LINE_START, xyz);
    dgn_set_range(e.get(), xyz);
    telv_put<std::uint16_t>(e.get(), TELV_GROUP, static_cast<std::uint16_t>(group));
    return e;
}

} // namespace

TEST_F(DesignFile, ReadingEndsWithThreeAndATruncatedFileWithFive) {
    std::string path = files_.make("lines.dgn");
    write_file(3, path, [] {
        ASSERT_EQ(dgn_write_element(line({0, 0, 0, 10, 10, 10}).get(), 0), 0);
        ASSERT_EQ(dgn_write_element(line({5, 5, 5, 6, 6, 6}).get(), 0), 0);
    });
    auto e = std::make_unique<TelvElement>();
    ASSERT_EQ(dgn_open_input(path.c_str()), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(dgn_read_element(e.get(), 0), 0); // the seed's three header elements
    ASSERT_EQ(dgn_read_element(e.get(), 0), 0);
    EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_LINE_END + 8), 10);
    // The position after the first line is where the second one starts. It is kept to show that
    // reading can resume there after the end was reached.
    long second = dgn_read_position();
    ASSERT_EQ(dgn_read_element(e.get(), 0), 0);
    EXPECT_EQ(dgn_read_element(e.get(), 0), 3);
    // The end is a lasting state: asking again gives 3 again, and only a restored position or a
    // rewind leads back to elements.
    EXPECT_EQ(dgn_read_element(e.get(), 0), 3);
    dgn_restore_position(second);
    ASSERT_EQ(dgn_read_element(e.get(), 0), 0);
    EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_LINE_START), 5);
    dgn_rewind();
    // A rewind goes back to the very first element, the control element of type 9, and the mode
    // may change between reads of the same input.
    ASSERT_EQ(dgn_read_element(e.get(), 1), 0);
    EXPECT_EQ(telv_type(e.get()), 9);
    // The design range covers both lines.
    EXPECT_EQ(dgn_header_get<std::int32_t>(dgn_input_header(), DGN_HDR_DESIGN_RANGE + 20), 10);

    std::vector<std::uint8_t> bytes = dgn_file_bytes(path);
    // Cutting 2 bytes takes off just the end word, so all five elements (three of the seed, two
    // lines) are still whole. Cutting 7 also takes 5 bytes of the last line, which leaves four
    // whole elements. Opening succeeds both times; the damage only shows when reading gets there.
    for (std::size_t cut : {std::size_t(2), std::size_t(7)}) {
        std::string truncated = files_.make("truncated.dgn");
        dgn_put_file(truncated, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - cut));
        ASSERT_EQ(dgn_open_input(truncated.c_str()), 0);
        int status, read = 0;
        while ((status = dgn_read_element(e.get(), 0)) == 0)
            ++read;
        EXPECT_EQ(status, cut == 2 ? 3 : 5) << cut; // without its end word the file still ends cleanly
        EXPECT_EQ(read, cut == 2 ? 5 : 4);
    }
    // The input is still open here, so the 4 stands for the unknown mode. After the close the same
    // status answers a valid mode, because there is no input.
    EXPECT_EQ(dgn_read_element(e.get(), 2), 4);
    dgn_close_input();
    EXPECT_EQ(dgn_read_element(e.get(), 0), 4);
}

TEST_F(DesignFile, GraphicGroupsDeletedElementsAndTheFilter) {
    std::string path = files_.make("groups.dgn");
    write_file(2, path, [] {
        // The group numbers are out of order, with a repeat and a 0, so that counting, sorting and
        // leaving out the 0 all show in the results below.
        for (int group : {7, 0, 7, 3}) {
            auto e = line({0, 0, 0, 1, 1, 0}, group);
            if (group == 3)
                telv_put<std::uint16_t>(e.get(), TELV_PROPERTIES, 2); // construction class
            ASSERT_EQ(dgn_write_element(e.get(), 0), 0);
        }
        // While writing, the next number follows the highest one written so far: 7 gives 8.
        EXPECT_EQ(dgn_new_graphic_group(), 8);
    });
    // Mark the second line deleted.
    std::vector<std::uint8_t> bytes = dgn_file_bytes(path);
    std::size_t at = 0, size;
    // Thirteen steps over stored elements, twelve of the seed and one line, leave `at` on the
    // first byte of the second line, the one with group 0.
    for (int i = 0; i < 12 + 1; ++i) { // the seed, then the first line
        ASSERT_EQ(dgn_stored_element(bytes, at, &size), 0);
        at += size;
    }
    // The second byte of an element holds its type, with the top bit as the deleted mark. Setting
    // the bit leaves the type and the length alone, so readers can still step over the element.
    bytes[at + 1] |= 0x80;
    dgn_put_file(path, bytes);

    ASSERT_EQ(dgn_open_input(path.c_str()), 0);
    // This must hold before the next call, which fills two arrays of exactly two entries. They
    // come back in ascending order, 3 before 7, although the file has 7 first.
    ASSERT_EQ(dgn_graphic_group_count(), 2);
    std::int16_t numbers[2];
    std::int32_t counts[2];
    dgn_graphic_groups(numbers, counts);
    EXPECT_EQ(numbers[0], 3);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(numbers[1], 7);
    EXPECT_EQ(counts[1], 2);
    // No element carries 8, so the file on its own would lead to 8 again. The counter keeps its
    // place through the finish and the open that follow the writing.
    EXPECT_EQ(dgn_new_graphic_group(), 9); // 8 was given out while writing

    auto e = std::make_unique<TelvElement>();
    // Each call reads from the start in one mode until a status other than 0. Only lines are
    // listed, which leaves the seed's own elements out. A deleted line still reports type 3, or
    // mode 1 could not show its group 0.
    auto groups_read = [&](int mode) {
        dgn_rewind();
        std::vector<int> groups;
        while (dgn_read_element(e.get(), mode) == 0)
            if (telv_type(e.get()) == 3)
                groups.push_back(telv_get<std::uint16_t>(e.get(), TELV_GROUP));
        return groups;
    };
    EXPECT_EQ(groups_read(0), (std::vector<int>{7, 7, 3}));    // the deleted one is skipped
    EXPECT_EQ(groups_read(1), (std::vector<int>{7, 0, 7, 3})); // stored as it is
    EXPECT_EQ(dgn_set_graphics_filter(0), 1);
    // The mask has one bit for each class, and an empty one is answered with 1. With bit 0 alone,
    // only class 0 passes, so the line of group 3, whose properties hold class 2, drops out of the
    // next listing.
    EXPECT_EQ(dgn_set_graphics_filter(1 << 0), 0);
    EXPECT_EQ(groups_read(0), (std::vector<int>{7, 7}));
}

namespace {

// Builds a curve header with its arrays attached. They come from new[] and belong to the element
// until dgn_release_components is called, so each user calls it before the element goes. The
// values grow with their index, which lets a single check tell whether an entry came back in its
// right place.
std::unique_ptr<TelvElement> curve_header(int poles, int knots, bool rational) {
    auto h = dgn_fresh(27, 4);
    telv_put<std::uint16_t>(h.get(), TELV_BSP_FLAGS, static_cast<std::uint16_t>(0x12 | (rational ? 0x40 : 0)));
    telv_put<std::int16_t>(h.get(), TELV_BSP_POLES, static_cast<std::int16_t>(poles));
    telv_put<std::int16_t>(h.get(), TELV_BSP_KNOTS, static_cast<std::int16_t>(knots));
    TelvComponents &c = h->lib.components;
    c.poles = new std::int32_t[3 * poles];
    for (int i = 0; i < 3 * poles; ++i)
        c.poles[i] = 100 * i;
    if (knots) {
        c.knots = new std::int32_t[knots];
        for (int i = 0; i < knots; ++i)
            c.knots[i] = 1000 + i;
    }
    if (rational) {
        c.weights = new std::int32_t[poles];
        for (int i = 0; i < poles; ++i)
            c.weights[i] = 2147483647 - i;
    }
    dgn_set_range(h.get(), std::vector<std::int32_t>(c.poles, c.poles + 3 * poles));
    return h;
}

} // namespace

TEST_F(DesignFile, BsplineCurvesWriteTheirComponentsAndLoadThemBack) {
    std::string path = files_.make("curve.dgn");
    write_file(3, path, [] {
        auto h = curve_header(5, 1, true);
        ASSERT_EQ(dgn_write_complex_element(h.get(), 0), 0);
        // Header 23 words, knots 20, poles 49, weights 28, less the 20 words up to the length's end.
        EXPECT_EQ(telv_get<std::int32_t>(h.get(), TELV_BSP_DESCRIPTION), 23 + 20 + 49 + 28 - 20);
        dgn_release_components(h.get());
        ASSERT_EQ(dgn_write_element(line({1, 2, 3, 4, 5, 6}).get(), 0), 0);
    });
    ASSERT_EQ(dgn_open_input(path.c_str()), 0);
    auto e = std::make_unique<TelvElement>();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(dgn_read_element(e.get(), 0), 0);
    // Mode 0: the header alone; its components load on request and the position moves past them.
    long start = dgn_read_position();
    ASSERT_EQ(dgn_read_element(e.get(), 0), 0);
    ASSERT_EQ(telv_type(e.get()), 27);
    EXPECT_EQ(e->lib.components.poles, nullptr);
    // The components are loaded into a copy of the header, while the read position is shared. That
    // is why the next read into `e` gives the line and not a component.
    auto copy = std::make_unique<TelvElement>(*e);
    ASSERT_EQ(dgn_load_components(copy.get()), 0);
    const TelvComponents &c = copy->lib.components;
    ASSERT_NE(c.poles, nullptr);
    ASSERT_NE(c.knots, nullptr);
    ASSERT_NE(c.weights, nullptr);
    // Index 14 is the z of the fifth pole (3 * 4 + 2), the last value of the array, written as 100
    // * 14.
    EXPECT_EQ(c.poles[14], 1400);
    EXPECT_EQ(c.knots[0], 1000);
    EXPECT_EQ(c.weights[4], 2147483647 - 4);
    dgn_release_components(copy.get());
    EXPECT_EQ(copy->lib.components.poles, nullptr);
    ASSERT_EQ(dgn_read_element(e.get(), 0), 0);
    EXPECT_EQ(telv_type(e.get()), 3);

    // Mode 0 without loading: the components are elements of their own, members of the header.
    dgn_restore_position(start);
    std::vector<int> types;
    while (dgn_read_element(e.get(), 0) == 0) {
        types.push_back(telv_type(e.get()));
        if (telv_type(e.get()) != 27 && telv_type(e.get()) != 3) {
            // 0x84 is the member bit 0x80 joined with level 4, the level of the curve header: the
            // components took it over when they were written.
            EXPECT_EQ(telv_get<std::uint8_t>(e.get(), TELV_LEVEL), 0x84);
        }
    }
    // The order in the file is fixed: header, knots, poles, weights. Member 1 in the mode 1 check
    // below is therefore the pole element, type 21.
    EXPECT_EQ(types, (std::vector<int>{27, 26, 21, 28, 3}));

    // Mode 1: the header comes with its stored members attached.
    dgn_restore_position(start);
    ASSERT_EQ(dgn_read_element(e.get(), 1), 0);
    ASSERT_EQ(e->lib.components.memberCount, 3);
    EXPECT_EQ(telv_type(e->lib.components.members[1]), 21);
    // The members read in mode 1 belong to `e` and are released before it is read into again. The
    // next read gives the line, so reading the header already moved past its members.
    dgn_release_components(e.get());
    ASSERT_EQ(dgn_read_element(e.get(), 1), 0);
    EXPECT_EQ(telv_type(e.get()), 3);
}

TEST_F(DesignFile, LoadedArraysHoldWhatTheHeaderCountsEvenWhenTheFileHoldsLess) {
    std::string path = files_.make("short.dgn");
    write_file(3, path, [] {
        auto h = curve_header(3, 0, false);
        ASSERT_EQ(dgn_write_complex_element(h.get(), 0), 0);
        dgn_release_components(h.get());
    });
    // The header claims five poles and a knot; the file holds three poles and no knot element.
    std::vector<std::uint8_t> bytes = dgn_file_bytes(path);
    std::size_t at = 0, size;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(dgn_stored_element(bytes, at, &size), 0);
        at += size;
    }
    // Offsets 42 and 44 in the stored header are the pole and knot counts. Only these change, so
    // the element keeps its length and its three stored poles.
    dgn_write_u16(&bytes[at + 42], 5);
    dgn_write_u16(&bytes[at + 44], 1);
    dgn_put_file(path, bytes);
    ASSERT_EQ(dgn_open_input(path.c_str()), 0);
    auto e = std::make_unique<TelvElement>();
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(dgn_read_element(e.get(), 0), 0);
    ASSERT_EQ(dgn_load_components(e.get()), 0);
    const TelvComponents &c = e->lib.components;
    ASSERT_NE(c.poles, nullptr);
    // Three poles give nine values, and index 8 is the last one stored. The count of five asks for
    // fifteen, so an array sized by the file would end before index 14, which callers trusting the
    // header may read.
    EXPECT_EQ(c.poles[8], 800);
    EXPECT_EQ(c.poles[14], 0); // the fifth pole is there, as 0
    ASSERT_NE(c.knots, nullptr);
    EXPECT_EQ(c.knots[0], 0);
    EXPECT_EQ(c.weights, nullptr); // not rational
    dgn_release_components(e.get());
}

TEST_F(DesignFile, BsplineSurfacesAndSurfacesLoadTheirParts) {
    std::string path = files_.make("surface.dgn");
    write_file(3, path, [] {
        auto s = dgn_fresh(24, 2);
        telv_put<std::uint16_t>(s.get(), TELV_BSP_FLAGS, 0x0051); // order 3, rational
        telv_put<std::int16_t>(s.get(), TELV_BSP_POLES, 3);
        telv_put<std::uint16_t>(s.get(), TELV_BSP_V_FLAGS, 0x0000);
        telv_put<std::int16_t>(s.get(), TELV_BSP_V_POLES, 2);
        telv_put<std::int16_t>(s.get(), TELV_BSP_BOUNDARIES, 1);
        TelvComponents &c = s->lib.components;
        // 3 poles in one direction and 2 in the other make 6 poles, so 18 coordinates and 6
        // weights. All arrays, and the boundary with its pairs, are made with new because
        // dgn_release_components frees them.
        c.poles = new std::int32_t[18];
        for (int i = 0; i < 18; ++i)
            c.poles[i] = i;
        c.weights = new std::int32_t[6]{1, 2, 3, 4, 5, 6};
        c.boundaries = new TelvBoundary *[1] {
            new TelvBoundary {
                2, new std::int32_t[4] { 0, 0, 2147483647, 2147483647 }
            }
        };
        c.boundaryCount = 1;
        ASSERT_EQ(dgn_write_complex_element(s.get(), 0), 0);
        dgn_release_components(s.get());

        // A SURF: a boundary of one line, a rule line (class 4), a second boundary.
        auto surf = dgn_fresh(18, 2);
        TelvElement **members = new TelvElement *[3];
        // release() hands each line over to the array, and the SURF then owns them all. The level
        // 0x82 set below is the member bit with the level 2 of the SURF.
        members[0] = line({0, 0, 0, 10, 0, 0}).release();
        members[1] = line({0, 0, 0, 0, 0, 10}).release();
        members[2] = line({0, 0, 10, 10, 0, 10}).release();
        telv_put<std::uint16_t>(members[1], TELV_PROPERTIES, 4);
        for (int i = 0; i < 3; ++i)
            telv_put<std::uint8_t>(members[i], TELV_LEVEL, 0x82);
        surf->lib.components.members = members;
        surf->lib.components.memberCount = 3;
        ASSERT_EQ(dgn_write_complex_element(surf.get(), 0), 0);
        EXPECT_EQ(telv_get<std::uint16_t>(surf.get(), TELV_MEMBER_COUNT), 3);
        dgn_release_components(surf.get());
    });
    ASSERT_EQ(dgn_open_input(path.c_str()), 0);
    auto e = std::make_unique<TelvElement>();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(dgn_read_element(e.get(), 0), 0);
    ASSERT_EQ(dgn_read_element(e.get(), 0), 0);
    ASSERT_EQ(telv_type(e.get()), 24);
    ASSERT_EQ(dgn_load_components(e.get()), 0);
    const TelvComponents &c = e->lib.components;
    EXPECT_EQ(c.poles[17], 17);
    // A row has three poles of three values, so the second row starts at index 9. The rows end up
    // in one array without a gap.
    EXPECT_EQ(c.poles[9], 9); // the second row
    EXPECT_EQ(c.weights[5], 6);
    ASSERT_EQ(c.boundaryCount, 1);
    EXPECT_EQ(c.boundaries[0]->count, 2);
    EXPECT_EQ(c.boundaries[0]->pairs[3], 2147483647);
    dgn_release_components(e.get());

    ASSERT_EQ(dgn_read_element(e.get(), 0), 0);
    ASSERT_EQ(telv_type(e.get()), 18);
    EXPECT_STREQ(dgn_type_name(e.get()), "TELV_SURF");
    ASSERT_EQ(dgn_load_components(e.get()), 0);
    EXPECT_EQ(e->lib.components.memberCount, 3);
    // The three members are sorted by their class: the line of class 4 counts as a rule, and the
    // other two are boundaries. Two boundaries enclose one section, so the single rule is also the
    // number of rules for each section.
    EXPECT_EQ(telv_get<std::int16_t>(e.get(), TELV_SURF_BOUNDARIES), 2);
    EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_SURF_RULES), 1);
    EXPECT_EQ(telv_get<std::int32_t>(e.get(), TELV_SURF_RULES_PER_SECTION), 1);
    // With the rule line taken out, the second boundary is the third member written, the one that
    // starts at z 10.
    EXPECT_EQ(telv_get<std::int32_t>(e->lib.components.boundaryElements[1], TELV_LINE_START + 8), 10);
    EXPECT_EQ(e->lib.components.rules[0].section, 0);
    EXPECT_EQ(telv_get<std::int32_t>(e->lib.components.rules[0].element, TELV_LINE_END + 8), 10);
    dgn_release_components(e.get());
    EXPECT_EQ(dgn_read_element(e.get(), 0), 3);
}

TEST_F(DesignFile, AStoredHeaderChangesTheOutputsUnitsAndDimension) {
    std::string path = files_.make("units.dgn");
    DgnHeader header;
    ASSERT_EQ(dgn_create_output(dgn_seed(3).c_str(), path.c_str(), &header), 0);
    EXPECT_EQ(dgn_output_dimension(), 3);
    // Up to dgn_store_header these values are only in the caller's block. Storing makes them the
    // output's own: 12 * 8000 gives 96000 units per master unit.
    dgn_header_put<std::int32_t>(&header, DGN_HDR_SUBUNITS, 12);
    dgn_header_put<std::int32_t>(&header, DGN_HDR_UORS, 8000);
    // The two names are two characters each and lie next to each other, so one copy sets both: FT
    // for the master units and IN for the subunits.
    std::memcpy(header.bytes + DGN_HDR_MASTER_NAME, "FTIN", 4);
    dgn_header_put<double>(&header, DGN_HDR_ORIGIN, -1500000000.0);
    ASSERT_EQ(dgn_store_header(&header), 0);
    EXPECT_EQ(dgn_output_uors(), 96000.0);
    const double one[3] = {1, 0, 0};
    std::int32_t design[3];
    dgn_points_to_design(1, one, design);
    // One master unit is 96000, and the origin is added to it: the result, -1499904000, still fits
    // in 32 bits.
    EXPECT_EQ(design[0], 96000 - 1500000000);
    ASSERT_EQ(dgn_write_header_and_finish(&header), 0);
    EXPECT_EQ(dgn_output_header(), nullptr);

    ASSERT_EQ(dgn_open_input(path.c_str()), 0);
    DgnFileControl control;
    dgn_file_control(&control);
    EXPECT_STREQ(control.masterUnits, "FT");
    EXPECT_EQ(control.uorsPerSubunit, 8000);
    EXPECT_EQ(dgn_header_get<double>(dgn_input_header(), DGN_HDR_ORIGIN), -1500000000.0);
    EXPECT_EQ(dgn_input_dimension(), 3);
    dgn_close_input();

    // The dimension word decides the stored flag.
    ASSERT_EQ(dgn_create_output(dgn_seed(3).c_str(), path.c_str(), &header), 0);
    // Here dgn_store_header is not called: finishing with the changed block is enough to turn the
    // output of a 3D seed into a 2D file.
    dgn_header_put<std::uint32_t>(&header, DGN_HDR_DIMENSION, 0);
    ASSERT_EQ(dgn_write_header_and_finish(&header), 0);
    ASSERT_EQ(dgn_open_input(path.c_str()), 0);
    EXPECT_EQ(dgn_input_dimension(), 2);
    // The name is changed in place, trimmed at its end and put in capitals, so it must be a
    // writable array and not a literal.
    char name[] = "m ";
    dgn_normalize_unit_name(name);
    EXPECT_STREQ(name, "M");
}

TEST_F(DesignFile, WritingNeedsAnOutputAndTheRightForm) {
    auto e = line({0, 0, 0, 1, 1, 1});
    // With no output open, both writing and finishing answer 1 and do nothing worse, even when the
    // header passed in is null.
    EXPECT_EQ(dgn_write_element(e.get(), 0), 1);
    EXPECT_EQ(dgn_write_header_and_finish(nullptr), 1);
    std::string path = files_.make("form.dgn");
    DgnHeader header;
    ASSERT_EQ(dgn_create_output(dgn_seed(2).c_str(), path.c_str(), &header), 0);
    EXPECT_EQ(dgn_write_element(e.get(), 1), 1); // a decoded buffer is not stored
    EXPECT_EQ(dgn_write_element(e.get(), 0), 0);
    ASSERT_EQ(dgn_write_header_and_finish(&header), 0);
    // The 2D file holds the line without z.
    std::vector<std::uint8_t> bytes = dgn_file_bytes(path);
    // The seed's elements take 9130 bytes. The line takes 36 for its header and 16 for two ends of
    // two 32-bit values, 52 in all; with z it would be 60. The last 2 bytes are the end word.
    EXPECT_EQ(bytes.size(), 9130u + 52 + 2);
}
