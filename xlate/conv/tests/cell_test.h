// Helpers of the cell reader's tests: cells and their components written in file order, and a
// polygon with a hole as ogr2ogr writes it.
#pragma once

#include "xlate/conv/tests/conv_test.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

using Element = std::unique_ptr<TelvElement>;

// An element and the components that follow it in the file.
struct Node {
    Element e;
    std::vector<Node> components;
};

inline Node leaf(Element e) { return Node{std::move(e), {}}; }

inline Node header(Element e, std::vector<Node> components) { return Node{std::move(e), std::move(components)}; }

// Words the node takes in the file with its components.
inline long node_words(const Node &n) {
    long words = dgn_element_words(n.e.get(), 3);
    for (const Node &c : n.components)
        words += node_words(c);
    return words;
}

// Writes the node and its components in file order; a header's description covers its
// components, which carry the complex-member bit.
inline void write_node(Node &n) {
    if (!n.components.empty() || telv_type(n.e.get()) == 2) {
        telv_put<std::uint16_t>(n.e.get(), TELV_TOTAL_LENGTH, static_cast<std::uint16_t>(node_words(n) - 19));
        if (telv_type(n.e.get()) != 2)
            telv_put<std::uint16_t>(n.e.get(), TELV_MEMBER_COUNT, static_cast<std::uint16_t>(n.components.size()));
    }
    ASSERT_EQ(dgn_write_element(n.e.get(), 0), 0);
    for (Node &c : n.components) {
        auto level = telv_get<std::uint8_t>(c.e.get(), TELV_LEVEL);
        telv_put<std::uint8_t>(c.e.get(), TELV_LEVEL, static_cast<std::uint8_t>(level | 0x80));
        write_node(c);
    }
}

// A cell named by six radix-50 characters.
inline Element cell(const char *name) {
    static const std::string_view alphabet = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$.?0123456789";
    auto e = dgn_fresh(2);
    for (int w = 0; w < 2; ++w) {
        unsigned v = 0;
        for (int i = 0; i < 3; ++i)
            v = v * 40 + static_cast<unsigned>(alphabet.find(name[3 * w + i]));
        telv_put<std::uint16_t>(e.get(), TELV_CELL_NAME + 2 * w, static_cast<std::uint16_t>(v));
    }
    dgn_set_range(e.get(), {0, 0, 0, 4000, 4000, 0});
    return e;
}

inline Element as_hole(Element e) {
    auto word = telv_get<std::uint16_t>(e.get(), TELV_PROPERTIES);
    telv_put<std::uint16_t>(e.get(), TELV_PROPERTIES, static_cast<std::uint16_t>(word | TELV_PROP_HOLE));
    return e;
}

// A closed SHAPE through the points.
inline Element shape(std::vector<std::int32_t> xyz) {
    xyz.insert(xyz.end(), xyz.begin(), xyz.begin() + 3);
    return conv_points_element(6, xyz);
}

// A circle in the xy plane.
inline Element circle(double radius, double cx, double cy) {
    auto e = dgn_fresh(15);
    telv_put<double>(e.get(), TELV_ELLIPSE_PRIMARY, radius);
    telv_put<double>(e.get(), TELV_ELLIPSE_SECONDARY, radius);
    telv_put<std::int32_t>(e.get(), TELV_ELLIPSE_ROTATION, 2147483647);
    telv_put<double>(e.get(), TELV_ELLIPSE_ORIGIN, cx);
    telv_put<double>(e.get(), TELV_ELLIPSE_ORIGIN + 8, cy);
    auto r = static_cast<std::int32_t>(radius) + 1;
    auto x = static_cast<std::int32_t>(cx), y = static_cast<std::int32_t>(cy);
    dgn_set_range(e.get(), {x - r, y - r, 0, x + r, y + r, 0});
    return e;
}

// An entry point that converts nothing and says nothing.
inline int converts_nothing(void *, void *, int *count, void *array) {
    *count = 0;
    *static_cast<GType ***>(array) = nullptr;
    return 0;
}

inline std::u16string group_name(const GType *group) {
    return static_cast<const GGroupHeader *>(group->geometry)->name;
}

// Writes a polygon with a hole into a design file of the dimension with ogr2ogr; the rings
// ogrinfo lists of it (z 0 where it lists none).
inline std::vector<std::vector<Point3d>> holed_polygon_by_ogr2ogr(const std::string &path, int dimension) {
    std::string json = path + ".geojson";
    std::ofstream(json) << R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[0,0,1],[10,0,1],[10,10,1],[0,10,1],[0,0,1]],[[2,2,1],[4,2,1],[4,4,1],[2,2,1]]]}}]})";
    std::remove(path.c_str());
    std::system(("ogr2ogr -f DGN " + std::string(dimension == 3 ? "-dsco 3D=YES '" : "'") + path + "' '" + json +
                 "' >/dev/null 2>&1")
                    .c_str());
    std::remove(json.c_str());
    std::vector<std::vector<Point3d>> rings;
    for (const auto &[id, f] : dgn_ogrinfo(path)) {
        if (f.geometry != "POLYGON")
            continue;
        std::size_t stride = f.z ? 3 : 2;
        rings.emplace_back();
        for (std::size_t i = 0; i + stride <= f.coordinates.size(); i += stride)
            rings.back().push_back({f.coordinates[i], f.coordinates[i + 1], f.z ? f.coordinates[i + 2] : 0.0});
    }
    return rings;
}

// Hands each cell of the design file to `read` (the input open, read up to the cell); the
// number of cells.
template <class Read>
int read_each_cell(const std::string &path, Read read) {
    EXPECT_EQ(dgn_open_input(path.c_str()), 0);
    auto e = std::make_unique<TelvElement>();
    int cells = 0;
    while (dgn_read_element(e.get(), 0) == 0)
        if (telv_type(e.get()) == 2) {
            ++cells;
            read(e.get());
        }
    dgn_close_input();
    return cells;
}
