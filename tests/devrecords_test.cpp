/*
 * Pins the byte layout of the device records: big-endian fields written by Make and read back
 * through accessors, and the sizes and offsets of the internal structures. The expected bytes are
 * written out by hand, so a mistake shared by a writer and its accessor still shows. The sector
 * group tests then walk lists of records with Locate, which turns a sector number into a start and
 * a size and gives {0, 0} when the list ends first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/DevRecords.h"

namespace {

// Taking the array by reference keeps its length N, so the whole record is compared and not a
// decayed pointer.
template <size_t N>
std::vector<uint8_t> Bytes(const uint8_t (&b)[N])
{
    return std::vector<uint8_t>(b, b + N);
}

TEST(DevRecords, DevParmsHasTheHostsBigEndianLayout)
{
    // constexpr makes the compiler prove that Make can build the record at compile time. The
    // number in each hostN name is the byte offset at which its value appears below.
    constexpr DEVPARMS parms = DEVPARMS::Make({
        .host0 = 1, .adapterNumber = 0x01020304, .host8 = 100, .host9 = 0x09, .makerId = 0x0020,
        .deviceId = 0x00DA, .dataWidthBits = 8, .host15 = 0x15, .host16 = 0x10, .host17 = 0x80,
        .host18 = 0x1819, .numSectors = 2048, .pinCount = 48, .supply1Level = 330, .supply2Level = 800,
        .supply3Level = 300, .host32 = 0x32333435, .erasePollCount = 3000, .progPollCount = 750,
        .host44 = 3, .bbmarkPosition = 0x8000, .nandFlagsA = 0xA1A2A3A4, .nandFlagsB = 0xB1B2B3B4,
        .nandFlagsC = 0xC1C2C3C4,
    });
    // Sixteen bytes to a row, most significant byte first: 330 is 0x014A, 3000 is 0x0BB8. The last
    // row is the 20 zero bytes that fill the record from 64 to 84.
    const std::vector<uint8_t> expected = {
        0, 0, 0, 1,  1, 2, 3, 4,  100, 0x09, 0x00, 0x20,  0x00, 0xDA, 8, 0x15,
        0x10, 0x80, 0x18, 0x19,  0, 0, 0x08, 0x00,  0, 48, 0x01, 0x4A,  0x03, 0x20, 0x01, 0x2C,
        0x32, 0x33, 0x34, 0x35,  0, 0, 0x0B, 0xB8,  0, 0, 0x02, 0xEE,  0, 0, 0, 3,
        0, 0, 0x80, 0x00,  0xA1, 0xA2, 0xA3, 0xA4,  0xB1, 0xB2, 0xB3, 0xB4,  0xC1, 0xC2, 0xC3, 0xC4,
        0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,
    };
    static_assert(sizeof(DEVPARMS) == 84);
    EXPECT_EQ(Bytes(parms.bytes), expected);

    EXPECT_EQ(parms.AdapterNumber(), 0x01020304u);
    EXPECT_EQ(parms.MakerId(), 0x20);
    EXPECT_EQ(parms.DeviceId(), 0xDA);
    EXPECT_EQ(parms.DataWidthBits(), 8);
    EXPECT_EQ(parms.NumSectors(), 2048u);
    EXPECT_EQ(parms.PinCount(), 48);
    EXPECT_EQ(parms.Supply1Level(), 330);
    EXPECT_EQ(parms.Supply2Level(), 800);
    EXPECT_EQ(parms.Supply3Level(), 300);
    EXPECT_EQ(parms.ErasePollCount(), 3000u);
    EXPECT_EQ(parms.ProgPollCount(), 750u);
    EXPECT_EQ(parms.BbmarkPosition(), 0x8000u);
    EXPECT_EQ(parms.NandFlagsA(), 0xA1A2A3A4u);
    EXPECT_EQ(parms.NandFlagsB(), 0xB1B2B3B4u);
    EXPECT_EQ(parms.NandFlagsC(), 0xC1C2C3C4u);
}

TEST(DevRecords, DeviceIdSetRewritesOnlyItsTwoBytes)
{
    DEVPARMS parms = DEVPARMS::Make({.makerId = 0x2020, .deviceId = 0x00DA, .dataWidthBits = 16});
    parms.DeviceIdSet(0xABCD);
    // Bytes 11 and 14 border the device id and must keep their values.
    EXPECT_EQ(parms.bytes[11], 0x20);
    EXPECT_EQ(parms.bytes[12], 0xAB);
    EXPECT_EQ(parms.bytes[13], 0xCD);
    EXPECT_EQ(parms.bytes[14], 16);
    EXPECT_EQ(parms.DeviceId(), 0xABCD);
}

TEST(DevRecords, PinSectorAndGroupEntriesAreBigEndianWords)
{
    static_assert(sizeof(DEVPINS) == 8 && sizeof(DEVSECTORS) == 8 && sizeof(DEVSECTORGROUPS) == 16);
    const DEVPINS pins[2] = {DEVPINS::Make(0x100A0, 1), DEVPINS::Make(PIN_A7, 4)};
    const uint8_t pinBytes[] = {0, 1, 0, 0xA0, 0, 0, 0, 1, 0, 0, 0, 0xA7, 0, 0, 0, 4};
    // One comparison over both entries also shows that array elements follow each other without
    // padding.
    EXPECT_EQ(std::memcmp(pins, pinBytes, sizeof pinBytes), 0);
    EXPECT_EQ(pins[0].Signal(), 0x100A0u);
    EXPECT_EQ(pins[1].Kind(), 4u);

    // The second argument is the last byte itself, not the one after it, so Size is last - first +
    // 1 = 135168.
    constexpr DEVSECTORS last = DEVSECTORS::Make(2047 * 135168, 2048 * 135168 - 1);
    EXPECT_EQ(Bytes(last.bytes), (std::vector<uint8_t>{0x10, 0x7D, 0xF0, 0x00, 0x10, 0x7F, 0xFF, 0xFF}));
    EXPECT_EQ(last.Last(), 276824063u);
    EXPECT_EQ(last.Size(), 135168u);

    // A start above 32 bits shows that the first eight bytes form one number; size and count take
    // four each.
    constexpr DEVSECTORGROUPS group = DEVSECTORGROUPS::Make(0x0000000123456789ull, 2048, 7);
    EXPECT_EQ(Bytes(group.bytes),
              (std::vector<uint8_t>{0, 0, 0, 1, 0x23, 0x45, 0x67, 0x89, 0, 0, 8, 0, 0, 0, 0, 7}));
    EXPECT_EQ(group.Start(), 0x123456789ull);
}

struct LocateCase {
    uint64_t sector;
    SectorSpan expected;
};

TEST(DevRecords, SectorGroupLookupWalksRunningSums)
{
    // Four sectors of 1024 from 0, two of 2048 from 4096, then the zero entry that ends the list.
    // Sector 5 is index 5 - 4 = 1 of the second group: 4096 + 2048 = 6144. Sector 6 is past the
    // sum.
    const DEVSECTORGROUPS groups[] = {
        DEVSECTORGROUPS::Make(0, 1024, 4),
        DEVSECTORGROUPS::Make(4096, 2048, 2),
        DEVSECTORGROUPS::Make(0, 0, 0),
    };
    const LocateCase cases[] = {
        {0, {0, 1024}}, {3, {3072, 1024}}, {4, {4096, 2048}}, {5, {6144, 2048}}, {6, {0, 0}}, {1000, {0, 0}},
    };
    for (const LocateCase& c : cases)
        EXPECT_EQ(DEVSECTORGROUPS::Locate(groups, c.sector), c.expected) << "sector " << c.sector;
}

TEST(DevRecords, SectorGroupLookupIs64BitAndStopsAtAZeroSize)
{
    const DEVSECTORGROUPS groups[] = {
        DEVSECTORGROUPS::Make(0xFFFFF000ull, 0x80000000u, 0x10),
        DEVSECTORGROUPS::Make(0, 0, 5), // size 0 ends the list even with a count
        DEVSECTORGROUPS::Make(0, 512, 5),
    };
    // The result is 0x27FFFF000, which 32-bit arithmetic would cut to 0x7FFFF000.
    EXPECT_EQ(DEVSECTORGROUPS::Locate(groups, 3), (SectorSpan{0xFFFFF000ull + 3 * 0x80000000ull, 0x80000000u}));
    // 0x10 is the first sector after group one. Were the zero size skipped, the third group would
    // answer.
    EXPECT_EQ(DEVSECTORGROUPS::Locate(groups, 0x10), (SectorSpan{0, 0}));
}

TEST(DevRecords, InternalRecordsHaveTheirFixedSizes)
{
    EXPECT_EQ(sizeof(StdNandParams), 36u);
    EXPECT_EQ(sizeof(NAND_OTP_ENTRY), 16u);
    EXPECT_EQ(sizeof(NandDieInfo), 32u);
    EXPECT_EQ(sizeof(NAND_API_PARMS), 24u);
    EXPECT_EQ(offsetof(NAND_API_PARMS, uSdelayBusyPoll), 20u);
    EXPECT_EQ(offsetof(StdNandParamsPins, PinWE), 36u);
    EXPECT_EQ(offsetof(NAND_OTP_Info, OtpReserved), 22u);
    // These structures depend on the pointer size, so the offsets are checked just where pointers
    // have four bytes.
    if (sizeof(void*) == 4) {
        EXPECT_EQ(offsetof(StdNandParamsPins, BBSchemeFeature), 60u);
        EXPECT_EQ(offsetof(StdNandParamsPins, WaitStates), 69u);
        EXPECT_EQ(sizeof(StdNandParamsPins), 72u);
        EXPECT_EQ(offsetof(NAND_OTP_Info, OtpEntries), 36u);
    }
}

} // namespace
