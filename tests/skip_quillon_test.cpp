// Skip Quillon: the bad-block table page in page 15 of image block 0.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bbm/skip/BBMgr_Skip_Quillon.h"
#include "tests/support/SchemeHarness.h"

namespace {

// CRC-32/MPEG-2 (polynomial 0x04C11DB7, initial value all ones, no
// reflection, no final inversion), one bit at a time.
uint32_t Mpeg2Crc(const uint8_t* data, size_t length)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = ((crc >> 31) ^ (data[i] >> bit)) & 1;
            crc = (crc << 1) ^ (top ? 0x04C11DB7u : 0);
        }
    return crc;
}

TEST(QuillonCrc, IsTheRegisterFormStartedWithTheFirstFourBytesInverted)
{
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0, 0};
    EXPECT_EQ(BBMgr_Skip_Quillon::calc_crc(digits, 9), 0x74527081u);
    // Four zero bytes more give the CRC-32/BZIP2 of the digits.
    EXPECT_EQ(BBMgr_Skip_Quillon::calc_crc(digits, 13), 0xFC891918u);
    EXPECT_EQ(BBMgr_Skip_Quillon::calc_crc(digits, 4), 0x31323334u);
}

struct TableCase {
    const char* name;
    uint32_t pageWords, spareWords;
    std::vector<uint32_t> bad;  // DUT3's bad blocks
    uint32_t crc;               // the page's CRC as published, or 0
    uint32_t crcSpareByte;      // first spare byte of the CRC
};

class QuillonTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(QuillonTable, HoldsMarkersCountEntriesAndTheCrcOfTheMainArea)
{
    const TableCase& c = GetParam();
    Geometry g;
    g.devBlocks = 2048;
    g.pageWords = c.pageWords;
    g.spareWords = c.spareWords;
    g.imageBlocks = 4;
    SchemeHarness h(g);
    SchemePtr scheme = h.Make(&BBMgr_Skip_Quillon::Construct);
    BadBlocks table;
    for (uint32_t block : c.bad)
        table[block] = 0x4;
    ASSERT_FALSE(h.PowerUp(*scheme, table));

    std::vector<uint8_t> expected(h.PageBytes(), 0xFF);
    const uint8_t start[] = {0xCE, 0xFA, 0xAD, 0xBA};
    const uint8_t end[] = {0xAF, 0xDE, 0xFE, 0xCA};
    std::memcpy(expected.data(), start, 4);
    expected[4] = static_cast<uint8_t>(c.bad.size());
    expected[5] = expected[6] = expected[7] = 0;
    for (size_t i = 0; i < c.bad.size(); ++i) {
        expected[8 + 4 * i] = static_cast<uint8_t>(c.bad[i]);
        expected[9 + 4 * i] = static_cast<uint8_t>(c.bad[i] >> 8);
        expected[10 + 4 * i] = expected[11 + 4 * i] = 0;
    }
    std::memcpy(expected.data() + 8 + 4 * c.bad.size(), end, 4);
    // The main area ends in four 0xFF bytes, so its CRC is the MPEG-2 CRC of
    // the bytes before them.
    const uint32_t crc = Mpeg2Crc(expected.data(), c.pageWords - 4);
    if (c.crc) {
        ASSERT_EQ(crc, c.crc);
    }
    for (int i = 0; i < 4; ++i)
        expected[c.pageWords + c.crcSpareByte + i] = static_cast<uint8_t>(crc >> (8 * i));

    ImagePageInfo info = h.Window();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    unsigned char* data[4] = {};
    scheme->PageDataGet(0, 15, mode, data, info);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(std::vector<uint8_t>(data[2], data[2] + h.PageBytes()), expected);
    // The other sockets have no bad blocks: their own page, with the empty table.
    EXPECT_NE(data[0], data[2]);
    EXPECT_EQ(data[0][4], 0);
    EXPECT_EQ(std::memcmp(data[0] + 8, end, 4), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuillonTable,
                         ::testing::Values(TableCase{"LargeEmpty", 2048, 64, {}, 0xC56225A0, 1},
                                           TableCase{"LargeTwo", 2048, 64, {7, 300}, 0x1BA9DC15, 1},
                                           TableCase{"SmallEmpty", 512, 16, {}, 0x3EB603B4, 0},
                                           TableCase{"SmallHigh", 512, 16, {2, 0x7FF}, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Quillon, ServesEveryOtherPageFromTheImage)
{
    Geometry g;
    g.imageBlocks = 4;
    SchemeHarness h(g);
    SchemePtr scheme = h.Make(&BBMgr_Skip_Quillon::Construct);
    h.PowerUp(*scheme, {{9, 0x1}});
    ImagePageInfo info = h.Window();
    for (auto [block, page] : {std::pair{0u, 14u}, std::pair{0u, 16u}, std::pair{1u, 15u}}) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
        unsigned char* data[4] = {};
        scheme->PageDataGet(block, page, mode, data, info);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
        EXPECT_EQ(data[0], h.ImagePage(block, page));
    }
}

TEST(Quillon, FailsASocketForEachEarlyBadBlockBeyondTwo)
{
    struct Case {
        std::vector<uint32_t> bad;
        std::vector<std::string> log;
        size_t failures;
    };
    for (const Case& c : {Case{{1, 2, 3}, {"Too many early bad blocks on Skt4"}, 1},
                          Case{{0, 1, 2, 3},
                               {"Block 0 is bad on Skt4", "Too many early bad blocks on Skt4",
                                "Too many early bad blocks on Skt4"},
                               3},
                          Case{{1, 3, 4, 5}, {}, 0}}) {
        SchemeHarness h;
        SchemePtr scheme = h.Make(&BBMgr_Skip_Quillon::Construct);
        BadBlocks table;
        for (uint32_t block : c.bad)
            table[block] = 0x1;
        EXPECT_FALSE(h.PowerUp(*scheme, table));
        EXPECT_EQ(h.host.EventLog(), c.log);
        EXPECT_EQ(h.Miscompares(), std::vector<MiscompareCall>(c.failures, {AlgorithmTypes::READ, 0x1, 0, 1}));
    }
}

// A host that answers a failed socket with "stop" ends the power-up.
TEST(Quillon, TheHostsStopAnswerEndsThePowerUp)
{
    for (const auto policy : {sim::Host::MiscomparePolicy::AlwaysGoOn, sim::Host::MiscomparePolicy::AlwaysStop}) {
        SchemeHarness h;
        h.host.MiscomparePolicySet(policy);
        SchemePtr scheme = h.Make(&BBMgr_Skip_Quillon::Construct);
        EXPECT_EQ(h.PowerUp(*scheme, {{1, 0x2}, {2, 0x2}, {3, 0x2}}), policy == sim::Host::MiscomparePolicy::AlwaysStop);
        EXPECT_EQ(h.Miscompares(), std::vector<MiscompareCall>(1, {AlgorithmTypes::READ, 0x2, 0, 1}));
    }
}

TEST(Quillon, RefusesALimitThatTheTablePageCannotHold)
{
    Geometry g;
    g.devBlocks = 2048;
    g.maxBad = 510;
    SchemeHarness h(g);
    SchemePtr scheme = h.Construct(&BBMgr_Skip_Quillon::Construct);
    const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "\"BB: max allowed\" 510 exceeds the 509 bad blocks that the table page holds");
}

TEST(Quillon, WithoutHostMemoryForTheTablePageIsError553)
{
    SchemeHarness h;
    h.host.BufAllocFailAt(3);
    SchemePtr scheme = h.Construct(&BBMgr_Skip_Quillon::Construct);
    const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Allocation of bad block table page Failed.");
}

} // namespace
