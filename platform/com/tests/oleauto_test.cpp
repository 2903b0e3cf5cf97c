// BSTRs, wide-text conversions and VARIANT clearing and copying.
#include "platform/com/oleauto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts its references and never deletes itself: lets the tests watch VARIANTs count.
class watched final : public IDispatch {
  public:
    HRESULT QueryInterface(REFIID, void **out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT *count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override {
        return E_NOTIMPL;
    }
    ULONG refs = 1;
};

} // namespace

TEST(Bstr, CarriesItsLengthAndATerminator) {
    BSTR text = SysAllocString(u"Pipe");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 4u);
    EXPECT_EQ(text[4], 0);
    std::uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<char *>(text) - 4, 4);
    EXPECT_EQ(prefix, 8u); // bytes
    SysFreeString(text);
}

TEST(Bstr, HoldsZeroCharactersInside) {
    const OLECHAR chars[] = {u'a', 0, u'b'};
    BSTR text = SysAllocStringLen(chars, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(text[2], u'b');
    EXPECT_EQ(ole_strlen(text), 1u);
    SysFreeString(text);
}

TEST(Bstr, NullAndEmptyAndZeroFill) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
    BSTR zeros = SysAllocStringLen(nullptr, 5);
    ASSERT_NE(zeros, nullptr);
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(zeros[i], 0);
    SysFreeString(zeros);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr); // cannot be counted in bytes
}

TEST(WideText, LengthAndCaseBlindOrder) {
    EXPECT_EQ(ole_strlen(u"systables"), 9u);
    EXPECT_EQ(ole_strlen(nullptr), 0u);
    EXPECT_EQ(ole_stricmp(u"SYSTABLES", u"systables"), 0);
    EXPECT_LT(ole_stricmp(u"beam", u"Pipe"), 0);
    EXPECT_GT(ole_stricmp(u"pipe", u"PIP"), 0);
    EXPECT_LT(ole_stricmp(nullptr, u"a"), 0);
    EXPECT_EQ(ole_stricmp(nullptr, u""), 0);
    EXPECT_NE(ole_stricmp(u"\u00e9", u"\u00c9"), 0); // only ASCII letters fold
}

struct conversion_case {
    const char *narrow;
    std::u16string wide;
};

TEST(WideText, ConvertsBothWays) {
    const conversion_case cases[] = {
        {"", u""},
        {"Pipe-101", u"Pipe-101"},
        {"caf\xc3\xa9", u"caf\u00e9"},
        {"\xe2\x82\xac 5", u"\u20ac 5"},
        {"\xf0\x9d\x84\x9e", u"\U0001D11E"}, // a surrogate pair
    };
    for (const auto &c : cases) {
        std::u16string wide;
        ASSERT_TRUE(ole_widen(c.narrow, std::strlen(c.narrow), &wide)) << c.narrow;
        EXPECT_EQ(wide, c.wide);
        std::string narrow;
        ASSERT_TRUE(ole_narrow(c.wide.data(), c.wide.size(), &narrow));
        EXPECT_EQ(narrow, c.narrow);
    }
}

TEST(WideText, RefusesInvalidText) {
    const char *bad_narrow[] = {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"};
    for (const char *text : bad_narrow) {
        std::u16string wide = u"x";
        EXPECT_FALSE(ole_widen(text, std::strlen(text), &wide)) << text;
        EXPECT_TRUE(wide.empty());
    }
    const std::u16string bad_wide[] = {std::u16string(1, u'\xd800'), u"a" + std::u16string(1, u'\xdc00')};
    for (const auto &text : bad_wide) {
        std::string narrow = "x";
        EXPECT_FALSE(ole_narrow(text.data(), text.size(), &narrow));
        EXPECT_TRUE(narrow.empty());
    }
    EXPECT_EQ(ole_alloc_narrow("\xff"), nullptr);
}

TEST(WideText, BstrFromNarrow) {
    BSTR text = ole_alloc_narrow("Ventil \xc3\xb6");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"Ventil \u00f6");
    SysFreeString(text);
    EXPECT_EQ(ole_alloc_narrow(nullptr), nullptr);
}

TEST(WideText, FormatsTextsAndNumbers) {
    std::u16string out;
    EXPECT_TRUE(ole_format(u"%s\\%s %d", {u"Group 3", u"Line", 12}, &out));
    EXPECT_EQ(out, u"Group 3\\Line 12");
    EXPECT_TRUE(ole_format(u"%s %d", {u"Arc", -7}, &out));
    EXPECT_EQ(out, u"Arc -7");
    EXPECT_TRUE(ole_format(u"100%% %d", {std::int64_t(-2147483647 - 1)}, &out));
    EXPECT_EQ(out, u"100% -2147483648");
    LPCOLESTR none = nullptr;
    EXPECT_TRUE(ole_format(u"[%s]", {none}, &out));
    EXPECT_EQ(out, u"[]");
}

TEST(WideText, FormatRefusesArgumentsThatDoNotMatch) {
    auto refused = [](LPCOLESTR format, std::initializer_list<ole_format_arg> args) {
        std::u16string out = u"kept";
        return !ole_format(format, args, &out) && out.empty();
    };
    EXPECT_TRUE(refused(u"%s %d", {u"Line"})); // one missing
    EXPECT_TRUE(refused(u"%s", {u"Line", 3})); // one left over
    EXPECT_TRUE(refused(u"%d", {u"Line"}));    // a text for a number
    EXPECT_TRUE(refused(u"%s", {4}));          // a number for a text
    EXPECT_TRUE(refused(u"%x", {4}));          // another conversion
    EXPECT_TRUE(refused(u"50%", {}));          // a lone percent sign at the end
}

TEST(Variant, ClearFreesWhatItOwns) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"owned"); // freed by the clear: the leak checker watches
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);

    watched object;
    v.vt = VT_DISPATCH;
    v.pdispVal = &object;
    object.AddRef();
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.refs, 1u);
    v.vt = VT_UNKNOWN;
    v.punkVal = nullptr;
    EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(Variant, ClearRefusesUnknownTypes) {
    VARIANT v;
    VariantInit(&v);
    v.vt = 0x40; // VT_FILETIME: not known to this layer
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    EXPECT_EQ(v.vt, 0x40);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(Variant, PlainValuesAndBorrowedTextNeedNoFreeing) {
    static char text[] = "SCH40";
    const VARTYPE types[] = {VT_EMPTY, VT_NULL, VT_I2,  VT_I4,  VT_R4,  VT_R8,   VT_DATE,
                             VT_ERROR, VT_BOOL, VT_UI1, VT_UI4, VT_INT, VT_VOID, VT_PTR};
    for (VARTYPE vt : types) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        v.byref = text;
        EXPECT_EQ(VariantClear(&v), S_OK) << vt;
        EXPECT_EQ(v.vt, VT_EMPTY);
    }
}

// A by-reference value is a script's variable: clearing or copying the VARIANT leaves what it
// points at alone (the leak checker and the double free checker watch).
TEST(Variant, ByReferenceValuesBelongToTheirVariable) {
    BSTR text = SysAllocString(u"kept");
    SAFEARRAY *array = SafeArrayCreateVector(VT_R8, 0, 2);
    watched object;
    IUnknown *held = &object;
    VARIANT refs[3];
    for (VARIANT &v : refs)
        VariantInit(&v);
    refs[0].vt = VT_BYREF | VT_BSTR;
    refs[0].pbstrVal = &text;
    refs[1].vt = VT_BYREF | VT_ARRAY | VT_R8;
    refs[1].byref = &array;
    refs[2].vt = VT_BYREF | VT_UNKNOWN;
    refs[2].ppunkVal = &held;
    for (VARIANT &v : refs) {
        VARIANT copy;
        VariantInit(&copy);
        ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
        EXPECT_EQ(copy.vt, v.vt);
        EXPECT_EQ(copy.byref, v.byref);
        EXPECT_EQ(VariantClear(&copy), S_OK);
        EXPECT_EQ(VariantClear(&v), S_OK);
        EXPECT_EQ(v.vt, VT_EMPTY);
    }
    EXPECT_EQ(object.refs, 1u); // its creator's only
    EXPECT_EQ(std::u16string(text), u"kept");
    SysFreeString(text);
    SafeArrayDestroy(array);
}

TEST(Variant, CopyDuplicatesTextAndCountsInterfaces) {
    VARIANT from, to;
    VariantInit(&from);
    VariantInit(&to);
    from.vt = VT_BSTR;
    from.bstrVal = SysAllocString(u"P-101");
    to.vt = VT_BSTR;
    to.bstrVal = SysAllocString(u"replaced"); // freed by the copy
    ASSERT_EQ(VariantCopy(&to, &from), S_OK);
    EXPECT_NE(to.bstrVal, from.bstrVal);
    EXPECT_EQ(std::u16string(to.bstrVal), u"P-101");
    VariantClear(&from);
    EXPECT_EQ(std::u16string(to.bstrVal), u"P-101");

    watched object;
    from.vt = VT_DISPATCH;
    from.pdispVal = &object; // the creator's reference moves into from
    ASSERT_EQ(VariantCopy(&to, &from), S_OK);
    EXPECT_EQ(object.refs, 2u);
    EXPECT_EQ(VariantCopy(&to, &to), S_OK);
    EXPECT_EQ(object.refs, 2u);
    VariantClear(&to);
    VariantClear(&from);
    EXPECT_EQ(object.refs, 0u);

    from.vt = VT_R8;
    from.dblVal = 2.5;
    ASSERT_EQ(VariantCopy(&to, &from), S_OK);
    EXPECT_EQ(to.vt, VT_R8);
    EXPECT_EQ(to.dblVal, 2.5);
}

TEST(Variant, CopyOfANullBstrStaysNull) {
    VARIANT from, to;
    VariantInit(&from);
    VariantInit(&to);
    from.vt = VT_BSTR;
    from.bstrVal = nullptr;
    ASSERT_EQ(VariantCopy(&to, &from), S_OK);
    EXPECT_EQ(to.vt, VT_BSTR);
    EXPECT_EQ(to.bstrVal, nullptr);
    from.vt = 0x40;
    EXPECT_EQ(VariantCopy(&to, &from), DISP_E_BADVARTYPE);
    EXPECT_EQ(to.vt, VT_BSTR); // untouched
}

TEST(Bstr, BlocksOfBytes) {
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(SysStringLen(bytes), 1u);             // whole characters
    EXPECT_EQ(std::memcmp(bytes, "abc\0\0", 5), 0); // two zero bytes follow
    SysFreeString(bytes);
    BSTR zeros = SysAllocStringByteLen(nullptr, 4);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(zeros[0], 0);
    EXPECT_EQ(zeros[1], 0);
    EXPECT_EQ(SysStringByteLen(zeros), 4u);
    SysFreeString(zeros);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
}

// Strings freed and made again, of every length around the kept block sizes and by both
// makers, in any order: each carries its own length, characters and terminator.
TEST(Bstr, FreedBlocksServeLaterStringsOfAnyLength) {
    std::u16string chars(300, u'x');
    for (std::size_t i = 0; i < chars.size(); ++i)
        chars[i] = static_cast<char16_t>(u'a' + i % 26);
    for (int round = 0; round < 3; ++round) {
        std::vector<BSTR> made;
        for (UINT n = 0; n < 80; ++n) {
            BSTR text = n % 3 == 2 ? SysAllocStringByteLen(reinterpret_cast<const char *>(chars.data()), 2 * n + 1)
                                   : SysAllocStringLen(chars.data(), n);
            ASSERT_NE(text, nullptr);
            made.push_back(text);
        }
        for (UINT n = 0; n < made.size(); ++n) {
            BSTR text = made[n];
            if (n % 3 == 2) {
                EXPECT_EQ(SysStringByteLen(text), 2 * n + 1) << n;
                EXPECT_EQ(std::memcmp(text, chars.data(), 2 * n + 1), 0) << n;
                EXPECT_EQ(reinterpret_cast<const char *>(text)[2 * n + 1], 0) << n;
                EXPECT_EQ(reinterpret_cast<const char *>(text)[2 * n + 2], 0) << n;
            } else {
                EXPECT_EQ(SysStringLen(text), n) << n;
                EXPECT_EQ(std::u16string(text, n), chars.substr(0, n)) << n;
                EXPECT_EQ(text[n], 0) << n;
            }
        }
        // Freed in another order than made, so blocks come back to lengths they did not have.
        for (std::size_t i = 0; i < made.size(); ++i)
            SysFreeString(made[(i * 7 + static_cast<std::size_t>(round)) % made.size()]);
    }
    BSTR longer = SysAllocStringLen(chars.data(), 300); // beyond the kept sizes
    ASSERT_NE(longer, nullptr);
    EXPECT_EQ(std::u16string(longer, 300), chars);
    SysFreeString(longer);
}

// Threads make and free strings at once, and a string made on one thread is freed on another.
TEST(Bstr, ThreadsKeepTheirOwnFreedBlocks) {
    std::vector<BSTR> handed(4, nullptr);
    std::vector<int> bad(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &handed, &bad] {
            const std::u16string text(static_cast<std::size_t>(5 + t), static_cast<char16_t>(u'A' + t));
            for (int i = 0; i < 2000; ++i) {
                BSTR s = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
                if (!s || SysStringLen(s) != text.size() || std::u16string(s, text.size()) != text)
                    ++bad[static_cast<std::size_t>(t)];
                SysFreeString(s);
            }
            handed[static_cast<std::size_t>(t)] = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        });
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(bad[static_cast<std::size_t>(t)], 0) << t;
        BSTR s = handed[static_cast<std::size_t>(t)];
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(SysStringLen(s), static_cast<UINT>(5 + t));
        EXPECT_EQ(s[0], static_cast<OLECHAR>(u'A' + t));
        SysFreeString(s); // made on a thread that has ended
    }
}

// An error object belongs to the thread that set it, and GetErrorInfo hands it out once.
TEST(ErrorInfo, SetThenGetOnceOnTheSameThread) {
    com_ptr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(create.put()), S_OK);
    std::u16string text = u"doc.vtd: line 1, column 2: syntax error";
    ASSERT_EQ(create->SetSource(const_cast<LPOLESTR>(u"vtd")), S_OK);
    ASSERT_EQ(create->SetDescription(text.data()), S_OK);
    com_ptr<IErrorInfo> info;
    ASSERT_EQ(create.query(IID_IErrorInfo, &info), S_OK);
    ASSERT_EQ(SetErrorInfo(0, info.get()), S_OK);

    IErrorInfo *elsewhere = reinterpret_cast<IErrorInfo *>(1);
    std::thread([&] { EXPECT_EQ(GetErrorInfo(0, &elsewhere), S_FALSE); }).join();
    EXPECT_EQ(elsewhere, nullptr);

    IErrorInfo *got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    ASSERT_EQ(got, info.get());
    BSTR description = nullptr, source = nullptr;
    EXPECT_EQ(got->GetDescription(&description), S_OK);
    EXPECT_EQ(std::u16string(description, SysStringLen(description)), text);
    EXPECT_EQ(got->GetSource(&source), S_OK);
    EXPECT_EQ(std::u16string(source, SysStringLen(source)), u"vtd");
    SysFreeString(description);
    SysFreeString(source);
    got->Release();
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE); // cleared by the first
    EXPECT_EQ(got, nullptr);
}
