// Reading a document through the calls the storage back end makes: metadata, extents, objects,
// automation properties and attribute sets.
#include "platform/framework/tests/fw_test.h"
#include "platform/framework/document.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <climits>
#include <deque>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

using json = nlohmann::json;

namespace {

// Google Test builds a new fixture for each test, so a test may drop the document and its managers
// without harming the next one. SetUp loads the sample file and attaches the managers, and the
// helpers then walk from metadata to classes, from a class to its extent, and from an id to an
// object's properties. Dynamic members take another path: accessors_of describes the attribute
// sets of one object, and ZPropBindSet moves those sets to further objects of the same class. The
// tests near the end that are not built on the fixture exercise the id index, an empty metadata
// manager and the log flags directly.
class PlantDocument : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string message;
        // A fatal assertion, because the attach below needs a loaded document; the loader's
        // message is printed if loading fails.
        ASSERT_EQ(zfw_load_document(sample_path().c_str(), document_.put(), &message), S_OK) << message;
        ASSERT_EQ(attach_document(document_.get(), &doc_), S_OK);
    }

    // The classes in the metadata's order, fetched one at a time as the back end does.
    std::vector<com_ptr<IZMetaClass>> classes() {
        com_ptr<IZMetaCollection> collection;
        EXPECT_EQ(doc_.metadata->GetClasses(collection.put()), S_OK);
        return elements<IZMetaClass>(collection.get(), IID_IZMetaClass);
    }

    std::vector<com_ptr<IZMetaMember>> members(IZMetaClass *cls) {
        com_ptr<IZMetaCollection> collection;
        EXPECT_EQ(cls->GetMembers(collection.put()), S_OK);
        return elements<IZMetaMember>(collection.get(), IID_IZMetaMember);
    }

    // Turns a metadata collection into typed pointers by stepping its enumerator one item at a
    // time. The number of items found must equal GetCount, so a collection whose two answers
    // disagree fails in whichever test uses it.
    template <class T>
    std::vector<com_ptr<T>> elements(IZMetaCollection *collection, REFIID iid) {
        LONG count = -1;
        EXPECT_EQ(collection->GetCount(&count), S_OK);
        com_ptr<IEnumUnknown> items;
        EXPECT_EQ(collection->NewEnum(items.put()), S_OK);
        std::vector<com_ptr<T>> out;
        IUnknown *item = nullptr;
        ULONG fetched = 0;
        while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
            // Next hands over a reference with the item. Adopting takes it over without adding
            // another, so it is given back at the end of the turn while typed keeps a reference of
            // its own.
            auto held = com_ptr<IUnknown>::adopt(item);
            com_ptr<T> typed;
            EXPECT_EQ(held.query(iid, &typed), S_OK);
            out.push_back(typed);
        }
        EXPECT_EQ(static_cast<LONG>(out.size()), count);
        return out;
    }

    // Compares names exactly, case included, and gives null when no class matches. Callers use the
    // result at once, so they must pass a name that the sample has.
    com_ptr<IZMetaClass> find_class(const std::string &name) {
        for (auto &cls : classes()) {
            // Declared inside the loop so that each class writes its name into an empty holder.
            bstr_holder n;
            cls->GetName(&n.text);
            if (n.str() == name)
                return cls;
        }
        return nullptr;
    }

    // The ids of a class's objects through its extent, whatever its kind.
    std::vector<ZObjectId> extent_ids(IZMetaClass *cls, LONG *kind_out = nullptr) {
        com_ptr<IUnknown> key, extent, contents;
        EXPECT_EQ(cls->GetExtentKey(key.put()), S_OK);
        EXPECT_EQ(doc_.extents->GetExtent(key.get(), 1, extent.put()), S_OK);
        com_ptr<IZExtentDescription> description;
        EXPECT_EQ(extent.query(IID_IZExtentDescription, &description), S_OK);
        // Starts at a definite value because the checks below are non-fatal and the branch reads
        // it even if GetContentKind failed.
        LONG kind = 0;
        EXPECT_EQ(description->GetContents(contents.put()), S_OK);
        EXPECT_EQ(description->GetContentKind(&kind), S_OK);
        if (kind_out)
            *kind_out = kind;
        std::vector<ZObjectId> ids;
        if (kind == ZEXTENT_OBJECTS) {
            com_ptr<IEnumUnknown> objects;
            EXPECT_EQ(contents.query(IID_IEnumUnknown, &objects), S_OK);
            IUnknown *object = nullptr;
            ULONG fetched = 0;
            while (objects->Next(1, &object, &fetched) == S_OK && fetched == 1) {
                ZObjectId id = 0;
                EXPECT_EQ(doc_.persist->GetObjectId(object, &id, nullptr), S_OK);
                // The raw pointer from Next owns a reference and no holder takes it here, so it
                // has to be released by hand once the id is known.
                object->Release();
                ids.push_back(id);
            }
        } else {
            // This kind yields bare ids: no object is handed out, so there is no reference to give
            // back.
            com_ptr<IZEnumObjectIds> objects;
            EXPECT_EQ(contents.query(IID_IZEnumObjectIds, &objects), S_OK);
            ZObjectId id = 0;
            ULONG fetched = 0;
            while (objects->Next(1, &id, &fetched) == S_OK && fetched == 1)
                ids.push_back(id);
        }
        return ids;
    }

    // A property of an object through IDispatch, as the back end reads it.
    HRESULT property(ZObjectId id, const char16_t *name, VARIANT *out) {
        com_ptr<IDispatch> object;
        HRESULT hr = doc_.persist->GetObject(id, IID_IDispatch, object.put_void());
        if (FAILED(hr))
            return hr;
        DISPID dispid = 0;
        // GetIDsOfNames takes an array of non-const strings, hence the cast from the literal's
        // const type.
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &dispid);
        if (FAILED(hr))
            return hr;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        EXCEPINFO exception{};
        UINT bad_argument = 0;
        return object->Invoke(dispid, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, out, &exception,
                              &bad_argument);
    }

    // Declared before doc_, so it is destroyed after it: the managers go first, then this
    // reference. A test of lifetimes has to drop both.
    com_ptr<IUnknown> document_;
    attached_document doc_;
};

// An attribute-set accessor as the back end keeps one: set, descriptor, definition data.
struct accessor {
    // The set as bound to one object at a time; ZPropBindSet replaces it when the accessor moves
    // on to the next object.
    com_ptr<IZAttributeSet> set;
    // Obtained once from ZPropDescribeSet and then passed to both ZPropBindSet and GetValue; a
    // value that differs from it is refused by GetValue.
    ULONG_PTR descriptor = 0;
    // Filled by GetDefinitionData and handed back on binding, where it must match: changing the
    // first word makes ZPropBindSet answer E_INVALIDARG.
    ULONG_PTR data[4] = {};
    // Maps a dynamic member's name to the attribute id that GetValue takes.
    com_ptr<IZAttributeDefinitions> definitions;
};

// The accessors of an object's attribute sets, made as the back end makes them.
std::vector<accessor> accessors_of(IUnknown *object) {
    std::vector<accessor> out;
    com_ptr<IEnumUnknown> sets;
    EXPECT_EQ(ZPropGetAttributeSets(object, sets.put()), S_OK);
    IUnknown *item = nullptr;
    ULONG fetched = 0;
    while (sets->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        auto held = com_ptr<IUnknown>::adopt(item);
        accessor a;
        // An item without the attribute set interface is passed over; held still gives its
        // reference back.
        if (held.query(IID_IZAttributeSet, &a.set) != S_OK)
            continue;
        EXPECT_EQ(ZPropDescribeSet(a.set.get(), &a.descriptor), S_OK);
        EXPECT_EQ(a.set->GetDefinitions(a.definitions.put()), S_OK);
        EXPECT_EQ(a.definitions->GetDefinitionData(a.data), S_OK);
        out.push_back(std::move(a));
    }
    return out;
}

// Converts the file's date text to the OLE form, days since 30 December 1899 with the time as a
// fraction of a day. "1900-01-01" gives 2, and "1900-01-01T12:00:00" gives 2 + 43200 / 86400 =
// 2.5. Adding the fraction is right for dates from the base day on.
double ole_date(const std::string &text) {
    using namespace std::chrono;
    // The fields are cut at fixed positions, so month and day need two digits: year at 0, month at
    // 5, day at 8.
    int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(5, 2)), d = std::stoi(text.substr(8, 2));
    double days = (sys_days(year(y) / m / d) - sys_days(year(1899) / 12 / 30)).count();
    // Ten characters are a date alone, which stays a whole number of days. Anything longer must
    // carry hours, minutes and seconds at 11, 14 and 17.
    if (text.size() > 10)
        days += (std::stoi(text.substr(11, 2)) * 3600 + std::stoi(text.substr(14, 2)) * 60 +
                 std::stoi(text.substr(17, 2))) /
                86400.0;
    return days;
}

} // namespace

TEST_F(PlantDocument, ClassesAndMembersComeInTheDocumentsOrder) {
    auto all = classes();
    std::vector<std::string> names;
    for (auto &cls : all) {
        bstr_holder n;
        ASSERT_EQ(cls->GetName(&n.text), S_OK);
        names.push_back(n.str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Pipe", "Valve", "Equipment", "Nozzle", "Line"}));

    auto pipe = members(all[0].get());
    // Fatal, because the checks below index elements 2 and 13 directly.
    ASSERT_EQ(pipe.size(), 16u);
    bstr_holder name;
    VARTYPE type = 0;
    BOOL required = -1, dynamic = -1;
    ASSERT_EQ(pipe[2]->GetName(&name.text), S_OK);
    ASSERT_EQ(pipe[2]->GetValueType(&type), S_OK);
    ASSERT_EQ(pipe[2]->IsRequired(&required), S_OK);
    ASSERT_EQ(pipe[2]->IsDynamic(&dynamic), S_OK);
    EXPECT_EQ(name.str(), "Diameter");
    EXPECT_EQ(type, VT_R8);
    EXPECT_TRUE(required);
    EXPECT_FALSE(dynamic);
    // The same variable is used again: it was false for element 2, so a true value here was
    // written by this call.
    ASSERT_EQ(pipe[13]->IsDynamic(&dynamic), S_OK);
    EXPECT_TRUE(dynamic);
}

// Compares whole sets, so it fails both when the sample stops using a type and when a new one
// appears. The value test depends on this: a type with no member in the sample would leave its
// comparison there unexercised.
TEST_F(PlantDocument, EveryMemberTypeOfTheMappingIsUsed) {
    std::set<VARTYPE> used;
    for (auto &cls : classes())
        for (auto &member : members(cls.get())) {
            VARTYPE type;
            member->GetValueType(&type);
            used.insert(type);
        }
    EXPECT_EQ(used, (std::set<VARTYPE>{VT_I2, VT_I4, VT_R4, VT_R8, VT_DATE, VT_BSTR, VT_BOOL, VT_UI1, VT_UI4, VT_INT,
                                       VT_DISPATCH, VT_UNKNOWN, VT_PTR, VT_VOID}));
}

TEST_F(PlantDocument, ExtentsEnumerateObjectsOrIdsInFileOrder) {
    LONG kind = 0;
    // The temporary pointer from find_class lives until the end of the full expression, so the raw
    // pointer from get() stays valid during the call.
    EXPECT_EQ(extent_ids(find_class("Pipe").get(), &kind), (std::vector<ZObjectId>{100, 101, 102, 103, 104, 105}));
    EXPECT_EQ(kind, ZEXTENT_OBJECTS);
    EXPECT_EQ(extent_ids(find_class("Line").get(), &kind), (std::vector<ZObjectId>{10, 11, 12}));
    // Line gives ids where Pipe gives objects, so both branches of extent_ids run in this test.
    EXPECT_EQ(kind, ZEXTENT_IDS);
    EXPECT_EQ(extent_ids(find_class("Valve").get()), (std::vector<ZObjectId>{200, 201, 202, 203, 204}));
}

// An object extent hands out its objects in batches of any size, each with a reference on the
// document, from where the enumerator (or its clone) stands.
TEST_F(PlantDocument, ObjectExtentsHandOutBatchesWithTheirReferences) {
    com_ptr<IUnknown> key, extent, contents;
    ASSERT_EQ(find_class("Pipe")->GetExtentKey(key.put()), S_OK);
    ASSERT_EQ(doc_.extents->GetExtent(key.get(), 1, extent.put()), S_OK);
    com_ptr<IZExtentDescription> description;
    ASSERT_EQ(extent.query(IID_IZExtentDescription, &description), S_OK);
    ASSERT_EQ(description->GetContents(contents.put()), S_OK);
    com_ptr<IEnumUnknown> objects;
    ASSERT_EQ(contents.query(IID_IEnumUnknown, &objects), S_OK);
    // Reads the document's reference count without changing it: Release returns the count after it
    // has undone the AddRef.
    auto references = [&] {
        document_->AddRef();
        return document_->Release();
    };
    // Looks at the items without releasing them; they stay owned by the arrays until the loop
    // further down.
    auto ids_of = [&](IUnknown **items, ULONG n) {
        std::vector<ZObjectId> ids;
        for (ULONG i = 0; i < n; ++i) {
            ZObjectId id = 0;
            EXPECT_EQ(doc_.persist->GetObjectId(items[i], &id, nullptr), S_OK);
            ids.push_back(id);
        }
        return ids;
    };
    IUnknown *items[8] = {};
    // A value that no call here would give, so the zero below shows that Next wrote the count.
    ULONG fetched = 99;
    // Taken while the enumerator and extent are already held, so later differences come only from
    // objects handed out and from the clone.
    const ULONG before = references();
    // Asking for nothing succeeds, reports zero and takes no reference.
    ASSERT_EQ(objects->Next(0, items, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(references(), before);
    ASSERT_EQ(objects->Next(4, items, &fetched), S_OK);
    ASSERT_EQ(fetched, 4u);
    EXPECT_EQ(references(), before + 4);
    EXPECT_EQ(ids_of(items, 4), (std::vector<ZObjectId>{100, 101, 102, 103}));
    com_ptr<IEnumUnknown> clone;
    // Cloned after four of the six pipes, so both enumerators have 104 and 105 left and can be run
    // to the end independently.
    ASSERT_EQ(objects->Clone(clone.put()), S_OK);
    IUnknown *rest[8] = {}, *cloned[8] = {};
    // Eight are asked for and two are left. S_FALSE means fewer than asked, not none: the two
    // delivered objects carry references that must be released as well.
    ASSERT_EQ(objects->Next(8, rest, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(ids_of(rest, 2), (std::vector<ZObjectId>{104, 105}));
    ASSERT_EQ(clone->Next(8, cloned, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(ids_of(cloned, 2), (std::vector<ZObjectId>{104, 105}));
    // Four objects from the first batch, two from the rest and two through the clone make eight.
    EXPECT_EQ(references(), before + 8 + 1); // and the clone's own
    // The count pointer may be null when a single item is asked for, since the result code alone
    // tells whether it came. With two items the caller could not know how many arrived, so the
    // next call is refused.
    EXPECT_EQ(objects->Next(1, rest + 2, nullptr), S_FALSE);
    EXPECT_EQ(objects->Next(2, rest + 2, nullptr), E_INVALIDARG);
    EXPECT_EQ(objects->Next(1, nullptr, &fetched), E_INVALIDARG);
    ASSERT_EQ(objects->Reset(), S_OK);
    // After the reset, skipping five of six leaves the last pipe, 105. The Skip after it finds
    // nothing to pass over and answers S_FALSE.
    ASSERT_EQ(objects->Skip(5), S_OK);
    ASSERT_EQ(objects->Next(1, rest + 2, nullptr), S_OK);
    EXPECT_EQ(ids_of(rest + 2, 1), (std::vector<ZObjectId>{105}));
    EXPECT_EQ(objects->Skip(1), S_FALSE);
    // Nine references: four in items, three in rest, counting the one read after the Skip, and two
    // in cloned. Only the clone's own reference on the document then remains above the starting
    // count.
    for (IUnknown *item : {items[0], items[1], items[2], items[3], rest[0], rest[1], rest[2], cloned[0], cloned[1]})
        item->Release();
    EXPECT_EQ(references(), before + 1);
    // A handed-out object alone keeps the document alive.
    ASSERT_EQ(clone->Reset(), S_OK);
    IUnknown *last = nullptr;
    ASSERT_EQ(clone->Next(1, &last, nullptr), S_OK);
    // From here each other holder is let go, the fixture's own included, until last is the only
    // reference left from this test.
    clone.reset();
    objects.reset();
    contents.reset();
    description.reset();
    extent.reset();
    key.reset();
    doc_ = attached_document{};
    document_.reset();
    com_ptr<IDispatch> pipe;
    // The new interface pointer is taken before last is released. The other way round the object,
    // and the document with it, could be gone before the query.
    ASSERT_EQ(last->QueryInterface(IID_IDispatch, pipe.put_void()), S_OK);
    last->Release();
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"Tag")};
    DISPID id = 0;
    // The name lookup needs the object's class, so its success shows that more than the bare
    // object has survived.
    EXPECT_EQ(pipe->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
}

// Every value of every object, read as the back end reads it (static members by property,
// dynamic ones through the first object's attribute sets re-bound to each object), against
// the file itself read as plain JSON.
TEST_F(PlantDocument, EveryValueReadsBackAsTheFileHasIt) {
    std::ifstream file(sample_path());
    json oracle = json::parse(file);
    std::map<ZObjectId, json> values_of;
    for (const json &o : oracle["objects"])
        values_of[o["id"].get<ZObjectId>()] = o.value("values", json::object());

    int values_read = 0, absent = 0;
    for (auto &cls : classes()) {
        auto member_list = members(cls.get());
        std::vector<accessor> accessors;
        bool first = true;
        for (ZObjectId id : extent_ids(cls.get())) {
            com_ptr<IUnknown> object;
            ASSERT_EQ(doc_.persist->GetObject(id, IID_IUnknown, object.put_void()), S_OK);
            // The first object supplies the accessors. For the later ones only the set is bound
            // anew, with the same descriptor and definition data, which works because the objects
            // of one extent share a class.
            if (first)
                accessors = accessors_of(object.get());
            else
                for (accessor &a : accessors)
                    ASSERT_EQ(ZPropBindSet(a.descriptor, object.get(), a.data, a.set.put()), S_OK);
            first = false;
            // An id the file does not have makes at() throw, which fails the test instead of
            // comparing against nothing.
            const json &expected = values_of.at(id);
            for (auto &member : member_list) {
                bstr_holder name;
                VARTYPE type;
                BOOL dynamic;
                member->GetName(&name.text);
                member->GetValueType(&type);
                member->IsDynamic(&dynamic);
                std::string where = std::to_string(id) + "." + name.str();
                bool present = expected.contains(name.str());
                absent += !present;
                // Indexing a const json requires that the key exists, so an absent member gets a
                // null value instead of a lookup.
                const json &want = present ? expected[name.str()] : json();
                if (!dynamic) {
                    VARIANT v;
                    VariantInit(&v);
                    ASSERT_EQ(property(id, name.text, &v), S_OK) << where;
                    // An absent static member is read with success and an empty variant. This
                    // differs from a VT_VOID member, which is present in the file with the value
                    // null.
                    if (!present) {
                        EXPECT_EQ(v.vt, VT_EMPTY) << where;
                        continue;
                    }
                    ++values_read;
                    // Fatal, because the switch picks the variant's union field by the declared
                    // type; with another type in v it would read the wrong field.
                    ASSERT_EQ(v.vt, type) << where;
                    switch (type) {
                    case VT_I2: EXPECT_EQ(v.iVal, want.get<int>()) << where; break;
                    case VT_I4: EXPECT_EQ(v.lVal, want.get<int>()) << where; break;
                    case VT_INT: EXPECT_EQ(v.intVal, want.get<int>()) << where; break;
                    case VT_UI1: EXPECT_EQ(v.bVal, want.get<int>()) << where; break;
                    case VT_UI4: EXPECT_EQ(v.ulVal, want.get<ULONG>()) << where; break;
                    // The file's number is narrowed to float before comparing. As a double, 0.1
                    // would not equal the float nearest to it, about 0.1000000015.
                    case VT_R4: EXPECT_EQ(v.fltVal, want.get<float>()) << where; break;
                    case VT_R8: EXPECT_EQ(v.dblVal, want.get<double>()) << where; break;
                    // The time of day is a computed fraction, so the comparison allows a few units
                    // in the last place.
                    case VT_DATE: EXPECT_DOUBLE_EQ(v.date, ole_date(want)) << where; break;
                    // A variant's true is -1, not 1, so the file's boolean is translated first.
                    case VT_BOOL: EXPECT_EQ(v.boolVal, want.get<bool>() ? -1 : 0) << where; break;
                    case VT_BSTR: EXPECT_EQ(narrow(v.bstrVal), want.get<std::string>()) << where; break;
                    case VT_PTR:
                        // This type carries a pointer to a narrow, zero-terminated string, unlike
                        // VT_BSTR, whose wide text is narrowed before comparing.
                        EXPECT_STREQ(static_cast<char *>(v.byref), want.get<std::string>().c_str()) << where;
                        break;
                    case VT_VOID: EXPECT_TRUE(want.is_null()) << where; break;
                    case VT_DISPATCH:
                    case VT_UNKNOWN: {
                        // The file stores a reference as the target's id while the property gives
                        // an interface pointer, so the pointer is turned back into an id to
                        // compare them.
                        ZObjectId target = 0;
                        IUnknown *p = type == VT_DISPATCH ? v.pdispVal : v.punkVal;
                        EXPECT_EQ(doc_.persist->GetObjectId(p, &target, nullptr), S_OK) << where;
                        EXPECT_EQ(target, want.get<ZObjectId>()) << where;
                        break;
                    }
                    default: ADD_FAILURE() << where;
                    }
                    // Gives back what the variant owns, such as a string or an object reference,
                    // before the next member is read.
                    EXPECT_EQ(VariantClear(&v), S_OK);
                    continue;
                }
                // Dynamic: found by name in the accessors, read by attribute id.
                std::string narrow_name = name.str();
                void *p = nullptr;
                // Starting from S_FALSE makes a member that no accessor knows look absent. If the
                // file does have a value for it, the assertion below fails.
                HRESULT hr = S_FALSE;
                for (accessor &a : accessors) {
                    LONG attribute = 0;
                    if (a.definitions->FindAttribute(narrow_name.c_str(), &attribute) == S_OK) {
                        // The attribute id belongs to the definitions of this same accessor, so
                        // the set and descriptor have to come from it too.
                        hr = a.set->GetValue(a.descriptor, attribute, &p);
                        break;
                    }
                }
                if (!present) {
                    // A missing dynamic value is told by S_FALSE together with a null pointer,
                    // where a static one gives an empty variant.
                    EXPECT_EQ(hr, S_FALSE) << where;
                    EXPECT_EQ(p, nullptr) << where;
                    continue;
                }
                ++values_read;
                ASSERT_EQ(hr, S_OK) << where;
                switch (type) {
                // For numbers, dates and booleans p points at the value. For the two string types
                // below p is the string itself, so it is cast without being dereferenced.
                case VT_I2: EXPECT_EQ(*static_cast<SHORT *>(p), want.get<int>()) << where; break;
                case VT_I4: EXPECT_EQ(*static_cast<LONG *>(p), want.get<int>()) << where; break;
                case VT_UI1: EXPECT_EQ(*static_cast<BYTE *>(p), want.get<int>()) << where; break;
                case VT_UI4: EXPECT_EQ(*static_cast<ULONG *>(p), want.get<ULONG>()) << where; break;
                case VT_R4: EXPECT_EQ(*static_cast<float *>(p), want.get<float>()) << where; break;
                case VT_R8: EXPECT_EQ(*static_cast<double *>(p), want.get<double>()) << where; break;
                case VT_DATE: EXPECT_DOUBLE_EQ(*static_cast<DATE *>(p), ole_date(want)) << where; break;
                case VT_BOOL: EXPECT_EQ(*static_cast<VARIANT_BOOL *>(p), want.get<bool>() ? -1 : 0) << where; break;
                case VT_BSTR: EXPECT_EQ(narrow(static_cast<BSTR>(p)), want.get<std::string>()) << where; break;
                case VT_PTR: EXPECT_STREQ(static_cast<char *>(p), want.get<std::string>().c_str()) << where; break;
                default: ADD_FAILURE() << where;
                }
            }
        }
    }
    // Lower bounds, so the test cannot pass by finding empty extents or member lists and comparing
    // nothing.
    EXPECT_GT(values_read, 200);
    EXPECT_GT(absent, 40);
}

TEST_F(PlantDocument, PropertiesByNameIgnoreCaseButDynamicMembersAreNoProperties) {
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(property(100, u"TAG", &v), S_OK);
    EXPECT_EQ(narrow(v.bstrVal), "CWS-0101-01");
    VariantClear(&v);
    // Fluid exists in the metadata, but as a dynamic member it gets the same answer as Colour.
    EXPECT_EQ(property(100, u"Fluid", &v), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(property(100, u"Colour", &v), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(property(99, u"Tag", &v), ZFW_E_NOOBJECT);
    // The variant was cleared above, and the three refused reads have left it empty.
    EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST_F(PlantDocument, InvokeAnswersOnlyPropertyGetsWithoutArguments) {
    com_ptr<IDispatch> pipe;
    ASSERT_EQ(doc_.persist->GetObject(100, IID_IDispatch, pipe.put_void()), S_OK);
    UINT count = 9;
    EXPECT_EQ(pipe->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"Diameter")};
    DISPID id = 0;
    EXPECT_EQ(pipe->GetIDsOfNames(IID_IDispatch, names, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
    ASSERT_EQ(pipe->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    // DISPIDs count from 1 in member order: Diameter is element 2 of the member list and so has
    // DISPID 3.
    EXPECT_EQ(id, 3);

    VARIANT v, arg;
    VariantInit(&v);
    VariantInit(&arg);
    DISPPARAMS none{nullptr, nullptr, 0, 0}, one{&arg, nullptr, 1, 0};
    EXPECT_EQ(pipe->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &none, &v, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(pipe->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &one, &v, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(pipe->Invoke(13, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND); // Fluid, a dynamic member
    // Pipe has 16 members, so 17 is the first number past the end.
    EXPECT_EQ(pipe->Invoke(17, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(pipe->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr), E_POINTER);
    // Automation clients often send the method and property-get flags together, so the pair counts
    // as a get. Null parameters count as no arguments.
    ASSERT_EQ(pipe->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, &v, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, 0.1683);
}

// A call with several faults is told the first in the order of the tests: the interface, the
// member and the kind of call, named arguments, arguments, the result's place; the result is
// untouched by a refused call.
TEST_F(PlantDocument, InvokeTellsTheFirstFaultOfACall) {
    com_ptr<IDispatch> pipe;
    ASSERT_EQ(doc_.persist->GetObject(100, IID_IDispatch, pipe.put_void()), S_OK);
    const DISPID diameter = 3, fluid = 13; // a static member and a dynamic one
    VARIANT arg;
    VariantInit(&arg);
    // The last two fields are the number of arguments and how many of them are named, so named
    // also has an argument and would fail the argument test if that came first.
    DISPPARAMS none{nullptr, nullptr, 0, 0}, one{&arg, nullptr, 1, 0}, named{&arg, nullptr, 1, 1};
    const struct {
        const char *what;
        DISPID id;
        const IID &reserved;
        WORD flags;
        DISPPARAMS *params;
        bool result;
        HRESULT want;
    } calls[] = {
        {"every fault", 0, IID_IDispatch, DISPATCH_PROPERTYPUT, &named, false, DISP_E_UNKNOWNINTERFACE},
        {"interface, good call", diameter, IID_IDispatch, DISPATCH_PROPERTYGET, &none, true, DISP_E_UNKNOWNINTERFACE},
        {"no member 0", 0, IID_NULL, DISPATCH_PROPERTYGET, &named, false, DISP_E_MEMBERNOTFOUND},
        {"negative member", -1, IID_NULL, DISPATCH_PROPERTYGET, &named, false, DISP_E_MEMBERNOTFOUND},
        {"lowest member", INT_MIN, IID_NULL, DISPATCH_PROPERTYGET, &none, true, DISP_E_MEMBERNOTFOUND},
        {"highest member", INT_MAX, IID_NULL, DISPATCH_PROPERTYGET, &none, true, DISP_E_MEMBERNOTFOUND},
        {"dynamic member", fluid, IID_NULL, DISPATCH_PROPERTYGET, &named, false, DISP_E_MEMBERNOTFOUND},
        {"a put", diameter, IID_NULL, DISPATCH_PROPERTYPUT, &named, false, DISP_E_MEMBERNOTFOUND},
        {"named arguments", diameter, IID_NULL, DISPATCH_PROPERTYGET, &named, false, DISP_E_NONAMEDARGS},
        {"an argument", diameter, IID_NULL, DISPATCH_PROPERTYGET, &one, false, DISP_E_BADPARAMCOUNT},
        {"no result", diameter, IID_NULL, DISPATCH_PROPERTYGET, &none, false, E_POINTER},
        {"no parameters", diameter, IID_NULL, DISPATCH_PROPERTYGET, nullptr, true, S_OK},
    };
    for (const auto &c : calls) {
        VARIANT v;
        VariantInit(&v);
        // A recognisable value to start from, so a refused call that cleared or overwrote the
        // result would be seen.
        v.vt = VT_I4, v.lVal = 5;
        EXPECT_EQ(pipe->Invoke(c.id, c.reserved, 0, c.flags, c.params, c.result ? &v : nullptr, nullptr, nullptr),
                  c.want)
            << c.what;
        if (c.want != S_OK) {
            EXPECT_EQ(v.vt, VT_I4) << c.what;
            EXPECT_EQ(v.lVal, 5) << c.what;
        } else {
            EXPECT_EQ(v.vt, VT_R8) << c.what;
        }
    }
}

// An accessor made from pipe 100 is bound to pipe 101, which works, and to a valve, which is
// refused. The set then checks the descriptor and the attribute id on each read.
TEST_F(PlantDocument, AttributeSetsBindOnlyWithinTheirClass) {
    com_ptr<IUnknown> pipe, other_pipe, valve, line;
    ASSERT_EQ(doc_.persist->GetObject(100, IID_IUnknown, pipe.put_void()), S_OK);
    ASSERT_EQ(doc_.persist->GetObject(101, IID_IUnknown, other_pipe.put_void()), S_OK);
    ASSERT_EQ(doc_.persist->GetObject(200, IID_IUnknown, valve.put_void()), S_OK);
    auto sets = accessors_of(pipe.get());
    ASSERT_EQ(sets.size(), 1u);
    accessor &a = sets[0];
    LONG attribute = 0;
    EXPECT_EQ(a.definitions->FindAttribute("Fluid", &attribute), S_OK);
    // Attribute ids count the dynamic members alone and start at 1, so Fluid is attribute 1 here
    // but member 13 to Invoke.
    EXPECT_EQ(attribute, 1);
    // Attribute names match by case, unlike property names through IDispatch.
    EXPECT_EQ(a.definitions->FindAttribute("fluid", &attribute), S_FALSE);
    EXPECT_EQ(a.definitions->FindAttribute("Tag", &attribute), S_FALSE); // not dynamic
    // A failed lookup sets the id to 0, which is no attribute, so the 1 found before does not
    // linger.
    EXPECT_EQ(attribute, 0);

    com_ptr<IZAttributeSet> rebound;
    EXPECT_EQ(ZPropBindSet(a.descriptor, valve.get(), a.data, rebound.put()), E_INVALIDARG);
    // Differs from the real definition data only in its first word, and the object is of the right
    // class, so the data alone causes the refusal.
    ULONG_PTR wrong[4] = {a.data[0] + 1, a.data[1], 0, 0};
    EXPECT_EQ(ZPropBindSet(a.descriptor, other_pipe.get(), wrong, rebound.put()), E_INVALIDARG);
    ASSERT_EQ(ZPropBindSet(a.descriptor, other_pipe.get(), a.data, rebound.put()), S_OK);
    void *value = nullptr;
    EXPECT_EQ(rebound->GetValue(a.descriptor, 2, &value), S_OK);
    EXPECT_EQ(*static_cast<double *>(value), 4.1);
    EXPECT_EQ(rebound->GetValue(a.descriptor, 3, &value), S_FALSE); // HeatTraced: absent
    EXPECT_EQ(value, nullptr);
    // Five is past the pipe's last attribute: that is an invalid argument, whereas an attribute
    // without a value gives S_FALSE.
    EXPECT_EQ(rebound->GetValue(a.descriptor, 5, &value), E_INVALIDARG);
    EXPECT_EQ(rebound->GetValue(a.descriptor + 1, 1, &value), E_INVALIDARG);

    // A class without dynamic members has no attribute sets; only our objects have any.
    ASSERT_EQ(doc_.persist->GetObject(10, IID_IUnknown, line.put_void()), S_OK);
    EXPECT_EQ(accessors_of(line.get()).size(), 1u); // Line has "Revision"
    com_ptr<IEnumUnknown> none;
    EXPECT_EQ(ZPropGetAttributeSets(doc_.extents.get(), none.put()), E_INVALIDARG);
}

TEST_F(PlantDocument, ObjectsStayTheSameObjects) {
    com_ptr<IUnknown> a, b;
    ASSERT_EQ(doc_.persist->GetObject(24, IID_IUnknown, a.put_void()), S_OK);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(property(102, u"FromNozzle", &v), S_OK);
    ASSERT_EQ(v.vt, VT_UNKNOWN);
    // COM identity is defined by the IUnknown pointer, so both sides are asked for that interface
    // before comparing. Both are still held at the comparison, so equal addresses cannot come from
    // freed memory used again.
    ASSERT_EQ(v.punkVal->QueryInterface(IID_IUnknown, b.put_void()), S_OK);
    EXPECT_EQ(a.get(), b.get());
    VariantClear(&v);
}

// A loaded object counts the references on its id itself, through either of its interfaces:
// each given back once, none more; the calls' arguments are checked first.
TEST_F(PlantDocument, LoadedObjectsCountTheirIdReferences) {
    com_ptr<IUnknown> unknown;
    com_ptr<IDispatch> dispatch;
    ASSERT_EQ(doc_.persist->GetObject(101, IID_IUnknown, unknown.put_void()), S_OK);
    ASSERT_EQ(doc_.persist->GetObject(101, IID_IDispatch, dispatch.put_void()), S_OK);
    ZObjectId id = 0;
    ASSERT_EQ(doc_.persist->GetObjectId(unknown.get(), &id, nullptr), S_OK);
    EXPECT_EQ(id, 101);
    id = 0;
    ASSERT_EQ(doc_.persist->GetObjectId(dispatch.get(), &id, nullptr), S_OK);
    EXPECT_EQ(id, 101);
    // One id was asked for through each interface, and both count on the same object.
    EXPECT_EQ(zpersist_id_references(doc_.persist.get(), 101), 2);
    EXPECT_EQ(zpersist_id_references(doc_.persist.get(), 100), 0); // its neighbour holds none
    EXPECT_EQ(doc_.persist->ReleaseObjectId(101, nullptr), S_OK);
    EXPECT_EQ(doc_.persist->ReleaseObjectId(101, nullptr), S_OK);
    EXPECT_EQ(doc_.persist->ReleaseObjectId(101, nullptr), E_UNEXPECTED); // none left: nothing changes
    EXPECT_EQ(zpersist_id_references(doc_.persist.get(), 101), 0);
    // An id that exists but has no references answers E_UNEXPECTED; an id with no object answers
    // ZFW_E_NOOBJECT.
    EXPECT_EQ(doc_.persist->ReleaseObjectId(100, nullptr), E_UNEXPECTED);
    EXPECT_EQ(doc_.persist->ReleaseObjectId(99999, nullptr), ZFW_E_NOOBJECT);
    EXPECT_EQ(doc_.persist->GetObjectId(nullptr, &id, nullptr), E_POINTER);
    EXPECT_EQ(doc_.persist->GetObjectId(unknown.get(), nullptr, nullptr), E_POINTER);
    EXPECT_EQ(zpersist_id_references(doc_.persist.get(), 101), 0);
}

TEST_F(PlantDocument, ForeignObjectsAndKeysAreRefused) {
    com_ptr<IUnknown> other;
    // The same file loaded a second time gives equal ids and class names, so a refusal can only
    // come from telling the two documents apart.
    ASSERT_EQ(zfw_load_document(sample_path().c_str(), other.put(), nullptr), S_OK);
    attached_document other_doc;
    ASSERT_EQ(attach_document(other.get(), &other_doc), S_OK);
    com_ptr<IUnknown> foreign_object;
    ASSERT_EQ(other_doc.persist->GetObject(100, IID_IUnknown, foreign_object.put_void()), S_OK);
    ZObjectId id = 0;
    EXPECT_EQ(doc_.persist->GetObjectId(foreign_object.get(), &id, nullptr), E_INVALIDARG);
    // The extent manager belongs to this document but is not one of its loaded objects, so it has
    // no id.
    EXPECT_EQ(doc_.persist->GetObjectId(doc_.extents.get(), &id, nullptr), E_INVALIDARG);

    com_ptr<IZMetaCollection> other_classes;
    ASSERT_EQ(other_doc.metadata->GetClasses(other_classes.put()), S_OK);
    com_ptr<IEnumUnknown> items;
    ASSERT_EQ(other_classes->NewEnum(items.put()), S_OK);
    IUnknown *first = nullptr;
    ASSERT_EQ(items->Next(1, &first, nullptr), S_OK);
    auto foreign_class = com_ptr<IUnknown>::adopt(first);
    com_ptr<IZMetaClass> cls;
    ASSERT_EQ(foreign_class.query(IID_IZMetaClass, &cls), S_OK);
    com_ptr<IUnknown> key, extent;
    ASSERT_EQ(cls->GetExtentKey(key.put()), S_OK);
    // A key from the other document is answered as "no extent", S_FALSE with a null result, and
    // not as an error.
    EXPECT_EQ(doc_.extents->GetExtent(key.get(), 1, extent.put()), S_FALSE);
    EXPECT_FALSE(extent);
}

TEST_F(PlantDocument, TheRootBindsOnlyItsThreeMembers) {
    com_ptr<IZMemberBinder> binder;
    ASSERT_EQ(ZGetDocumentRoot(doc_.persist.get(), IID_IZMemberBinder, binder.put_void()), S_OK);
    // The second argument is the name's length in bytes of UTF-16 text: nine characters make 18.
    // The length rules, not the terminator, so 12 bytes of "ExtentManager" are read as "Extent".
    ZMemberRoadmap select(u"SelectSet", 18);
    com_ptr<IUnknown> member;
    EXPECT_EQ(binder->BindMember(&select, IID_IUnknown, member.put_void()), DISP_E_MEMBERNOTFOUND);
    ZMemberRoadmap style(u"StyleManager", 24);
    EXPECT_EQ(binder->BindMember(&style, IID_IZStyleManager, member.put_void()), S_OK);
    EXPECT_TRUE(member);
    ZMemberRoadmap truncated(u"ExtentManager", 12); // "Extent"
    EXPECT_EQ(binder->BindMember(&truncated, IID_IUnknown, member.put_void()), DISP_E_MEMBERNOTFOUND);
    ZMemberRoadmap extents(u"ExtentManager", 26);
    // The name is found but the member lacks this interface, which gives a different error from an
    // unknown name. The pointer set by the earlier successful bind must end up null.
    EXPECT_EQ(binder->BindMember(&extents, IID_IZMetadataManager, member.put_void()), E_NOINTERFACE);
    EXPECT_FALSE(member);
    EXPECT_EQ(ZGetDocumentRoot(nullptr, IID_IZMemberBinder, binder.put_void()), E_INVALIDARG);
}

TEST_F(PlantDocument, PartsKeepTheDocumentAlive) {
    com_ptr<IDispatch> valve;
    ASSERT_EQ(doc_.persist->GetObject(202, IID_IDispatch, valve.put_void()), S_OK);
    // Holds the classes past the release of the document, so they are let go while valve is what
    // keeps the rest alive.
    auto classes_left = classes();
    doc_ = attached_document{};
    document_.reset();
    classes_left.clear();
    VARIANT v;
    VariantInit(&v);
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"ValveType")};
    DISPID id = 0;
    ASSERT_EQ(valve->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    ASSERT_EQ(valve->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &v, nullptr, nullptr), S_OK);
    EXPECT_STREQ(static_cast<char *>(v.byref), "globe");
    // The last reference goes with valve; the leak checker sees the rest freed.
}

// Objects by id, dense or sparse, negative, repeated, and ids hashed before the direct table
// grew past them: each id finds the object added first under it, and no other id finds one.
TEST(IdIndex, FindsEachObjectByItsIdOnly) {
    std::vector<ZObjectId> dense, late;
    for (ZObjectId id = 1; id <= 3000; ++id)
        dense.push_back(id);
    // Puts 5000 in ahead of the run from 1 to 6000, which reaches it again. That second 5000 is a
    // duplicate and must not displace the first.
    late.push_back(5000);
    for (ZObjectId id = 1; id <= 6000; ++id)
        late.push_back(id);
    const struct {
        const char *name;
        std::vector<ZObjectId> ids;
    } cases[] = {
        {"dense", dense},
        {"sparse", {5, 1000000, 2000000000, 77, INT32_MAX, 1025, 1026, 1027}},
        {"hashed, then passed", late},
        {"negative and zero", {-5, -1, 0, 3, INT32_MIN}},
        {"repeated", {7, 7, 2000000, 2000000, 8, 7}},
        {"none", {}},
    };
    for (const auto &c : cases) {
        zfw_document *document = zfw_new_document();
        {
            zfw_class cls(document->unknown());
            // A deque keeps its elements in place as it grows. The index and the map hold pointers
            // to them, which a growing vector would invalidate.
            std::deque<zfw_object> objects;
            zfw_id_index index;
            std::map<ZObjectId, const zfw_object *> first;
            for (ZObjectId id : c.ids) {
                zfw_object &object = objects.emplace_back(*document, cls, id, 0);
                // The map keeps the first object under an id and reports whether the id was new;
                // add must give the same answer. For 7, 7 it is true, then false.
                const bool fresh = first.emplace(id, &object).second;
                EXPECT_EQ(index.add(&object), fresh) << c.name << " " << id;
            }
            for (const auto &[id, object] : first)
                EXPECT_EQ(index.find(id), object) << c.name << " " << id;
            // A shared list of ids near the cases' edges. Those that a case does contain are
            // skipped, so 1 and 2 are looked up in the sparse case but not in the dense one.
            for (ZObjectId absent : {INT32_MIN + 1, -2, 1, 2, 4, 6, 999, 1024, 3001, 4999, 6001, 123456, INT32_MAX - 1})
                if (!first.count(absent)) {
                    EXPECT_EQ(index.find(absent), nullptr) << c.name << " " << absent;
                }
            // The highest id, but not below 0: the negative case gives 3, and an empty index gives
            // 0.
            const ZObjectId most = first.empty() ? 0 : std::max<ZObjectId>(0, first.rbegin()->first);
            EXPECT_EQ(index.max_id(), most) << c.name;
        }
        document->Release();
    }
}

TEST(MetadataManager, ANewOneHasNoClasses) {
    com_ptr<IZMetadataManager> metadata;
    ASSERT_EQ(ZCreateMetadataManager(metadata.put()), S_OK);
    com_ptr<IZMetaCollection> classes;
    ASSERT_EQ(metadata->GetClasses(classes.put()), S_OK);
    LONG count = -1;
    EXPECT_EQ(classes->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    com_ptr<IEnumUnknown> items;
    ASSERT_EQ(classes->NewEnum(items.put()), S_OK);
    IUnknown *item = nullptr;
    // Starts at a value other than 0, so the check below proves that Next reports the count even
    // when it has no item.
    ULONG fetched = 7;
    EXPECT_EQ(items->Next(1, &item, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}

TEST(ErrorLogFlags, AreKept) {
    HRSetLogErrFlags(4);
    EXPECT_EQ(HRGetLogErrFlags(), 4u);
    HRSetLogErrFlags(0);
    EXPECT_EQ(HRGetLogErrFlags(), 0u);
}

TEST(ErrorLogFlags, KeepTheValuesSetSinceATestClearedThem) {
    // Set before the clearing, so 2 must not appear in the list checked later.
    HRSetLogErrFlags(2);
    zbase_clear_log_flags();
    EXPECT_TRUE(zbase_log_flags_set().empty());
    HRSetLogErrFlags(4);
    HRSetLogErrFlags(0);
    // The list has the values in the order they were set, zero included, while the getter gives
    // just the latest.
    EXPECT_EQ(zbase_log_flags_set(), (std::vector<DWORD>{4, 0}));
    EXPECT_EQ(HRGetLogErrFlags(), 0u);
    // A host that never clears them keeps only the last ones.
    for (DWORD i = 0; i < 1100; ++i)
        HRSetLogErrFlags(i);
    // With the 4 and 0 from above, 1102 values have been set and 1024 are kept. The oldest 78 are
    // dropped, which are those two and 0 to 75, so the list runs from 76 to 1099.
    std::vector<DWORD> kept = zbase_log_flags_set();
    ASSERT_EQ(kept.size(), 1024u);
    EXPECT_EQ(kept.front(), 1100u - 1024u);
    EXPECT_EQ(kept.back(), 1099u);
    // The list belongs to the process and not to a fixture, so it is emptied for whatever test
    // runs next.
    zbase_clear_log_flags();
}
