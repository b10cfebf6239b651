// The Samsung control-block pages: each page kind, the map tables, the spare
// bytes of each geometry, the three sector codes and the composed pairs,
// against bytes worked out by hand and against the reference built from the
// published layout (tests/support/PcbReference).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bbm/table/PcbPages.h"
#include "tests/support/PcbReference.h"

namespace {

using Bytes = std::vector<uint8_t>;
using BB_LIST_ENTRY = BadBlockMgr::BB_LIST_ENTRY;

Bytes Range(const Bytes& page, size_t at, size_t count)
{
    return Bytes(page.begin() + static_cast<long>(at), page.begin() + static_cast<long>(at + count));
}

Bytes Lcg(uint32_t seed)
{
    Bytes d;
    uint32_t x = seed;
    for (int i = 0; i < 512; ++i) {
        x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
        d.push_back(static_cast<uint8_t>(x >> 16));
    }
    return d;
}

TEST(PcbPages, HeaderHoldsSignatureVersionPartnerAndZeros)
{
    Bytes page(528, 0xFF);
    PcbPages::WriteHeader(page.data(), PcbPages::kUnlockedSignature, 0x71234);
    EXPECT_EQ(Range(page, 0, 21), (Bytes{0x55, 0x4C, 0x4F, 0x43, 0x4B, 0x50, 0x43, 0x48, 0x01, 0x00, 0x34, 0x12, 0,
                                         0, 0, 0, 0, 0, 0, 0, 0xFF}));
    EXPECT_EQ(Range(page, 20, 508), Bytes(508, 0xFF));
    PcbPages::WriteHeader(page.data(), PcbPages::kLockedSignature, 1023);
    EXPECT_EQ(Range(page, 0, 12), (Bytes{'L', 'O', 'C', 'K', 'P', 'C', 'H', 'D', 0x01, 0x00, 0xFF, 0x03}));
}

TEST(PcbPages, PartitionPageOf31EntriesEndsAtByte511)
{
    std::vector<PcbPages::PartitionEntry> entries;
    std::vector<PcbRef::Partition> reference;
    for (uint32_t i = 0; i < 31; ++i) {
        entries.push_back({i + 1, 0x100 + i, 0x20000 * i, 7 * i + 3});
        reference.push_back({i + 1, 0x100 + i, 0x20000 * i, 7 * i + 3});
    }
    Bytes page(2112, 0xFF);
    PcbPages::WritePartitionPage(page.data(), 0x00011000, entries.data(), 31);
    PcbRef::Page expected = PcbRef::Blank(2112);
    PcbRef::PartitionPage(expected, 0x00011000, reference);
    EXPECT_EQ(page, expected);
    EXPECT_EQ(Range(page, 0, 16), (Bytes{'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x10, 0x01, 0x00, 31, 0, 0, 0}));
    // Entry 30's length, 7 x 30 + 3, in bytes 508-511; byte 512 on is FF.
    EXPECT_EQ(Range(page, 508, 5), (Bytes{213, 0, 0, 0, 0xFF}));
}

TEST(PcbPages, PartitionPageWithoutEntriesIsFFFromByte16)
{
    Bytes page(528, 0xFF);
    PcbPages::WritePartitionPage(page.data(), 0x00010000, nullptr, 0);
    EXPECT_EQ(Range(page, 8, 8), (Bytes{0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(Range(page, 16, 512), Bytes(512, 0xFF));
}

TEST(PcbPages, EpiaPageHoldsIdSizeAndBothTexts)
{
    Bytes texts(504, 0);
    std::memcpy(texts.data(), "first", 5);
    std::memcpy(texts.data() + 252, "second", 6);
    Bytes page(2112, 0xFF);
    PcbPages::WriteEpiaPage(page.data(), 0x12345678, 0x400, texts.data());
    PcbRef::Page expected = PcbRef::Blank(2112);
    PcbRef::EpiaPage(expected, 0x12345678, 0x400, "first", "second");
    EXPECT_EQ(page, expected);
    EXPECT_EQ(Range(page, 0, 8), (Bytes{0x78, 0x56, 0x34, 0x12, 0x00, 0x04, 0x00, 0x00}));
    EXPECT_EQ(Range(page, 260, 6), (Bytes{'s', 'e', 'c', 'o', 'n', 'd'}));
}

TEST(PcbPages, MapsSplitTheAreasAtTheUnlockedStart)
{
    // S = 40, R = 100: 39 is locked, 40 unlocked, 100 inside the RBA.
    const BB_LIST_ENTRY list[] = {{5, 1023}, {39, 1022}, {40, 104}, {99, 105}, {100, 100}};
    Bytes locked(528, 0xFF), unlocked(528, 0xFF);
    PcbPages::WriteMap(locked.data(), 1, list, 5, 0, 40, 100);
    PcbPages::WriteMap(unlocked.data(), 1, list, 5, 40, 100, 100);
    EXPECT_EQ(Range(locked, 0, 13),
              (Bytes{0xFE, 0xFC, 0x01, 0x00, 0x05, 0x00, 0x9B, 0x03, 0x27, 0x00, 0x9A, 0x03, 0xFF}));
    EXPECT_EQ(Range(unlocked, 0, 13),
              (Bytes{0xFE, 0xFC, 0x01, 0x00, 0x28, 0x00, 0x04, 0x00, 0x63, 0x00, 0x05, 0x00, 0xFF}));
    EXPECT_EQ(PcbPages::MapEntries(list, 5, 0, 40), 2u);
    EXPECT_EQ(PcbPages::MapEntries(list, 5, 40, 100), 2u);
}

TEST(PcbPages, MapsKeepTheLow16BitsOfBlocksAndOffsets)
{
    const BB_LIST_ENTRY list[] = {{0x10005, 0x30007}};
    Bytes page(528, 0xFF);
    PcbPages::WriteMap(page.data(), 1, list, 1, 0, 0x20000, 0x20004);
    EXPECT_EQ(Range(page, 4, 4), (Bytes{0x05, 0x00, 0x03, 0x00}));
}

TEST(PcbPages, MapsMarkEverySectorAndWriteNoEntryPastTheLast)
{
    std::vector<BB_LIST_ENTRY> list;
    std::vector<PcbRef::MapEntry> entries;
    for (uint32_t b = 0; b < 260; ++b) {
        list.push_back({b + 1, 2000 - b});
        entries.push_back({b + 1, 2000 - b});
    }
    for (uint32_t sectors : {1u, 2u, 4u}) {
        SCOPED_TRACE(sectors);
        Bytes page(2112, 0xFF);
        PcbPages::WriteMap(page.data(), sectors, list.data(), 260, 0, 1000, 1500);
        PcbRef::Page expected = PcbRef::Blank(2112);
        PcbRef::MapTable(expected, sectors, entries, 1500);
        EXPECT_EQ(page, expected);
    }
    Bytes empty(2112, 0xFF);
    PcbPages::WriteMap(empty.data(), 4, list.data(), 260, 5000, 6000, 1500);
    for (uint32_t s = 0; s < 4; ++s)
        EXPECT_EQ(Range(empty, 512 * s, 5), (Bytes{0xFE, 0xFC, 0x01, 0x00, 0xFF}));
}

// 512-byte pages: RBA start 100, 32 pages per block, 1024 blocks.
TEST(PcbPages, SmallSparesCarryAddressTailAndCodeByKind)
{
    const PcbPages::SmallPageAddresses addresses{100 * 32, 1023 * 32, 100 * 32 + 2};
    const long expectedAddress[] = {3200, -1, 1023 * 32, 3202, -1, -1, -1};
    const Bytes data = Lcg(77);
    for (unsigned kind = 0; kind < PcbPages::kKinds; ++kind) {
        SCOPED_TRACE(kind);
        Bytes page(528, 0xFF);
        std::copy(data.begin(), data.end(), page.begin());
        PcbPages::WriteSmallSpare(page.data(), page.data() + 512, kind, addresses);
        PcbRef::Page expected = PcbRef::Blank(528);
        std::copy(data.begin(), data.end(), expected.begin());
        if (kind != PcbPages::kPartition)
            PcbRef::SmallSpare(expected, 512, expectedAddress[kind]);
        EXPECT_EQ(page, expected);
    }
    // The unlocked header's spare starts with page 3200 = 0x000C80.
    Bytes page(528, 0xFF);
    PcbPages::WriteSmallSpare(page.data(), page.data() + 512, 0, addresses);
    EXPECT_EQ(Range(page, 512, 6), (Bytes{0x80, 0x0C, 0x00, 0xFE, 0xFF, 0xFF}));
    EXPECT_EQ(Range(page, 521, 7), (Bytes{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(PcbPages, WideAndLargeSparesCarryTheirMarkers)
{
    Bytes wide(32, 0xFF);
    PcbPages::WriteWideSmallSpare(wide.data());
    Bytes expected(32, 0xFF);
    expected[5] = expected[21] = 0xFE;
    EXPECT_EQ(wide, expected);
    Bytes large(64, 0xFF);
    PcbPages::WriteLargeSpare(large.data());
    expected.assign(64, 0xFF);
    expected[5] = 0xFE;
    EXPECT_EQ(large, expected);
}

// Codes that tools/ecc_vectors.py computes one parity at a time.
TEST(PcbPages, XsrCodeMatchesTheVectors)
{
    struct Vector {
        Bytes sector;
        Bytes narrow, wide;
    };
    Bytes abc(512, 0);
    std::memcpy(abc.data(), "abc", 3);
    Bytes d300(512, 0);
    d300[300] = 0x07;
    const Vector vectors[] = {
        {abc, {0xFF, 0x3F, 0xCC}, {0xFF, 0x0F, 0xF3}},
        {d300, {0x65, 0x5A, 0xA9}, {0x99, 0x56, 0x6A}},
        {Lcg(4), {0x59, 0xA5, 0x6A}, {0x56, 0xA9, 0x5A}},
        {Lcg(12345), {0xCF, 0xC0, 0xC3}, {0x33, 0xF0, 0xF0}},
        {Bytes(512, 0), {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
        {Bytes(512, 0xFF), {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
    };
    for (const Vector& v : vectors) {
        Bytes narrow(3), wide(3);
        PcbPages::XsrEcc(v.sector.data(), narrow.data(), false);
        PcbPages::XsrEcc(v.sector.data(), wide.data(), true);
        EXPECT_EQ(narrow, v.narrow);
        EXPECT_EQ(wide, v.wide);
    }
}

TEST(PcbPages, CodesMatchTheirBitDefinitionsOnRandomSectors)
{
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        const Bytes d = Lcg(seed * 7919);
        Bytes xsr8(3), xsr16(3), pia(4);
        PcbPages::XsrEcc(d.data(), xsr8.data(), false);
        PcbPages::XsrEcc(d.data(), xsr16.data(), true);
        PcbPages::PiaEcc(d.data(), pia.data());
        const auto r8 = PcbRef::XsrCode(d.data(), false);
        const auto r16 = PcbRef::XsrCode(d.data(), true);
        const auto rp = PcbRef::PiaCode(d.data());
        ASSERT_EQ(xsr8, Bytes(r8.begin(), r8.end())) << seed;
        ASSERT_EQ(xsr16, Bytes(r16.begin(), r16.end())) << seed;
        ASSERT_EQ(pia, Bytes(rp.begin(), rp.end())) << seed;
    }
}

TEST(PcbPages, PiaCodeEndsInF0OrA0ByTheParityOfAllBits)
{
    Bytes code(4);
    PcbPages::PiaEcc(Bytes(512, 0).data(), code.data());
    EXPECT_EQ(code, (Bytes{0xFF, 0xFF, 0xFF, 0xF0}));
    Bytes one(512, 0);
    one[0] = 0x01;
    PcbPages::PiaEcc(one.data(), code.data());
    // Byte 0 alone odd: every P'k is 1 and every Pk 0, CP0, CP2, CP4 are 1.
    EXPECT_EQ(code, (Bytes{0xAA, 0xAA, 0xAA, 0xA0}));
}

// The reference code is the SmartMedia code of the published vectors.
TEST(PcbPages, ReferenceSmartMediaCodeMatchesKnownVectors)
{
    Bytes abc(512, 0);
    std::memcpy(abc.data(), "abc", 3);
    EXPECT_EQ(PcbRef::SmartMediaCode(abc.data()), (std::array<uint8_t, 3>{0x03, 0x00, 0x3C}));
    const Bytes lcg = Lcg(12345);
    EXPECT_EQ(PcbRef::SmartMediaCode(lcg.data()), (std::array<uint8_t, 3>{0x03, 0xF3, 0xC3}));
}

TEST(PcbPages, ComposedPairsRepeatSectorAndGroup)
{
    PcbRef::Page from = PcbRef::Blank(2112);
    const Bytes data = Lcg(3);
    std::copy(data.begin(), data.end(), from.begin() + 512);
    for (uint32_t i = 0; i < 16; ++i)
        from[2048 + i] = static_cast<uint8_t>(i);
    Bytes page(2112, 0x11);
    PcbPages::ComposeCodedPair(page.data(), 1, from.data() + 512, from.data() + 2048);
    PcbPages::ComposePair(page.data(), 0, from.data(), from.data() + 2048);
    PcbRef::Page expected(2112, 0x11);
    PcbRef::PutCodedPair(expected, 1, from, 512);
    PcbRef::PutPair(expected, 0, from, 0);
    EXPECT_EQ(page, expected);
    PcbPages::ComposeBlankPair(page.data(), 0);
    PcbRef::PutBlankPair(expected, 0);
    EXPECT_EQ(page, expected);
}

TEST(PcbPages, DoubledSmallPageRepeatsTheFirst512BytesBeforeTheOwnSpare)
{
    Bytes buffer(1056);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<uint8_t>(i * 13);
    Bytes page(1056, 0);
    PcbPages::DoubleSector(page.data(), buffer.data());
    EXPECT_EQ(Range(page, 0, 512), Range(buffer, 0, 512));
    EXPECT_EQ(Range(page, 512, 512), Range(buffer, 0, 512));
    EXPECT_EQ(Range(page, 1024, 32), Range(buffer, 1024, 32));
}

} // namespace
