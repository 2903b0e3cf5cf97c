// Our stand-in for the framework's persistence library persist: object blocks, the document
// that stores an object, and archives.
//
//   ZPersistAllocObject, ZPersistFreeObject   blocks that objects are built in
//   ZPersistObjectOf                          where in its block the object is built
//   ZPersistObjectStorage                     the base of classes built in such blocks
//   ZPersistGetManager                        the persist manager of the document storing an object
//   ZPersistIsStored                          1 when an object is stored in a document
//   ZPersistGetOwner                          the owner an object was stored under
//   ZArchive                                  an archive in memory, loading or saving
//   ZArchiveBlock                             the archive record handed to IZPersistObject
//   ZPersistExchangeClassHeader               the class header in front of an object's data
//   ZPersistExchangeValue                     one 4-byte value
//   ZPersistExchangeSubObject                 another object's data inside an object's own
//   IZPersistObject                           a persistent object: class, transfers, clone
//   zpersist_id_references                    the references a document counts on an id
#pragma once

#include "platform/framework/interfaces.h"

#include <cstddef>
#include <new>
#include <vector>

// Object blocks: the library keeps the header of each block (a mark and the block's size);
// the object is built behind it, at ZPersistObjectOf(block), so a block is
// ZPERSIST_BLOCK_HEADER + the object's size.
constexpr std::size_t ZPERSIST_BLOCK_HEADER = alignof(std::max_align_t);
// A zero-filled block of bytes (the header included); null when memory runs out or bytes is
// not above the header. The four further arguments are not used.
void *ZPersistAllocObject(std::size_t bytes, int, int, int, int, int);
// Releases a block from ZPersistAllocObject (the object in it is already destroyed); the
// relationship library's marks of the object end with it. Null and blocks of no allocation of
// ours are ignored.
void ZPersistFreeObject(void *block, int);
inline void *ZPersistObjectOf(void *block) { return static_cast<char *>(block) + ZPERSIST_BLOCK_HEADER; }

// The base of a class whose objects are built in blocks of the object storage: its operator
// new (the nothrow form: null when memory runs out) and delete.
struct ZPersistObjectStorage {
    static void *operator new(std::size_t bytes, const std::nothrow_t &) noexcept {
        void *block = ZPersistAllocObject(ZPERSIST_BLOCK_HEADER + bytes, 0, 0, 0, 0, 0);
        return block ? ZPersistObjectOf(block) : nullptr;
    }
    static void operator delete(void *object) noexcept {
        if (object)
            ZPersistFreeObject(static_cast<char *>(object) - ZPERSIST_BLOCK_HEADER, 0);
    }
    static void operator delete(void *object, const std::nothrow_t &) noexcept { operator delete(object); }
};

// The persist manager of the document that stores object (loaded from its file, or stored
// through IZPersistManager::StoreObject) or whose owner, view or style manager it is, with a
// reference; ZFW_E_NOTSTORED and null when there is none, E_POINTER for a null out.
HRESULT ZPersistGetManager(IUnknown *object, IZPersistManager **out);
int ZPersistIsStored(IUnknown *object);
// The owner of a stored object (the one it was stored or inserted under), with a reference;
// S_FALSE and null when it has none or is stored nowhere. With no object (null) the lookup
// finds no owner either: the stand-in has no owner of the moment, only the documents' default
// owners (IZPersistManager slot 14). E_POINTER for a null out.
HRESULT ZPersistGetOwner(IUnknown *object, IUnknown **owner);

// An archive: the bytes that objects write when saved and read back when loaded, in order,
// kept in a memory stream that objects may also read and write themselves (stream()).
class ZArchive {
  public:
    // An empty archive for saving, or one for loading these bytes.
    ZArchive();
    explicit ZArchive(std::vector<BYTE> bytes);
    ZArchive(const ZArchive &) = delete;
    ZArchive &operator=(const ZArchive &) = delete;
    ~ZArchive();

    bool loading() const { return loading_; }
    const std::vector<BYTE> &bytes() const { return stream_->bytes(); }
    // Bytes not yet read.
    std::size_t left() const;
    // The stream at the archive's position (no reference of the caller's own).
    IStream *stream() const { return stream_; }

    // Item transfer: writes size bytes from item when saving, reads them into item when
    // loading; ZFW_E_ARCHIVE when a load runs past the end (item untouched), E_POINTER for a
    // null item.
    HRESULT TransferItem(ULONG size, void *item);

  private:
    com_memory_stream *stream_;
    bool loading_ = false;
};

// Direction bits of an archive block. ZARCHIVE_EMPTY asks a load to empty the object first.
constexpr DWORD ZARCHIVE_SAVE = 1;
constexpr DWORD ZARCHIVE_LOAD = 2;
constexpr DWORD ZARCHIVE_EMPTY = 8;

// What IZPersistObject's transfers receive: the archive and the direction.
struct ZArchiveBlock {
    ZArchive *archive;
    DWORD reserved;
    DWORD direction; // ZARCHIVE_SAVE or ZARCHIVE_LOAD
};

// The class header: saving writes the class identifier and a version word; loading reads
// them and answers ZFW_E_ARCHIVE when the archive holds another class (or ends), so an
// object never reads data that another class wrote. scratch1 receives the version (1) and
// scratch2 0. E_POINTER for null arguments.
HRESULT ZPersistExchangeClassHeader(ZArchiveBlock *block, const CLSID *clsid, DWORD *scratch1, DWORD *scratch2);

// One 32-bit value as 4 bytes, little-endian, in the block's direction: ZFW_E_ARCHIVE when a
// load finds fewer (value untouched); E_POINTER for null arguments.
HRESULT ZPersistExchangeValue(ZArchiveBlock *block, DWORD *value);

struct IZPersistObject;
// The data of another object (one an object is made of) in the block's direction: the other
// object's own transfer (IZPersistObject slot 5) on the same block. E_POINTER for null
// arguments.
HRESULT ZPersistExchangeSubObject(ZArchiveBlock *block, IZPersistObject *object);

// The references on id that the document's persist manager counts: IZPersistManager slot 19
// takes one, slot 20 gives one back. 0 for an id nobody asked for, or a manager of no document
// of ours.
LONG zpersist_id_references(IZPersistManager *manager, ZObjectId id);

// {7A3C0504-F77B-46A8-A2C7-340FD37F8783}
inline constexpr IID IID_IZPersistObject{0x7a3c0504, 0xf77b, 0x46a8, {0xa2, 0xc7, 0x34, 0x0f, 0xd3, 0x7f, 0x87, 0x83}};

// What every persistent object of a document answers (graphics, styles). Its class (slot 3) is
// what collections filter members by.
struct IZPersistObject : IPersist {
    // 4: the object's own address (no HRESULT).
    virtual void *GetObjectAddress() = 0;
    // 5: the object's data to or from the archive, in the block's direction.
    virtual HRESULT Transfer(ZArchiveBlock *block) = 0;
    // 6: the class header, then the data.
    virtual HRESULT TransferWithHeader(ZArchiveBlock *block) = 0;
    // 7: a new object of the class with a copy of the data, aggregated into outer when one is
    // given, stored in no document.
    virtual HRESULT Clone(IUnknown *outer, IUnknown **out) = 0;
    // 8: reserved; S_OK.
    virtual HRESULT Reserved() = 0;

  protected:
    ~IZPersistObject() = default;
};
