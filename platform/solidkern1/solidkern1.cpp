// solidkern1: bodies of planar faces, lists, transactions and SAT saving (solidkern1.h).
#include "platform/solidkern1/solidkern1.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <map>
#include <string>
#include <tuple>
#include <utility>

class BULLETIN_BOARD {
  public:
    bool open = true;
};

namespace {

SPAposition minus(const SPAposition &a, const SPAposition &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double length(const SPAposition &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
SPAposition unit(const SPAposition &v) {
    double n = length(v);
    return n > 0 ? SPAposition{v.x / n, v.y / n, v.z / n} : SPAposition{0, 0, 0};
}

// Newell's normal of the polygon (its length twice the area it encloses).
SPAposition polygon_normal(const std::vector<SPAposition> &p) {
    SPAposition n{0, 0, 0};
    for (std::size_t i = 0; i < p.size(); ++i) {
        const SPAposition &a = p[i], &b = p[(i + 1) % p.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

std::string number(double v) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, v);
    (void)error;
    return std::string(text, end);
}

std::string numbers(const SPAposition &p) { return number(p.x) + " " + number(p.y) + " " + number(p.z); }

std::string ref(long index) { return "$" + std::to_string(index); }

std::string counted(const std::string &text) { return "@" + std::to_string(text.size()) + " " + text; }

// The records of one body, numbered from `first`: body, lump, shell, then per face its face,
// loop and plane; then coedges, edges with their curves, vertices with their points.
void body_records(const BODY &body, long first, std::vector<std::string> *out) {
    using Key = std::tuple<double, double, double>;
    std::map<Key, long> vertex_of;
    std::vector<SPAposition> vertices;
    auto vertex = [&](const SPAposition &p) {
        auto [it, added] = vertex_of.emplace(Key{p.x, p.y, p.z}, static_cast<long>(vertices.size()));
        if (added)
            vertices.push_back(p);
        return it->second;
    };
    struct Coedge {
        long face, from, to, edge;
        long next, prev, partner = -1;
    };
    struct Edge {
        long start, end, coedge;
    };
    std::vector<Coedge> coedges;
    std::vector<Edge> edges;
    std::map<std::pair<long, long>, long> edge_of;
    std::vector<long> first_coedge;
    int faces = body.face_count();
    for (int f = 0; f < faces; ++f) {
        const std::vector<SPAposition> &points = body.face(f);
        long base = static_cast<long>(coedges.size()), n = static_cast<long>(points.size());
        first_coedge.push_back(base);
        for (long k = 0; k < n; ++k) {
            long a = vertex(points[static_cast<std::size_t>(k)]),
                 b = vertex(points[static_cast<std::size_t>((k + 1) % n)]);
            auto key = std::minmax(a, b);
            auto [it, added] = edge_of.emplace(key, static_cast<long>(edges.size()));
            if (added)
                edges.push_back({a, b, base + k});
            coedges.push_back({f, a, b, it->second, base + (k + 1) % n, base + (k + n - 1) % n});
        }
    }
    // Coedges of one edge are partners in a ring.
    std::vector<long> last_of(edges.size(), -1), first_of(edges.size(), -1);
    for (long c = 0; c < static_cast<long>(coedges.size()); ++c) {
        long e = coedges[static_cast<std::size_t>(c)].edge;
        if (last_of[static_cast<std::size_t>(e)] >= 0)
            coedges[static_cast<std::size_t>(last_of[static_cast<std::size_t>(e)])].partner = c;
        else
            first_of[static_cast<std::size_t>(e)] = c;
        last_of[static_cast<std::size_t>(e)] = c;
    }
    for (std::size_t e = 0; e < edges.size(); ++e)
        if (last_of[e] != first_of[e])
            coedges[static_cast<std::size_t>(last_of[e])].partner = first_of[e];
    std::vector<long> edge_at(vertices.size(), -1);
    for (std::size_t e = 0; e < edges.size(); ++e) {
        for (long v : {edges[e].start, edges[e].end})
            if (edge_at[static_cast<std::size_t>(v)] < 0)
                edge_at[static_cast<std::size_t>(v)] = static_cast<long>(e);
    }

    const long body_at = first, lump = first + 1, shell = first + 2, face0 = first + 3;
    const long loop0 = face0 + faces, surface0 = loop0 + faces, coedge0 = surface0 + faces;
    const long edge0 = coedge0 + static_cast<long>(coedges.size()), curve0 = edge0 + static_cast<long>(edges.size());
    const long vertex0 = curve0 + static_cast<long>(edges.size()),
               point0 = vertex0 + static_cast<long>(vertices.size());
    const std::string head = " $-1 -1 $-1 ";
    out->push_back("body" + head + ref(lump) + " $-1 $-1 #");
    out->push_back("lump" + head + "$-1 " + ref(shell) + " " + ref(body_at) + " #");
    out->push_back("shell" + head + "$-1 $-1 " + (faces ? ref(face0) : "$-1") + " $-1 " + ref(lump) + " #");
    for (int f = 0; f < faces; ++f)
        out->push_back("face" + head + (f + 1 < faces ? ref(face0 + f + 1) : "$-1") + " " + ref(loop0 + f) + " " +
                       ref(shell) + " $-1 " + ref(surface0 + f) + " forward single #");
    for (int f = 0; f < faces; ++f)
        out->push_back("loop" + head + "$-1 " + ref(coedge0 + first_coedge[static_cast<std::size_t>(f)]) + " " +
                       ref(face0 + f) + " #");
    for (int f = 0; f < faces; ++f) {
        const std::vector<SPAposition> &p = body.face(f);
        out->push_back("plane-surface" + head + numbers(p[0]) + " " + numbers(unit(polygon_normal(p))) + " " +
                       numbers(unit(minus(p[1], p[0]))) + " forward_v I I I I #");
    }
    for (const Coedge &c : coedges) {
        const Edge &e = edges[static_cast<std::size_t>(c.edge)];
        out->push_back("coedge" + head + ref(coedge0 + c.next) + " " + ref(coedge0 + c.prev) + " " +
                       (c.partner >= 0 ? ref(coedge0 + c.partner) : "$-1") + " " + ref(edge0 + c.edge) + " " +
                       (c.from == e.start ? "forward" : "reversed") + " " + ref(loop0 + c.face) + " $-1 #");
    }
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Edge &e = edges[i];
        double span = length(
            minus(vertices[static_cast<std::size_t>(e.end)], vertices[static_cast<std::size_t>(e.start)]));
        out->push_back("edge" + head + ref(vertex0 + e.start) + " 0 " + ref(vertex0 + e.end) + " " + number(span) +
                       " " + ref(coedge0 + e.coedge) + " " + ref(curve0 + static_cast<long>(i)) +
                       " forward @7 unknown #");
    }
    for (const Edge &e : edges) {
        const SPAposition &a = vertices[static_cast<std::size_t>(e.start)],
                          &b = vertices[static_cast<std::size_t>(e.end)];
        out->push_back("straight-curve" + head + numbers(a) + " " + numbers(unit(minus(b, a))) + " I I #");
    }
    for (std::size_t v = 0; v < vertices.size(); ++v)
        out->push_back("vertex" + head + ref(edge0 + edge_at[v]) + " " + ref(point0 + static_cast<long>(v)) + " #");
    for (const SPAposition &p : vertices)
        out->push_back("point" + head + numbers(p) + " #");
}

} // namespace

outcome BODY::add_face(int count, const SPAposition *points) {
    if (count < 3 || !points)
        return outcome(SK_BAD_FACE);
    std::vector<SPAposition> face(points, points + count);
    if (length(polygon_normal(face)) == 0)
        return outcome(SK_BAD_FACE);
    faces_.push_back(std::move(face));
    return outcome();
}

int ENTITY_LIST::add(ENTITY *entity) {
    if (!entity)
        return -1;
    for (std::size_t i = 0; i < entities_.size(); ++i)
        if (entities_[i] == entity)
            return static_cast<int>(i);
    entities_.push_back(entity);
    return static_cast<int>(entities_.size()) - 1;
}

outcome api_bb_begin(BULLETIN_BOARD **marker) {
    if (!marker)
        return outcome(SK_NO_TRANSACTION);
    *marker = new BULLETIN_BOARD;
    return outcome();
}

outcome api_bb_end(const outcome &result, BULLETIN_BOARD **marker) {
    if (!marker || !*marker || !(*marker)->open)
        return outcome(SK_NO_TRANSACTION);
    (*marker)->open = false;
    if (!result.ok()) {
        delete *marker; // rolled back: nothing to keep
        *marker = nullptr;
    }
    return result;
}

outcome api_bb_delete(BULLETIN_BOARD *marker) {
    if (!marker)
        return outcome(SK_NO_TRANSACTION);
    delete marker;
    return outcome();
}

outcome api_save_entity_list(std::FILE *file, int text_mode, const ENTITY_LIST &list) {
    if (!file)
        return outcome(SK_WRITE_FAILED);
    if (text_mode != 1)
        return outcome(SK_NOT_TEXT);
    std::vector<std::string> records;
    for (int i = 0; i < list.count(); ++i) {
        auto *body = dynamic_cast<const BODY *>(list[i]);
        if (!body)
            return outcome(SK_NOT_A_BODY);
        body_records(*body, static_cast<long>(records.size()), &records);
    }
    std::time_t now = std::time(nullptr);
    char date[32] = "";
    std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", std::localtime(&now));
    std::string text = "700 0 " + std::to_string(list.count()) + " 0\n" + counted("Ombrix solidkern1") + " " +
                       counted("ACIS 7.0 NT") + " " + counted(date) + "\n1 9.9999999999999995e-07 1e-10\n";
    for (const std::string &r : records)
        text += r + "\n";
    text += "End-of-ACIS-data\n";
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    return outcome(ok ? SK_OK : SK_WRITE_FAILED);
}

int windows_putc(int c, std::FILE *file) { return file ? std::putc(c, file) : EOF; }

outcome api_del_entity(ENTITY *entity) {
    delete entity;
    return outcome();
}
