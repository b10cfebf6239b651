// The Monahans relocation-table schemes: relocations counted down from the
// top of the reserved area, the "NR" table page of each socket in the last
// page of block 0 with its sector codes, the settings and their checks, and
// the sockets that cannot be served.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bbm/table/BBMgr_Monahans.h"
#include "bbm/table/BBMgr_Monahans_AtmelECC.h"
#include "include/ByteOrder.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/SchemeHarness.h"
#include "tests/support/ReserveTables.h"
#include "tests/support/TableCodes.h"

namespace {

using Construct = BadBlockMgr* (*)(BadBlockMgr::BB_SCHEME_PARAMS*);

Geometry Part(uint8_t width = 8)
{
    Geometry g;
    g.devBlocks = 1024;
    g.imageBlocks = 4;
    g.maxBad = 20;
    if (width == 16) {
        g.width = 16;
        g.pageWords = 1024;
        g.spareWords = 32;
    }
    return g;
}

struct TableJob {
    explicit TableJob(Construct construct, Geometry g = Part()) : h(g), construct(construct) {}

    SchemePtr Make(const std::map<std::string, uint32_t>& features)
    {
        h.Features(features);
        return h.Make(construct);
    }

    // The page that a DUT gets for page `page` of block 0.
    Bytes Page(BadBlockMgr& scheme, unsigned dut, uint32_t page, BadBlockMgr::DATA_MODE_E* mode = nullptr)
    {
        ImagePageInfo info = h.Window();
        BadBlockMgr::DATA_MODE_E m = BadBlockMgr::DATA_MODE_GANG;
        unsigned char* data[4] = {};
        scheme.PageDataGet(0, page, m, data, info);
        if (mode != nullptr)
            *mode = m;
        if (data[dut] == nullptr)
            return {};
        return Bytes(data[dut], data[dut] + h.PageBytes());
    }

    // The last page of block 0 as the image has it, with the table bytes
    // and, when `codes`, the sector codes that `code` gives in bus order.
    // No `code`: the image's own spare bytes.
    Bytes Expected(const Bytes& table, const std::function<Code6(const Bytes&)>& code = {})
    {
        h.Window();
        const uint32_t last = h.geometry.pagesPerBlock - 1;
        Bytes page(h.ImagePage(0, last), h.ImagePage(0, last) + h.PageBytes());
        std::copy(table.begin(), table.end(), page.begin());
        const bool wide = h.geometry.width == 16;
        if (wide)
            SwapPairs(page.data(), table.size());
        const uint32_t main = h.geometry.pageWords * h.geometry.width / 8;
        if (code)
            for (uint32_t s = 0; s < main / 512; ++s) {
                const Code6 c = code(Bytes(page.begin() + 512 * s, page.begin() + 512 * (s + 1)));
                std::copy(c.begin(), c.end(), page.begin() + main + 40 + 6 * s);
            }
        return page;
    }

    SchemeHarness h;
    Construct construct;
};

Code6 Monahans6(const Bytes& sector, unsigned type, bool wide)
{
    Code6 c = Monahans6Reference(sector, type);
    if (wide)
        SwapPairs(c.data(), 6);
    return c;
}

TEST(MonahansTable, RelocatesEachBadBlockDownFromTheTopOfTheReservedArea)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> bad;
        uint32_t reserved;
        uint32_t next; // 0: the feature is absent
        std::vector<Relocation> literal;
    };
    const Case cases[] = {
        {"two bad user blocks", {5, 9}, 16, 1024, {{5, 1023}, {9, 1022}}},
        {"the top block bad as well", {5, 9, 1023}, 16, 0, {{5, 1022}, {9, 1021}, {1023, 0xFFFF}}},
        {"bad reserved blocks passed over", {5, 9, 1010, 1020, 1021}, 16, 0, {}},
        {"a reserve below the device end", {2, 7, 200, 230}, 12, 240, {}},
        {"no bad block", {}, 16, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableJob job(&BBMgr_Monahans::Construct);
        std::map<std::string, uint32_t> features{{"MON: Number of Reserved blocks", c.reserved}};
        if (c.next != 0)
            features["MON: Next Block of Reserved Area"] = c.next;
        SchemePtr scheme = job.Make(features);
        BadBlocks bad;
        for (uint32_t b : c.bad)
            bad[b] = 0x2;
        ASSERT_FALSE(job.h.PowerUp(*scheme, bad));
        const uint32_t top = c.next != 0 ? c.next : 1024;
        const std::vector<Relocation> entries = Relocations(c.bad, top, c.reserved);
        if (!c.literal.empty())
            for (size_t j = 0; j < c.literal.size(); ++j) {
                EXPECT_EQ(entries[j].bad, c.literal[j].bad);
                EXPECT_EQ(entries[j].replacement, c.literal[j].replacement);
            }
        EXPECT_EQ(job.Page(*scheme, 1, 63), job.Expected(NrTableBytes(entries, c.reserved)));
        EXPECT_EQ(job.Page(*scheme, 0, 63), job.Expected(NrTableBytes({}, c.reserved)));
        for (const Relocation& e : entries) {
            if (e.bad >= scheme->NumBlocksProgGet())
                continue;
            EXPECT_EQ(SchemeHarness::Translate(*scheme, e.bad), (std::array<uint32_t, 4>{e.bad, e.replacement, e.bad, e.bad}));
        }
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 3), (std::array<uint32_t, 4>{3, 3, 3, 3}));
    }
}

TEST(MonahansTable, ASocketWithMoreBadBlocksThanReservedOnesFailsAndIsPlacedNowhere)
{
    for (bool hostStops : {false, true}) {
        SCOPED_TRACE(hostStops ? "host stops" : "host goes on");
        TableJob job(&BBMgr_Monahans::Construct);
        SchemePtr scheme = job.Make({{"MON: Number of Reserved blocks", 3}});
        if (hostStops)
            job.h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
        // DUT1 has three bad blocks, DUT2 four.
        const bool stop = job.h.PowerUp(*scheme, {{2, 0x3}, {3, 0x3}, {1000, 0x3}, {1001, 0x2}});
        EXPECT_EQ(stop, hostStops);
        EXPECT_EQ(job.h.host.EventLog().back(), "Found too many bad blocks: 4, on DUT3, max allowed is 3 \n");
        EXPECT_EQ(job.h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x2, 0, 1}}));
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 2), (std::array<uint32_t, 4>{1023, 0xFFFFFFFF, 2, 2}));
        EXPECT_EQ(SchemeHarness::Translate(*scheme, 1), (std::array<uint32_t, 4>{1, 0xFFFFFFFF, 1, 1}));
        BadBlockMgr::DATA_MODE_E mode{};
        EXPECT_TRUE(job.Page(*scheme, 1, 63, &mode).empty()) << "no table for the failed socket";
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    }
}

TEST(MonahansTable, WithNoReservedBlocksAnyBadBlockFailsTheSocket)
{
    TableJob job(&BBMgr_Monahans::Construct);
    SchemePtr scheme = job.Make({{"MON: Number of Reserved blocks", 0}});
    EXPECT_EQ(scheme->NumBlocksProgGet(), 4u);
    ASSERT_FALSE(job.h.PowerUp(*scheme, {{600, 0x8}}));
    EXPECT_EQ(job.h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x8, 0, 1}}));
    EXPECT_EQ(job.h.host.EventLog().back(), "Found too many bad blocks: 1, on DUT1, max allowed is 0 \n");
    EXPECT_EQ(job.Page(*scheme, 0, 63), job.Expected(NrTableBytes({}, 0)));
}

TEST(MonahansTable, SettingsThatItCannotServeAreRefused)
{
    struct Case {
        const char* name;
        Geometry g;
        std::map<std::string, uint32_t> features;
        const char* text;
    };
    Geometry small = Part();
    small.pageWords = 512;
    small.spareWords = 16;
    Geometry full = Part();
    full.imageBlocks = 1024;
    const Case cases[] = {
        {"16-byte spare", small, {{"MON: Number of Reserved blocks", 4}},
         "Only Large page devices supportted by this BBM now"},
        {"no reserved blocks feature", Part(), {}, "Missed Special Feature 'MON: Number of Reserved blocks'"},
        {"more reserved blocks than the part", Part(), {{"MON: Number of Reserved blocks", 1025}},
         "the value of 'MON: Number of Reserved blocks' is over range!"},
        {"a table that does not fit", Part(), {{"MON: Number of Reserved blocks", 511}},
         "No Enough space for the BB table\n"},
        {"a reserve top past the device end", Part(),
         {{"MON: Number of Reserved blocks", 16}, {"MON: Next Block of Reserved Area", 1029}},
         "Invalid setting for \"MON: Next Block of Reserved Area\": 1029 (at most 1024)"},
        {"a reserve among the image blocks", full,
         {{"MON: Number of Reserved blocks", 16}, {"MON: Next Block of Reserved Area", 1000}},
         "Invalid setting for \"MON: Next Block of Reserved Area\": 1000 (at least 1024)"},
        {"a reserve top below its size", Part(),
         {{"MON: Number of Reserved blocks", 16}, {"MON: Next Block of Reserved Area", 10}},
         "Invalid setting for \"MON: Next Block of Reserved Area\": 10 (at least 20)"},
    };
    for (Construct construct : {&BBMgr_Monahans::Construct, &BBMgr_Monahans_AtmelECC::Construct})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const sim::ErrorRecord e = InitializeError(c.g, c.features, construct);
            EXPECT_EQ(e.file, construct == &BBMgr_Monahans::Construct ? "BBMgr_Monahans.cpp" : "BBMgr_Monahans_AtmelECC.cpp");
            EXPECT_EQ(e.code, 553u);
            EXPECT_EQ(e.text, c.text);
        }
    // R = 510 fills the main area but for 4 bytes.
    SchemeHarness h(Part());
    h.Features({{"MON: Number of Reserved blocks", 510}});
    EXPECT_NO_THROW(h.Make(&BBMgr_Monahans::Construct));
}

TEST(MonahansTable, AReserveBelowTheDeviceEndServesASmallImage)
{
    TableJob job(&BBMgr_Monahans::Construct);
    SchemePtr scheme = job.Make({{"MON: Number of Reserved blocks", 16}, {"MON: Next Block of Reserved Area", 20}});
    ASSERT_FALSE(job.h.PowerUp(*scheme, {{2, 0x1}, {19, 0x1}}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 2), (std::array<uint32_t, 4>{18, 2, 2, 2}));
}

TEST(MonahansTable, ExcludesTheTopReservedBlocksFromTheHostMask)
{
    TableJob job(&BBMgr_Monahans::Construct);
    SchemePtr scheme = job.Make({{"MON: Number of Reserved blocks", 16}});
    for (uint32_t b : {1007u, 1008u, 1023u})
        EXPECT_EQ(job.h.host.BlockSelectedGet(1, b), b >= 1008 ? 0 : 1) << b;
    EXPECT_EQ(job.h.host.BlockFlagBatches(), 1u);
}

TEST(MonahansTable, WritesTheSectorCodesWhenTheSpareAreaIsSet)
{
    for (uint32_t spare : {0u, 1u, 4u}) {
        SCOPED_TRACE(spare);
        TableJob job(&BBMgr_Monahans::Construct);
        SchemePtr scheme = job.Make({{"MON: Number of Reserved blocks", 16}, {"Spare area", spare}});
        ASSERT_FALSE(job.h.PowerUp(*scheme, {{5, 0x4}, {9, 0x4}}));
        const Bytes table = NrTableBytes(Relocations({5, 9}, 1024, 16), 16);
        EXPECT_EQ(job.Page(*scheme, 2, 63),
                  spare != 0 ? job.Expected(table, [](const Bytes& s) { return Monahans6(s, 1, false); }) : job.Expected(table));
    }
}

TEST(MonahansTable, ForceFillLeavesThePagesBelowTheTableErased)
{
    for (uint32_t force : {1u, 2u}) {
        SCOPED_TRACE(force);
        TableJob job(&BBMgr_Monahans::Construct);
        SchemePtr scheme =
            job.Make({{"MON: Number of Reserved blocks", 16}, {"MON: Force filling FF to reserved bad block tables", force}});
        ASSERT_FALSE(job.h.PowerUp(*scheme, {}));
        for (uint32_t page : {0u, 39u, 40u, 62u}) {
            BadBlockMgr::DATA_MODE_E mode{};
            const Bytes got = job.Page(*scheme, 0, page, &mode);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
            if (force == 1 && page >= 40) {
                EXPECT_TRUE(got.empty()) << "page " << page;
                continue;
            }
            EXPECT_EQ(got, Bytes(job.h.ImagePage(0, page), job.h.ImagePage(0, page) + job.h.PageBytes()))
                    << "page " << page;
        }
    }
}

TEST(MonahansTable, PutsEachLittleEndianPairIntoOneBusWordOfA16BitPartWhateverTheHostFlag)
{
    for (int hostSwaps : {0, 1}) {
        SCOPED_TRACE(hostSwaps);
        TableJob job(&BBMgr_Monahans::Construct, Part(16));
        job.h.host.HostFlagSet(8, hostSwaps);
        SchemePtr scheme = job.Make({{"MON: Number of Reserved blocks", 16}, {"Spare area", 1}});
        ASSERT_FALSE(job.h.PowerUp(*scheme, {{5, 0x1}, {9, 0x1}, {1023, 0x1}}));
        const Bytes got = job.Page(*scheme, 0, 63);
        // 52 4E, count 00 03, then (00 05, 03 FE), (00 09, 03 FD), (03 FF, FF FF).
        const Bytes head = {0x52, 0x4E, 0x00, 0x03, 0x00, 0x05, 0x03, 0xFE, 0x00, 0x09, 0x03, 0xFD, 0x03, 0xFF, 0xFF, 0xFF};
        EXPECT_EQ(Bytes(got.begin(), got.begin() + 16), head);
        const Bytes table = NrTableBytes(Relocations({5, 9, 1023}, 1024, 16), 16);
        EXPECT_EQ(got, job.Expected(table, [](const Bytes& s) { return Monahans6(s, 2, true); }));
    }
}

TEST(MonahansTable, TracesItsSettingsAndGivesBackItsBuffers)
{
    TableJob job(&BBMgr_Monahans::Construct);
    sim::DebugOutput::Clear();
    SchemePtr scheme = job.Make({{"MON: Number of Reserved blocks", 7}, {"Spare area", 1}});
    const std::string trace = sim::DebugOutput::Text();
    EXPECT_EQ(trace.rfind("BBMgr_Monahans::Initialize () m_dev_word_size = #1Byte\n", 0), 0u);
    EXPECT_NE(trace.find("Number of Reserved blocks=#7\nNeed to Update ECC field\n"), std::string::npos);
    EXPECT_EQ(job.h.host.LiveBuffers(), 4u);
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_Monahans: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(job.h.host.LiveBuffers(), 0u);
}

// ---------------------------------------------------------------------------
// Monahans with AtmelECC

TEST(MonahansAtmelEcc, Compute256MatchesItsDefinitionAndTheLinuxVectors)
{
    Code3 code{};
    const Bytes zeros(256, 0), erased(256, 0xFF);
    BBMgr_Monahans_AtmelECC::Compute256(zeros.data(), code.data());
    EXPECT_EQ(code, (Code3{0xFF, 0xFF, 0xFF}));
    BBMgr_Monahans_AtmelECC::Compute256(erased.data(), code.data());
    EXPECT_EQ(code, (Code3{0xFF, 0xFF, 0xFF}));
    // Bit 0 of byte 1: index parities of bit 0 set, column parities of
    // bit position 0 clear, as the Linux 256-byte code in its regular order.
    Bytes one(256, 0);
    one[1] = 0x01;
    BBMgr_Monahans_AtmelECC::Compute256(one.data(), code.data());
    EXPECT_EQ(code, (Code3{0xAA, 0xA9, 0xAB}));
    for (uint32_t seed : {3u, 17u, 4096u}) {
        const Bytes d = Lcg(seed, 256);
        BBMgr_Monahans_AtmelECC::Compute256(d.data(), code.data());
        EXPECT_EQ(code, Compute256Reference(d.data())) << "seed " << seed;
    }
}

TEST(MonahansAtmelEcc, CodesEachHalfWithItsPairsExchanged)
{
    Code6 ecc{};
    BBMgr_Monahans_AtmelECC::ECC_Monahans_2_3BByte(Bytes(512, 0).data(), ecc.data());
    EXPECT_EQ(ecc, (Code6{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    BBMgr_Monahans_AtmelECC::ECC_Monahans_2_3BByte(Bytes(512, 0xFF).data(), ecc.data());
    EXPECT_EQ(ecc, (Code6{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    Bytes one(512, 0);
    one[0] = 0x01;
    BBMgr_Monahans_AtmelECC::ECC_Monahans_2_3BByte(one.data(), ecc.data());
    EXPECT_EQ(ecc, (Code6{0xAA, 0xA9, 0xAB, 0xFF, 0xFF, 0xFF}));
    const Bytes d = Lcg(5, 512);
    BBMgr_Monahans_AtmelECC::ECC_Monahans_2_3BByte(d.data(), ecc.data());
    EXPECT_EQ(ecc, AtmelCodesReference(d));
}

TEST(MonahansAtmelEcc, StoresTheCodesInPlainOrderOnAn8BitPartAndOnA16BitPartWhenAsked)
{
    struct Case {
        uint8_t width;
        int swapFeature; // -1: absent
        bool pairsExchanged;
    };
    for (const Case& c : {Case{8, -1, false}, Case{8, 1, false}, Case{16, -1, true}, Case{16, 0, true},
                          Case{16, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "width " << int{c.width} << " swap " << c.swapFeature);
        TableJob job(&BBMgr_Monahans_AtmelECC::Construct, Part(c.width));
        std::map<std::string, uint32_t> features{{"MON: Number of Reserved blocks", 16}, {"Spare area", 1}};
        if (c.swapFeature >= 0)
            features["ECC Byte Swap Enable"] = static_cast<uint32_t>(c.swapFeature);
        SchemePtr scheme = job.Make(features);
        ASSERT_FALSE(job.h.PowerUp(*scheme, {{5, 0x1}, {1020, 0x1}}));
        const Bytes table = NrTableBytes(Relocations({5, 1020}, 1024, 16), 16);
        EXPECT_EQ(job.Page(*scheme, 0, 63), job.Expected(table, [&](const Bytes& s) {
            Code6 code = AtmelCodesReference(s);
            if (c.pairsExchanged)
                SwapPairs(code.data(), 6);
            return code;
        }));
    }
}

TEST(MonahansAtmelEcc, TracesWithItsOwnName)
{
    TableJob job(&BBMgr_Monahans_AtmelECC::Construct, Part(16));
    sim::DebugOutput::Clear();
    SchemePtr scheme = job.Make({{"MON: Number of Reserved blocks", 7}});
    EXPECT_EQ(sim::DebugOutput::Text().rfind("BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #2Byte\n", 0), 0u);
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgr_Monahans_AtmelECC: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(job.h.host.LiveBuffers(), 0u);
}

} // namespace
