// GUID text forms, reference counting, com_ptr, the stock enumerator and the task allocator.
#include "platform/com/com.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// {6B29FC40-CA47-1067-B31D-00DD010662DA}
constexpr GUID sample{0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
constexpr IID IID_ICounter{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr IID IID_INamed{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x56}};

struct ICounter : IUnknown {
    virtual HRESULT Count(LONG *out) = 0;

  protected:
    ~ICounter() = default;
};

struct INamed : IUnknown {
    virtual HRESULT Name(const char **out) = 0;

  protected:
    ~INamed() = default;
};

// An object with two interfaces that reports its destruction.
class counter final : public com_object<ICounter, INamed> {
  public:
    explicit counter(int *destroyed) : destroyed_(destroyed) {}
    HRESULT Count(LONG *out) override {
        *out = 7;
        return S_OK;
    }
    HRESULT Name(const char **out) override {
        *out = "counter";
        return S_OK;
    }

  private:
    ~counter() override { ++*destroyed_; }
    void *com_interface(REFIID iid) override {
        if (iid == IID_IUnknown || iid == IID_ICounter)
            return static_cast<ICounter *>(this);
        if (iid == IID_INamed)
            return static_cast<INamed *>(this);
        return nullptr;
    }
    int *destroyed_;
};

// An owner that holds a part; references on the part are references on the owner.
class holder final : public com_object<INamed> {
  public:
    class item final : public com_part<ICounter> {
      public:
        using com_part::com_part;
        HRESULT Count(LONG *out) override {
            *out = 1;
            return S_OK;
        }

      private:
        void *com_interface(REFIID iid) override {
            if (iid == IID_IUnknown || iid == IID_ICounter)
                return static_cast<ICounter *>(this);
            return nullptr;
        }
    };

    explicit holder(int *destroyed) : part(static_cast<INamed *>(this)), destroyed_(destroyed) {}
    HRESULT Name(const char **out) override {
        *out = "holder";
        return S_OK;
    }
    item part;

  private:
    ~holder() override { ++*destroyed_; }
    void *com_interface(REFIID iid) override {
        if (iid == IID_IUnknown || iid == IID_INamed)
            return static_cast<INamed *>(this);
        return nullptr;
    }
    int *destroyed_;
};

} // namespace

TEST(Guid, TextFormRoundTrips) {
    OLECHAR text[39];
    ASSERT_EQ(StringFromGUID2(sample, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    EXPECT_EQ(com_guid_text(sample), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    EXPECT_EQ(com_guid_text(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
    CLSID back;
    ASSERT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_EQ(back, sample);
    ASSERT_EQ(CLSIDFromString(u"{6b29fc40-ca47-1067-b31d-00dd010662da}", &back), S_OK);
    EXPECT_TRUE(IsEqualGUID(back, sample));
    EXPECT_EQ(StringFromGUID2(sample, text, 38), 0); // no room for the terminator
}

// Identifiers that differ in any one byte are different, compared at compile time or at run time.
TEST(Guid, EveryByteTellsIdentifiersApart) {
    static_assert(sample == GUID{0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}});
    static_assert(!(IID_ICounter == IID_INamed));
    for (std::size_t i = 0; i < sizeof(GUID); ++i) {
        GUID other = sample;
        reinterpret_cast<unsigned char *>(&other)[i] ^= 0x01;
        const GUID &same = sample;
        EXPECT_FALSE(other == same) << "byte " << i;
        EXPECT_TRUE(other != same) << "byte " << i;
    }
    GUID copy = sample;
    EXPECT_TRUE(copy == sample);
}

TEST(Guid, MalformedTextIsRefused) {
    const char16_t *bad[] = {
        u"",
        u"6B29FC40-CA47-1067-B31D-00DD010662DA",
        u"{6B29FC40-CA47-1067-B31D-00DD010662D}",
        u"{6B29FC40-CA47-1067-B31D-00DD010662DAA}",
        u"{6B29FC40-CA47-1067-B31D-00DD010662DG}",
        u"{6B29FC40+CA47-1067-B31D-00DD010662DA}",
        u"{6B29FC40-CA47-1067-B31D-00DD010662DA",
    };
    for (const char16_t *text : bad) {
        CLSID out = sample;
        EXPECT_EQ(CLSIDFromString(text, &out), CO_E_CLASSSTRING);
        EXPECT_EQ(out, CLSID_NULL);
    }
    CLSID out;
    EXPECT_EQ(CLSIDFromString(nullptr, &out), CO_E_CLASSSTRING);
}

TEST(Guid, OrdersForMapKeys) {
    GUID later = sample;
    later.Data4[7] = 0xDB;
    EXPECT_LT(sample, later);
    EXPECT_NE(sample, later);
    EXPECT_LT(GUID_NULL, sample);
    std::map<GUID, int> by_id{{sample, 1}, {later, 2}, {GUID_NULL, 0}};
    EXPECT_EQ(by_id.begin()->second, 0);
    EXPECT_EQ(by_id.at(later), 2);
}

TEST(Guid, NewOnesAreRandomVersion4) {
    GUID a, b;
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.Data3 >> 12, 4);
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(Result, SuccessAndFailure) {
    EXPECT_TRUE(SUCCEEDED(S_OK));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(FAILED(DISP_E_UNKNOWNNAME));
    EXPECT_EQ(static_cast<std::uint32_t>(E_OUTOFMEMORY), 0x8007000Eu);
}

TEST(Unknown, ObjectDiesWithItsLastReference) {
    int destroyed = 0;
    auto *object = new counter(&destroyed);
    INamed *named = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_INamed, reinterpret_cast<void **>(&named)), S_OK);
    EXPECT_EQ(object->AddRef(), 3u);
    EXPECT_EQ(object->Release(), 2u);
    EXPECT_EQ(named->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(Unknown, QueryInterfaceAnswersOneIdentity) {
    int destroyed = 0;
    com_ptr<ICounter> object = com_ptr<ICounter>::adopt(new counter(&destroyed));
    com_ptr<IUnknown> a, b;
    com_ptr<INamed> named;
    ASSERT_EQ(object.query(IID_IUnknown, &a), S_OK);
    ASSERT_EQ(object.query(IID_INamed, &named), S_OK);
    ASSERT_EQ(named.query(IID_IUnknown, &b), S_OK);
    EXPECT_EQ(a.get(), b.get());

    void *none = &destroyed;
    EXPECT_EQ(object->QueryInterface(IID_IEnumUnknown, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    a.reset(), b.reset(), named.reset(), object.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(Unknown, PartsCountThroughTheirOwner) {
    int destroyed = 0;
    auto *owner = new holder(&destroyed);
    com_ptr<ICounter> part(&owner->part); // a reference on the owner
    owner->Release();                     // the creator's reference
    EXPECT_EQ(destroyed, 0);
    LONG n = 0;
    EXPECT_EQ(part->Count(&n), S_OK);
    EXPECT_EQ(n, 1);
    com_ptr<IUnknown> identity;
    ASSERT_EQ(part.query(IID_IUnknown, &identity), S_OK);
    EXPECT_EQ(identity.get(), static_cast<IUnknown *>(part.get()));
    identity.reset();
    part.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(ComPtr, CopiesMovesAndDetaches) {
    int destroyed = 0;
    auto held = com_ptr<ICounter>::adopt(new counter(&destroyed));
    {
        com_ptr<ICounter> copy = held;
        com_ptr<ICounter> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_TRUE(moved);
    }
    ICounter *raw = held.detach();
    EXPECT_FALSE(held);
    EXPECT_EQ(destroyed, 0);
    com_ptr<ICounter> back(raw); // adds one
    raw->Release();
    back = nullptr;
    EXPECT_EQ(destroyed, 1);
}

class EnumUnknownTest : public ::testing::Test {
  protected:
    void SetUp() override {
        owner_ = new holder(&destroyed_);
        others_[0] = new counter(&destroyed_);
        others_[1] = new counter(&destroyed_);
        auto list = std::make_shared<std::vector<IUnknown *>>();
        list->push_back(static_cast<ICounter *>(&owner_->part));
        list->push_back(static_cast<ICounter *>(others_[0]));
        list->push_back(static_cast<ICounter *>(others_[1]));
        ASSERT_EQ(com_enum_unknown_create(list, static_cast<INamed *>(owner_), enumerator_.put()), S_OK);
    }
    void TearDown() override {
        enumerator_.reset();
        owner_->Release();
        others_[0]->Release();
        others_[1]->Release();
        EXPECT_EQ(destroyed_, 3);
    }
    int destroyed_ = 0;
    holder *owner_ = nullptr;
    counter *others_[2] = {};
    com_ptr<IEnumUnknown> enumerator_;
};

TEST_F(EnumUnknownTest, HandsOutEachItemWithAReference) {
    IUnknown *items[4] = {};
    ULONG fetched = 99;
    EXPECT_EQ(enumerator_->Next(2, items, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(items[1], static_cast<ICounter *>(others_[0]));
    EXPECT_EQ(enumerator_->Next(2, items + 2, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(enumerator_->Next(1, items + 3, nullptr), S_FALSE);
    EXPECT_EQ(items[0]->Release(), 2u); // the owner's: its creator's and the enumerator's
    EXPECT_EQ(items[1]->Release(), 1u); // the creator's
    EXPECT_EQ(items[2]->Release(), 1u);
    EXPECT_EQ(enumerator_->Next(2, items, nullptr), E_INVALIDARG);
}

TEST_F(EnumUnknownTest, SkipResetAndCloneKeepTheirOwnPlace) {
    EXPECT_EQ(enumerator_->Skip(2), S_OK);
    com_ptr<IEnumUnknown> clone;
    ASSERT_EQ(enumerator_->Clone(clone.put()), S_OK);
    EXPECT_EQ(enumerator_->Skip(5), S_FALSE);
    IUnknown *item = nullptr;
    EXPECT_EQ(enumerator_->Next(1, &item, nullptr), S_FALSE);
    ASSERT_EQ(clone->Next(1, &item, nullptr), S_OK);
    EXPECT_EQ(item, static_cast<ICounter *>(others_[1]));
    item->Release();
    EXPECT_EQ(enumerator_->Reset(), S_OK);
    ASSERT_EQ(enumerator_->Next(1, &item, nullptr), S_OK);
    EXPECT_EQ(item, static_cast<ICounter *>(&owner_->part));
    item->Release();
}

TEST_F(EnumUnknownTest, KeepsItsKeeperAlive) {
    owner_->AddRef();
    EXPECT_EQ(owner_->Release(), 2u); // the creator's and the enumerator's
}

TEST(TaskAllocator, BlocksKnowTheirSizeAndMove) {
    EXPECT_EQ(CoGetMalloc(0, nullptr), E_POINTER);
    IMalloc *malloc = nullptr;
    EXPECT_EQ(CoGetMalloc(2, &malloc), E_INVALIDARG);
    ASSERT_EQ(CoGetMalloc(1, &malloc), S_OK);
    auto *block = static_cast<char *>(malloc->Alloc(5));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(malloc->GetSize(block), 5u);
    std::memcpy(block, "abcde", 5);
    block = static_cast<char *>(malloc->Realloc(block, 9));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "abcde", 5), 0);
    EXPECT_EQ(malloc->GetSize(block), 9u);
    EXPECT_EQ(malloc->Realloc(block, 0), nullptr); // freed
    EXPECT_EQ(malloc->GetSize(nullptr), SIZE_T(-1));
    malloc->Release();
    void *other = CoTaskMemAlloc(16);
    ASSERT_NE(other, nullptr);
    CoTaskMemFree(other);
    CoTaskMemFree(nullptr);
}

TEST(Monikers, RunningObjectsAreFoundByFileName) {
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(sample, &text), S_OK);
    CLSID back{};
    EXPECT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_EQ(back, sample);
    CoTaskMemFree(text);

    IMoniker *none = nullptr;
    EXPECT_EQ(CreateFileMoniker(u"", &none), E_INVALIDARG);
    com_ptr<IMoniker> name, same_name, other_name;
    ASSERT_EQ(CreateFileMoniker(u"/tmp/drawing.dgn", name.put()), S_OK);
    ASSERT_EQ(CreateFileMoniker(u"/tmp/drawing.dgn", same_name.put()), S_OK);
    ASSERT_EQ(CreateFileMoniker(u"/tmp/Drawing.dgn", other_name.put()), S_OK);
    LPOLESTR shown = nullptr;
    ASSERT_EQ(name->GetDisplayName(nullptr, nullptr, &shown), S_OK);
    EXPECT_EQ(std::u16string(shown), u"/tmp/drawing.dgn");
    CoTaskMemFree(shown);

    com_ptr<IRunningObjectTable> table;
    EXPECT_EQ(GetRunningObjectTable(1, table.put()), E_INVALIDARG);
    ASSERT_EQ(GetRunningObjectTable(0, table.put()), S_OK);
    int destroyed = 0;
    auto object = com_ptr<counter>::adopt(new counter(&destroyed));
    DWORD cookie = 0;
    EXPECT_EQ(table->IsRunning(name.get()), S_FALSE);
    ASSERT_EQ(table->Register(0, static_cast<ICounter *>(object.get()), name.get(), &cookie), S_OK);
    EXPECT_EQ(table->IsRunning(same_name.get()), S_OK) << "a moniker of the same name";
    EXPECT_EQ(table->IsRunning(other_name.get()), S_FALSE) << "names compare exactly";
    com_ptr<IUnknown> found;
    ASSERT_EQ(table->GetObject(same_name.get(), found.put()), S_OK);
    EXPECT_EQ(found.get(), static_cast<IUnknown *>(static_cast<ICounter *>(object.get())));
    found = nullptr;
    object = nullptr;
    EXPECT_EQ(destroyed, 0) << "the table holds it";
    EXPECT_EQ(table->Revoke(cookie), S_OK);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(table->Revoke(cookie), E_INVALIDARG);
    EXPECT_EQ(table->GetObject(name.get(), found.put()), MK_E_UNAVAILABLE);
}

TEST(Monikers, ClassOfAFileThatCannotBeOpened) {
    CLSID clsid = sample;
    EXPECT_EQ(GetClassFile(u"/nonexistent/drawing.dgn", &clsid), MK_E_CANTOPENFILE);
    EXPECT_EQ(clsid, CLSID_NULL);
}
