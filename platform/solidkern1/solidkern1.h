// solidkern1: our stand-in for the ACIS solid-modeling kernel. A body is a set of planar
// polygon faces; bodies are saved as SAT text (version 7.0) with their faces, loops, edges and
// vertices, edges and vertices shared where faces meet.
//
//   SPAposition, outcome              a point; the result of a kernel call (0 success)
//   ENTITY, BODY                      the model
//   ENTITY_LIST                       an ordered list of entities, each at most once
//   BULLETIN_BOARD, api_bb_begin, api_bb_end, api_bb_delete   transactions and their markers
//   api_save_entity_list              a list of bodies as SAT text into a C file
//   windows_putc                      a character into a C file
//   api_del_entity                    deletes an entity
//
// A transaction begun gives a marker; ending it with a successful outcome keeps the marker
// (the work could be rolled back with it) until it is released; ending it with a failed
// outcome rolls it back and releases the marker. Calls are made by one caller at a time.
#pragma once

#include <cstdio>
#include <vector>

struct SPAposition {
    double x, y, z;
};

enum : int {
    SK_OK = 0,
    SK_BAD_FACE = 1,       // fewer than three points, or points that fix no plane
    SK_NOT_A_BODY = 2,     // a list entity that is no body
    SK_NOT_TEXT = 3,       // binary saving, which this kernel does not do
    SK_WRITE_FAILED = 4,   // the file would not take the text
    SK_NO_TRANSACTION = 5, // a marker that opens no transaction
};

class outcome {
  public:
    explicit outcome(int error = SK_OK) : error_(error) {}
    bool ok() const { return error_ == SK_OK; }
    int error_number() const { return error_; }

  private:
    int error_;
};

class ENTITY {
  public:
    virtual ~ENTITY() = default;
    virtual const char *type_name() const = 0;
};

class BODY : public ENTITY {
  public:
    const char *type_name() const override { return "body"; }
    // A face through the points in order (the last joins the first): SK_BAD_FACE for fewer
    // than three points or points on one line.
    outcome add_face(int count, const SPAposition *points);
    int face_count() const { return static_cast<int>(faces_.size()); }
    const std::vector<SPAposition> &face(int i) const { return faces_[static_cast<std::size_t>(i)]; }

  private:
    std::vector<std::vector<SPAposition>> faces_;
};

class ENTITY_LIST {
  public:
    // The entity's place in the list; an entity already there is not added again; null: -1.
    int add(ENTITY *entity);
    int count() const { return static_cast<int>(entities_.size()); }
    ENTITY *operator[](int i) const { return entities_[static_cast<std::size_t>(i)]; }

  private:
    std::vector<ENTITY *> entities_;
};

class BULLETIN_BOARD;

outcome api_bb_begin(BULLETIN_BOARD **marker);
// Ends the marker's transaction with the outcome of its work and answers that outcome (or
// SK_NO_TRANSACTION). Success leaves the marker in *marker; failure releases it (*marker null).
outcome api_bb_end(const outcome &result, BULLETIN_BOARD **marker);
outcome api_bb_delete(BULLETIN_BOARD *marker);

// The list's bodies as one SAT text (header, records ending in "#", "End-of-ACIS-data") at the
// file's position; text_mode 1. Nothing is written for a list with an entity that is no body.
outcome api_save_entity_list(std::FILE *file, int text_mode, const ENTITY_LIST &list);
// putc: the character, or EOF when it could not be written.
int windows_putc(int c, std::FILE *file);
outcome api_del_entity(ENTITY *entity);
