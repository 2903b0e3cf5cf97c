// The memory stream and the class identifier in a stream.
#include "platform/com/com.h"

#include <gtest/gtest.h>

namespace {

// {6B29FC40-CA47-1067-B31D-00DD010662DA}
constexpr GUID sample{0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};

com_ptr<com_memory_stream> stream_of(std::vector<BYTE> bytes = {}) {
    return com_ptr<com_memory_stream>::adopt(new com_memory_stream(std::move(bytes)));
}

TEST(MemoryStream, WritesGrowAndReadsStopAtTheEnd) {
    auto s = stream_of();
    const BYTE abc[] = {1, 2, 3};
    ULONG done = 9;
    EXPECT_EQ(s->Write(abc, 3, &done), S_OK);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(s->bytes(), (std::vector<BYTE>{1, 2, 3}));
    std::uint64_t at = 7;
    EXPECT_EQ(s->Seek(1, STREAM_SEEK_SET, &at), S_OK);
    EXPECT_EQ(at, 1u);
    EXPECT_EQ(s->Write(abc, 3, nullptr), S_OK); // overwrites 2, 3 and appends one
    EXPECT_EQ(s->bytes(), (std::vector<BYTE>{1, 1, 2, 3}));
    EXPECT_EQ(s->Seek(-2, STREAM_SEEK_END, &at), S_OK);
    EXPECT_EQ(at, 2u);
    BYTE got[4] = {};
    EXPECT_EQ(s->Read(got, 4, &done), S_OK);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(got[0], 2);
    EXPECT_EQ(got[1], 3);
    EXPECT_EQ(s->Read(got, 4, &done), S_OK);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(s->Seek(-5, STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->position(), 4u);
    EXPECT_EQ(s->Seek(0, 7, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->Read(nullptr, 1, &done), STG_E_INVALIDPOINTER);
}

TEST(MemoryStream, AnswersItsInterfaces) {
    auto s = stream_of();
    for (const IID &iid : {IID_IUnknown, IID_ISequentialStream, IID_IStream}) {
        com_ptr<IUnknown> face;
        EXPECT_EQ(s->QueryInterface(iid, face.put_void()), S_OK);
        EXPECT_EQ(face.get(), static_cast<IStream *>(s.get()));
    }
    com_ptr<IUnknown> none;
    EXPECT_EQ(s->QueryInterface(IID_IPersist, none.put_void()), E_NOINTERFACE);
}

TEST(ClassInStream, SixteenBytesLittleEndian) {
    auto s = stream_of();
    ASSERT_EQ(WriteClassStm(s.get(), sample), S_OK);
    EXPECT_EQ(s->bytes(), (std::vector<BYTE>{0x40, 0xFC, 0x29, 0x6B, 0x47, 0xCA, 0x67, 0x10, 0xB3, 0x1D, 0x00, 0xDD,
                                             0x01, 0x06, 0x62, 0xDA}));
    ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    CLSID back{};
    EXPECT_EQ(ReadClassStm(s.get(), &back), S_OK);
    EXPECT_EQ(back, sample);
    // Fewer than 16 bytes left: a read fault and the null identifier.
    auto cut = stream_of(std::vector<BYTE>(s->bytes().begin(), s->bytes().begin() + 15));
    EXPECT_EQ(ReadClassStm(cut.get(), &back), STG_E_READFAULT);
    EXPECT_EQ(back, CLSID_NULL);
    EXPECT_EQ(WriteClassStm(nullptr, sample), STG_E_INVALIDPOINTER);
    EXPECT_EQ(ReadClassStm(s.get(), nullptr), STG_E_INVALIDPOINTER);
}

} // namespace
