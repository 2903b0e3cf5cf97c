// The geometry-record free routines (gtypefree.h).
//
// Beyond a plain walk of what each record owns, three things are deliberate: the boundary
// entries of a b-spline surface are released as the curves their members are (lines, arcs and
// line strings alike); sphere, torus and polymesh geometry is released with its boundaries
// or arrays; and a rectangle's geometry block (kind 105) is released like the other 2D
// blocks.
#include "geom/gtypefree/gtypefree.h"

namespace {

// Releases a block and clears the pointer that held it.
template <class T>
void drop(T *&block) {
    // The cast to a plain void pointer picks the one-argument release for every T, and it lets
    // pointers to const data through as well.
    c2d_free(const_cast<void *>(static_cast<const void *>(block)));
    // The pointer is taken by reference, so the owner's own field becomes null. A structure that
    // outlives its parts can then be passed to the same routine again without a second release.
    block = nullptr;
}

// These kinds own heap parts besides their block, so callers run GFreeGeometry3dCurve first and
// release the block afterwards.
bool is_3d_curve(GTypeKind k) {
    return k == GTypeKind::GLineString || k == GTypeKind::GComplexString || k == GTypeKind::GBspCurve;
}

bool is_2d_curve(GTypeKind k) {
    return k == GTypeKind::GLineString2d || k == GTypeKind::GComplexString2d || k == GTypeKind::GBspCurve2d;
}

// Keep this list in step with the switch in GFreeGeometry3dSurface: a kind listed here without a
// case there would lose its block while its parts stayed allocated.
bool is_3d_surface(GTypeKind k) {
    switch (k) {
    case GTypeKind::GPlane:
    case GTypeKind::GCone:
    case GTypeKind::GBspSurface:
    case GTypeKind::GSphere:
    case GTypeKind::GTorus:
    case GTypeKind::GProjection:
    case GTypeKind::GRevolution:
    case GTypeKind::GRuled:
    case GTypeKind::GPolymesh: return true;
    default: return false;
    }
}

// Kinds whose geometry is one block without parts.
bool is_plain_3d(GTypeKind k) {
    return k == GTypeKind::GLine || k == GTypeKind::GEllipse || k == GTypeKind::GArc || k == GTypeKind::GPoint;
}

bool is_plain_2d(GTypeKind k) {
    return k == GTypeKind::GLine2d || k == GTypeKind::GEllipse2d || k == GTypeKind::GArc2d ||
           k == GTypeKind::GPoint2d || k == GTypeKind::GRectangle2d;
}

void free_boundary_array(GComplexString *&boundaries, std::uint32_t &count) {
    // The entries lie inside the array itself, so each gives up only its members and the array
    // goes once, after the loop. A null array with a leftover count is not walked.
    for (std::uint32_t i = 0; boundaries && i < count; ++i)
        GFreeGeometry3dCurve(GTypeKind::GComplexString, &boundaries[i]);
    drop(boundaries);
    count = 0;
}

// A b-spline surface list: only when it has entries; each entry is a complex string.
void free_surface_list(GComplexString *&list, std::uint32_t &count) {
    // An empty list behind a non-null pointer is left in place here, and the cl_free call that
    // follows in the surface routine deals with it.
    if (list && count)
        free_boundary_array(list, count);
}

// Here the GeomRef is a heap block of its own, unlike the entries of a members array, so it is
// released after the geometry it refers to.
void free_ref_block(GeomRef *&ref) {
    if (ref)
        GFreeMember(ref);
    drop(ref);
}

void free_group(GGroupHeader *header, std::uint32_t own_format, void (*free_member)(GType *)) {
    if (!header)
        return;
    drop(header->name);
    // Capacity 0 leaves both the members and their array to whoever holds them. The null test
    // matters for graphic groups, where memberCount counts header copies: with memberCount 255,
    // capacity 300 and no members array, nothing is walked.
    if (header->memberCapacity && header->members) {
        // Members of the other flavour are skipped because free_member would read their kind codes
        // wrongly; their array is still dropped below.
        if (header->memberFormat == own_format)
            for (std::uint32_t i = 0; i < header->memberCount; ++i)
                if (header->members[i])
                    free_member(header->members[i]);
        drop(header->members);
    }
    c2d_free(header);
}

void free_text_geometry(GTextBox *text) {
    // GFreeText has to come first, since it walks the list entries that GFreeBuffer then releases.
    // The list buffer and the box go even when GFreeText returns early over the record format.
    GFreeText(text);
    if (text)
        GFreeBuffer(&text->list);
    c2d_free(text);
}

void free_dimension(GDimension *dim) {
    // Only these two fields are separate blocks; the text block, the points and the line lie
    // inside the dimension and go with it.
    if (dim) {
        drop(dim->textPoint);
        drop(dim->style);
    }
    c2d_free(dim);
}

void free_head_copies(GType *rec) {
    // A count of 0 means the record does not release the block, even when the pointer is set.
    if (rec->headerCopyCount && rec->headerCopies)
        drop(rec->headerCopies);
}

// The caller checks that members is not null and drops the array itself. A format other than 0 or
// 1 leaves the member records alone; with format 2, for example, only the array goes.
void free_symbol_members(GType **members, std::uint32_t count, std::uint32_t format) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!members[i])
            continue;
        if (format == GSYMBOL_MEMBERS_2D)
            GType2dFree(members[i]);
        else if (format == GSYMBOL_MEMBERS_3D)
            GTypeFree(members[i]);
    }
}

} // namespace

void GTypeFree(GType *rec) {
    if (!rec)
        return;
    // The kind alone decides how the geometry is read, so it must match the block behind it. A
    // kind that matches no branch still has its header copies and record released at the end.
    GTypeKind k = rec->kind;
    void *g = rec->geometry;
    if (k == GTypeKind::GGroup) {
        // Passing this routine as the member callback makes nested groups unwind recursively. A
        // member must therefore have a single owner, or it would be released twice.
        free_group(static_cast<GGroupHeader *>(g), GGROUP_MEMBERS_3D, GTypeFree);
    } else if (is_plain_3d(k)) {
        c2d_free(g);
    } else if (is_3d_curve(k)) {
        GFreeGeometry3dCurve(k, g);
        c2d_free(g);
    } else if (is_3d_surface(k)) {
        // Parts go before the block, because the routine reads their pointers out of that block.
        GFreeGeometry3dSurface(k, g);
        c2d_free(g);
    } else if (k == GTypeKind::GSymbolDefinition) {
        GFreeSymbolDefinition(static_cast<GSymbolDefinition *>(g));
        c2d_free(g);
    } else if (k == GTypeKind::GSymbolInstance) {
        GFreeSymbolInstance(static_cast<GSymbolInstance *>(g));
        c2d_free(g);
    } else if (k == GTypeKind::GText) {
        free_text_geometry(static_cast<GTextBox *>(g));
    } else if (k == GTypeKind::GDimension) {
        free_dimension(static_cast<GDimension *>(g));
    }
    free_head_copies(rec);
    c2d_free(rec);
}

void GType2dFree(GType2d *rec) {
    if (!rec)
        return;
    // Groups, texts and dimensions use the same kind codes in both flavours, while curves and
    // symbols have separate 2D codes. A 3D line given to this routine therefore matches no branch
    // and keeps its geometry.
    GTypeKind k = rec->kind;
    void *g = rec->geometry;
    if (k == GTypeKind::GGroup) {
        free_group(static_cast<GGroupHeader *>(g), GGROUP_MEMBERS_2D, GType2dFree);
    } else if (is_plain_2d(k)) {
        c2d_free(g);
    } else if (is_2d_curve(k)) {
        GFreeGeometry2d(k, g);
        c2d_free(g);
    } else if (k == GTypeKind::GText) {
        free_text_geometry(static_cast<GTextBox *>(g));
    } else if (k == GTypeKind::GSymbolDefinition2d) {
        GFreeSymbolDefinition(static_cast<GSymbolDefinition *>(g));
        c2d_free(g);
    } else if (k == GTypeKind::GSymbolInstance2d) {
        GFreeSymbolInstance(static_cast<GSymbolInstance *>(g));
        c2d_free(g);
    } else if (k == GTypeKind::GDimension) {
        free_dimension(static_cast<GDimension *>(g));
    }
    free_head_copies(rec);
    c2d_free(rec);
}

void GFreeGeometry3dCurve(GTypeKind kind, void *geometry) {
    if (!geometry)
        return;
    if (kind == GTypeKind::GLineString) {
        auto *s = static_cast<GLineString *>(geometry);
        drop(s->points);
        s->pointCount = 0;
    } else if (kind == GTypeKind::GComplexString) {
        auto *s = static_cast<GComplexString *>(geometry);
        // Members may be complex strings themselves; GFreeMember comes back to this routine for
        // them, so nested chains are released from the inside out.
        for (std::uint32_t i = 0; s->members && i < s->memberCount; ++i)
            GFreeMember(&s->members[i]);
        drop(s->members);
        s->memberCount = 0;
    } else if (kind == GTypeKind::GBspCurve) {
        int ignored;
        // The status is dropped because these routines report no failure. The curve's own block
        // stays for the caller to release.
        cl_free(static_cast<GBspCurve *>(geometry), &ignored);
    }
}

void GFreeGeometry3dSurface(GTypeKind kind, void *geometry) {
    if (!geometry)
        return;
    int ignored;
    switch (kind) {
    case GTypeKind::GPlane: {
        auto *p = static_cast<GPlane *>(geometry);
        free_boundary_array(p->boundaries, p->boundaryCount);
        break;
    }
    case GTypeKind::GCone: {
        auto *c = static_cast<GCone *>(geometry);
        free_boundary_array(c->boundaries, c->boundaryCount);
        break;
    }
    case GTypeKind::GSphere: {
        auto *s = static_cast<GSphere *>(geometry);
        free_boundary_array(s->boundaries, s->boundaryCount);
        break;
    }
    case GTypeKind::GTorus: {
        auto *t = static_cast<GTorus *>(geometry);
        free_boundary_array(t->boundaries, t->boundaryCount);
        break;
    }
    case GTypeKind::GBspSurface: {
        auto *s = static_cast<GBspSurface *>(geometry);
        // Both lists are walked before the library call, so it finds null pointers and zero counts
        // for those that had entries, and releases what remains of the surface.
        free_surface_list(s->paramBoundaries, s->paramBoundaryCount);
        free_surface_list(s->boundaries, s->boundaryCount);
        cl_free(s, &ignored);
        break;
    }
    case GTypeKind::GProjection: free_ref_block(static_cast<GProjection *>(geometry)->profile); break;
    case GTypeKind::GRevolution: free_ref_block(static_cast<GRevolution *>(geometry)->profile); break;
    case GTypeKind::GRuled: {
        auto *r = static_cast<GRuled *>(geometry);
        free_ref_block(r->curve1);
        free_ref_block(r->curve2);
        // The surface form is optional. When present it is a complete b-spline surface, so its
        // parts go first and then its block.
        if (r->surface) {
            GFreeGeometry3dSurface(GTypeKind::GBspSurface, r->surface);
            drop(r->surface);
        }
        break;
    }
    case GTypeKind::GPolymesh: cl_free(static_cast<GPolymesh *>(geometry), &ignored); break;
    default: break;
    }
}

void GFreeGeometry2d(GTypeKind kind, void *geometry) {
    if (!geometry)
        return;
    if (kind == GTypeKind::GLineString2d) {
        auto *s = static_cast<GLineString2d *>(geometry);
        drop(s->points);
        s->pointCount = 0;
    } else if (kind == GTypeKind::GComplexString2d) {
        auto *s = static_cast<GComplexString2d *>(geometry);
        for (std::uint32_t i = 0; s->members && i < s->memberCount; ++i) {
            GeomRef &m = s->members[i];
            // Only these kinds have parts to release first; a 2D line or arc needs just the drop
            // of its block below.
            if (is_2d_curve(m.kind))
                GFreeGeometry2d(m.kind, m.geometry);
            drop(m.geometry);
        }
        drop(s->members);
        s->memberCount = 0;
    } else if (kind == GTypeKind::GBspCurve2d) {
        int ignored;
        // This is the two-argument overload for a b-spline curve's parts, not the plain block
        // release; the caller still releases the curve's block.
        c2d_free(static_cast<GBspCurve2d *>(geometry), &ignored);
    }
}

void GFreeMember(GeomRef *ref) {
    if (!ref)
        return;
    // The kind may be a curve or a surface of either dimension. A line or an arc matches none of
    // the tests and only loses its block at the end.
    if (is_3d_curve(ref->kind))
        GFreeGeometry3dCurve(ref->kind, ref->geometry);
    else if (is_3d_surface(ref->kind))
        GFreeGeometry3dSurface(ref->kind, ref->geometry);
    else if (is_2d_curve(ref->kind))
        GFreeGeometry2d(ref->kind, ref->geometry);
    drop(ref->geometry);
}

void GFreeText(GTextBox *text) {
    if (!text)
        return;
    if (text->runs) {
        for (std::uint16_t i = 0; i < text->runCount; ++i)
            GFreeTextRun(&text->runs[i]);
        drop(text->runs);
    }
    // Only the blocks behind the entries are released here; the entries array stays until
    // GFreeBuffer, so calling that first would lose the blocks.
    for (std::uint16_t i = 0; text->list.entries && i < text->list.count; ++i) {
        GTextListEntry &e = text->list.entries[i];
        // A non-zero shared marks a block that someone else still uses, so neither it nor its
        // buffer is touched.
        if (e.shared == 0 && e.block) {
            drop(e.block->buffer);
            drop(e.block);
        }
    }
    if (text->record) {
        // The format picks the free routine because the record's kind code is read differently by
        // each: 0 goes to the 2D routine, 1 to the 3D one.
        if (text->recordFormat == 0)
            GType2dFree(text->record);
        else if (text->recordFormat == 1)
            GTypeFree(text->record);
        else
            return; // another format: the record is not ours to release
        text->record = nullptr;
    }
}

void GFreeTextRun(GTextRunEntry *run) {
    if (!run)
        return;
    // The entry itself belongs to the caller, often as a slot of the runs array, so only what it
    // points to is released and its three pointers end up null.
    if (GTextRun *r = run->run) {
        drop(r->chars);
        drop(r->auxiliary);
        drop(r->placement);
        drop(run->run);
    }
    if (GTextFormat *f = run->format) {
        // The face name hangs off the character format and must go before it. Without ownership
        // both stay with their owner, and only the format that pointed to them is released.
        if (f->ownsCharFormat == 1 && f->charFormat) {
            drop(f->charFormat->faceName);
            drop(f->charFormat);
        }
        drop(run->format);
    }
    drop(run->rangeBox);
}

void GFreeSymbolDefinition(GSymbolDefinition *def) {
    if (!def)
        return;
    drop(def->name);
    drop(def->description);
    if (def->members) {
        // The member records go before the array that lists them. memberCount keeps its value
        // afterwards, so it is the null members pointer that stops a second walk.
        free_symbol_members(def->members, def->memberCount, def->memberFormat);
        drop(def->members);
    }
}

void GFreeSymbolInstance(GSymbolInstance *inst) {
    if (!inst)
        return;
    drop(inst->name);
    drop(inst->definitionName);
    drop(inst->attributes);
}

// Only the array is released and count is left as it was, so test entries, not count, before
// walking the holder again.
void GFreeBuffer(GTextHolder *holder) {
    if (holder)
        drop(holder->entries);
}
