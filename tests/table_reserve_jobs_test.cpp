// Whole jobs of the reserved-area schemes without a table reader on the
// simulated programmer: four sockets with different bad blocks, among the
// image blocks and in the reserve, by the register path and by the
// sequencer path; what each socket's part holds afterwards, against
// placements and tables worked out in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "include/ByteOrder.h"
#include "tests/support/BusJob.h"
#include "tests/support/OpsJob.h"
#include "tests/support/ReserveTables.h"
#include "tests/support/SchemeHarness.h"
#include "tests/support/TableCodes.h"

namespace {

struct MonahansJobCase {
    uint32_t id;
    const char* name;
};

class MonahansJob : public ::testing::TestWithParam<std::tuple<JobBus, MonahansJobCase>> {};

// Marks bad[d] factory-bad on the part of DUT d + 1.
void MarkFactoryBad(OpsJob& job, const std::vector<uint32_t> (&bad)[4])
{
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t b : bad[dut - 1])
            job.rig.FactoryBad(dut, b);
}

// Blocks [first, end) of DUT dut that are neither bad nor used hold nothing.
template <typename Blocks>
void ExpectErasedUnlessUsed(OpsJob& job, unsigned dut, const std::vector<uint32_t>& bad, const Blocks& used,
                            uint32_t first, uint32_t end)
{
    for (uint32_t block = first; block < end; ++block) {
        if (!Listed(bad, block) && std::find(used.begin(), used.end(), block) == used.end()) {
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block, 0)) << "block " << block;
        }
    }
}

// The last page of block 0 as a socket with these relocations gets it: the
// image's page with the "NR" table of R reserved blocks and the sector
// codes of the scheme. A 16-bit part carries each little-endian pair in one
// bus word, whatever the host flag.
Bytes NrTablePage(OpsJob& job, const JobBus& bus, uint32_t id, const std::vector<Relocation>& entries,
                  uint32_t reserved)
{
    const bool wide = bus.width == 16;
    Bytes table = job.ImagePage(0, 31);
    Bytes head = NrTableBytes(entries, reserved);
    if (wide)
        SwapPairs(head.data(), head.size());
    std::copy(head.begin(), head.end(), table.begin());
    for (uint32_t s = 0; s < 4; ++s) {
        const Bytes sector(table.begin() + 512 * s, table.begin() + 512 * (s + 1));
        Code6 code = id == 108 ? Monahans6Reference(sector, wide ? 2 : 1) : AtmelCodesReference(sector);
        if (wide)
            SwapPairs(code.data(), code.size());
        std::copy(code.begin(), code.end(), table.begin() + 2048 + 40 + 6 * s);
    }
    return table;
}

TEST_P(MonahansJob, PlacesEveryImageBlockAndWritesEachSocketsTable)
{
    const auto [bus, scheme] = GetParam();
    // 40 blocks of 32 pages, 6 of them reserved.
    OpsJob job(bus.path, Records(bus, 40, 32));
    job.rig.host.HostFlagSet(8, bus.swapped);
    const std::vector<uint32_t> bad[4] = {{3}, {1, 5, 38}, {}, {2, 7, 36, 39}};
    MarkFactoryBad(job, bad);
    job.Start(scheme.id, {{"BB: max allowed", 8},
                          {"MON: Number of Reserved blocks", 6},
                          {"Spare area", 1},
                          {"MON: Force filling FF to reserved bad block tables", 1}});
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), 34u);
    EXPECT_EQ(job.Program(0, 34).result, 0);
    EXPECT_EQ(job.Verify(0, 34).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    for (const auto& m : job.rig.host.Miscompares())
        ADD_FAILURE() << "miscompare op " << m.op << " mask " << int{m.dutMask} << " address " << m.address;
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<Relocation> entries = Relocations(bad[dut - 1], 40, 6);
        std::vector<uint32_t> used;
        for (uint32_t logical = 1; logical < 34; ++logical) {
            uint32_t block = logical;
            for (const Relocation& e : entries)
                if (e.bad == logical)
                    block = e.replacement;
            used.push_back(block);
            for (uint32_t page : {0u, 17u, 31u})
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page))
                    << "logical " << logical << " page " << page;
        }
        ExpectErasedUnlessUsed(job, dut, bad[dut - 1], used, 34, 40);
        for (uint32_t page = 0; page < 8; ++page)
            EXPECT_EQ(job.PartPage(dut, 0, page), job.ImagePage(0, page));
        for (uint32_t page = 8; page < 31; ++page)
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(0, page)) << "page " << page;
        EXPECT_EQ(job.PartPage(dut, 0, 31), NrTablePage(job, bus, scheme.id, entries, 6));
    }
}

// A reserve that ends below the device end, above an image of 12 blocks:
// relocations go down from its top, bad blocks of the reserve and above it
// get none, and no block outside the image's own and the reserve's
// relocations is programmed, none twice.
TEST_P(MonahansJob, AReserveEndingBelowTheDeviceEndTakesTheRelocations)
{
    const auto [bus, scheme] = GetParam();
    // 40 blocks of 32 pages; reserved blocks 14 to 19.
    NandRecords records = Records(bus, 40, 32);
    records.params.ImageBlocks = 12;
    records.sectors.resize(12);
    OpsJob job(bus.path, records);
    job.rig.host.HostFlagSet(8, bus.swapped);
    const std::vector<uint32_t> bad[4] = {{3, 25}, {1, 5, 19}, {}, {2, 7, 16, 39}};
    MarkFactoryBad(job, bad);
    job.Start(scheme.id, {{"BB: max allowed", 8},
                          {"MON: Number of Reserved blocks", 6},
                          {"MON: Next Block of Reserved Area", 20},
                          {"Spare area", 1}});
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), 12u);
    EXPECT_EQ(job.Program(0, 12).result, 0);
    EXPECT_EQ(job.Verify(0, 12).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<Relocation> entries = Relocations(bad[dut - 1], 20, 6);
        std::set<uint32_t> used;
        for (uint32_t logical = 1; logical < 12; ++logical) {
            uint32_t block = logical;
            for (const Relocation& e : entries)
                if (e.bad == logical)
                    block = e.replacement;
            ASSERT_TRUE((block >= 14 && block < 20) || block == logical) << "logical " << logical << " at " << block;
            used.insert(block);
            for (uint32_t page : {0u, 31u})
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << "logical " << logical;
        }
        ExpectErasedUnlessUsed(job, dut, bad[dut - 1], used, 1, 40);
        EXPECT_EQ(job.PartPage(dut, 0, 31), NrTablePage(job, bus, scheme.id, entries, 6));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, MonahansJob,
                         ::testing::Combine(::testing::ValuesIn(kJobBuses),
                                            ::testing::Values(MonahansJobCase{108, "Monahans"},
                                                              MonahansJobCase{201, "AtmelECC"})),
                         [](const auto& info) {
                             return BusName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

// The ZEM styles on 512-byte pages of 32 pages: a boot storage area of all
// 1024 blocks with the pool at 992 to 1023; the first 8 image blocks.
class ZemJob : public ::testing::TestWithParam<std::tuple<OpsPath, uint32_t>> {};

TEST_P(ZemJob, ReplacesTheBadUserBlocksFromTheTopOfThePool)
{
    const auto [path, id] = GetParam();
    OpsJob job(path, NandRecords::Sized(1024, 32, 512, 16));
    const std::vector<uint32_t> bad[4] = {{2}, {4, 995, 1023}, {}, {1, 6, 1000}};
    MarkFactoryBad(job, bad);
    job.Start(id, {{"BB: max allowed", 8}});
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), 992u);
    EXPECT_EQ(job.Program(0, 8).result, 0);
    EXPECT_EQ(job.Verify(0, 8).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        std::vector<uint32_t> used;
        uint32_t k = 0;
        for (uint32_t logical = 0; logical < 8; ++logical) {
            const uint32_t block = Listed(bad[dut - 1], logical) ? GoodFromTop(bad[dut - 1], ++k, 1024) : logical;
            used.push_back(block);
            for (uint32_t page : {0u, 31u})
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << "logical " << logical;
        }
        ExpectErasedUnlessUsed(job, dut, bad[dut - 1], used, 992, 1024);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ZemJob,
                         ::testing::Combine(::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                                            ::testing::Values(127u, 169u)),
                         [](const auto& info) {
                             return PathName(std::get<0>(info.param)) + "Id" + std::to_string(std::get<1>(info.param));
                         });

// MTK_MTD_MP on 64 blocks with 4 allowed bad blocks: the pool is blocks 58 to
// 63, the map blocks logical 58 (map block 2) and 59 (map block 1).
class RqHiffsJob : public ::testing::TestWithParam<JobBus> {};

TEST_P(RqHiffsJob, WritesTheMapSectorsAndPlacesEveryImageBlockOutsideThePool)
{
    OpsJob job(GetParam().path, Records(GetParam(), 64, 4));
    job.rig.host.HostFlagSet(8, GetParam().swapped);
    const std::vector<uint32_t> bad[4] = {{3}, {1, 5, 58}, {}, {2, 3, 60, 63}};
    MarkFactoryBad(job, bad);
    job.Start(214);
    EXPECT_EQ(job.Program(0, 64).result, 0);
    EXPECT_EQ(job.Verify(0, 64).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<uint32_t>& b = bad[dut - 1];
        std::vector<uint32_t> used;
        uint32_t k = 0;
        for (uint32_t logical = 0; logical < 58; ++logical) {
            const uint32_t block = Listed(b, logical) ? GoodFromTop(b, ++k, 64) : logical;
            used.push_back(block);
            for (uint32_t page = 0; page < 4; ++page)
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << "logical " << logical;
        }
        // Map block 2 on the pool's first good block, map block 1 on the next.
        uint32_t map2 = 58;
        while (Listed(b, map2))
            ++map2;
        uint32_t map1 = map2 + 1;
        while (Listed(b, map1))
            ++map1;
        used.push_back(map1);
        used.push_back(map2);
        Bytes sector(job.PageBytes(), 0xFF);
        const uint8_t head[12] = {0x0E, 0xC7, 0xB3, 0x5D, 0x01};
        std::copy(std::begin(head), std::end(head), sector.begin());
        for (uint32_t u = 0; u < 6; ++u)
            sector[12 + 4 * u + 3] = 0;
        sector[12 + 4 * (map1 - 58)] = 0xFC;
        sector[12 + 4 * (map2 - 58)] = 0xFC;
        k = 0;
        for (uint32_t block : b) {
            if (block >= 58) {
                sector[12 + 4 * (block - 58)] = 0xF9;
                continue;
            }
            const uint32_t r = GoodFromTop(b, ++k, 64);
            sector[12 + 4 * (r - 58)] = static_cast<uint8_t>(block);
            sector[13 + 4 * (r - 58)] = 0;
            sector[14 + 4 * (r - 58)] = 0;
        }
        std::fill(sector.begin() + 492, sector.begin() + 508, 0);
        uint32_t sum = 0;
        for (uint32_t at = 0; at < 508; at += 4)
            sum += sector[at] | sector[at + 1] << 8 | sector[at + 2] << 16 | uint32_t{sector[at + 3]} << 24;
        for (unsigned i = 0; i < 4; ++i)
            sector[508 + i] = static_cast<uint8_t>(sum >> (8 * i));
        Bytes sector1 = sector;
        sector1[4] = 0;
        --sum;
        for (unsigned i = 0; i < 4; ++i)
            sector1[508 + i] = static_cast<uint8_t>(sum >> (8 * i));
        // Into bus order unless the host swapped the image.
        if (GetParam().width == 16 && GetParam().swapped == 0) {
            SwapPairs(sector.data(), 512);
            SwapPairs(sector1.data(), 512);
        }
        EXPECT_EQ(job.PartPage(dut, map2, 0), sector);
        EXPECT_EQ(job.PartPage(dut, map1, 0), sector1);
        for (uint32_t page = 1; page < 4; ++page) {
            EXPECT_EQ(job.PartPage(dut, map2, page), job.ImagePage(58, page));
            EXPECT_EQ(job.PartPage(dut, map1, page), job.ImagePage(59, page));
        }
        ExpectErasedUnlessUsed(job, dut, b, used, 58, 64);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RqHiffsJob, ::testing::ValuesIn(kJobBuses),
                         [](const auto& info) { return BusName(info.param); });

// VNT NAND Training on 64 blocks of 8 pages with 4 replacement blocks: the
// RBA is blocks 58 to 63, the table blocks image blocks 62 and 63.
class MtkVntJob : public ::testing::TestWithParam<JobBus> {};

// The chunk parities of the first 2048 main bytes into the spare area.
void ChunkCodes(Bytes& page)
{
    for (uint32_t c = 0; c < 8; ++c) {
        uint16_t a = 0, b = 0;
        for (uint32_t p = 0; p < 2048; ++p)
            if (page[256 * c + p / 8] >> (p % 8) & 1)
                for (unsigned k = 0; k < 11; ++k)
                    ((p >> k & 1) ? a : b) ^= static_cast<uint16_t>(1u << k);
        const uint32_t at = 2048 + (c - c % 2) * 8 + (c % 2) * 4 + 8;
        page[at] = static_cast<uint8_t>(a);
        page[at + 1] = static_cast<uint8_t>(a >> 8);
        page[at + 2] = static_cast<uint8_t>(b);
        page[at + 3] = static_cast<uint8_t>(b >> 8);
    }
}

TEST_P(MtkVntJob, ReplacesUserBlocksFromTheRbaAndWritesBothTableBlocks)
{
    OpsJob job(GetParam().path, Records(GetParam(), 64, 8));
    job.rig.host.HostFlagSet(8, GetParam().swapped);
    const bool wide = GetParam().width == 16;
    const std::vector<uint32_t> bad[4] = {{3}, {1, 5, 63}, {}, {2, 60, 62}};
    MarkFactoryBad(job, bad);
    job.Start(148, {{"Bad Block Table Size", 4}, {"Bit Mask Table Size", 8}});
    EXPECT_EQ(job.Program(0, 64).result, 0);
    EXPECT_EQ(job.Verify(0, 64).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<uint32_t>& b = bad[dut - 1];
        std::vector<uint32_t> used;
        uint32_t next = 58;
        Bytes mask(8, 0xFF), table(4, 0xFF);
        uint32_t entries = 0;
        for (uint32_t logical = 0; logical < 58; ++logical) {
            uint32_t block = logical;
            if (Listed(b, logical)) {
                while (Listed(b, next))
                    ++next;
                block = next++;
                mask[logical / 8] &= static_cast<uint8_t>(~(1u << (logical % 8)));
                table[2 * entries++] = static_cast<uint8_t>(logical);
                table[2 * entries - 1] = 0;
            }
            used.push_back(block);
            for (uint32_t page : {0u, 7u})
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page)) << "logical " << logical;
        }
        const uint32_t tables[2] = {GoodFromTop(b, 1, 64), GoodFromTop(b, 2, 64)};
        for (uint32_t t = 0; t < 2; ++t) {
            const uint32_t logical = 63 - t;
            used.push_back(tables[t]);
            for (uint32_t page = 0; page < 8; ++page) {
                // Written in memory order, then put into bus order.
                Bytes expected = job.ImagePage(logical, page);
                if (wide)
                    SwapPairs(expected.data(), expected.size());
                if (page == 0) {
                    expected[12] = static_cast<uint8_t>(next);
                    expected[13] = 0;
                } else if (page == 3) {
                    std::copy(mask.begin(), mask.end(), expected.begin());
                } else if (page == 4) {
                    std::copy(table.begin(), table.end(), expected.begin());
                }
                if (page == 0 || page == 3 || page == 4)
                    ChunkCodes(expected);
                if (wide)
                    SwapPairs(expected.data(), expected.size());
                EXPECT_EQ(job.PartPage(dut, tables[t], page), expected) << "table block " << t << " page " << page;
            }
        }
        ExpectErasedUnlessUsed(job, dut, b, used, 58, 64);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, MtkVntJob, ::testing::ValuesIn(kJobBuses),
                         [](const auto& info) { return BusName(info.param); });

// A socket with more bad blocks than its reserve takes is failed at the
// power-up and placed nowhere; the others are programmed in full.
struct OverfullCase {
    const char* name;
    uint32_t id;
    uint32_t blocks, pages, mainBytes;
    std::map<std::string, uint32_t> features;
    uint32_t overfull; // DUT2's bad blocks, from block 1 up
    uint32_t programmed;
};

class OverfullSocketJob : public ::testing::TestWithParam<std::tuple<OpsPath, OverfullCase>> {};

TEST_P(OverfullSocketJob, FailsOnlyThatSocket)
{
    const auto [path, c] = GetParam();
    OpsJob job(path, NandRecords::Sized(c.blocks, c.pages, c.mainBytes, c.mainBytes / 32));
    for (uint32_t b = 1; b <= c.overfull; ++b)
        job.rig.FactoryBad(2, b);
    job.rig.FactoryBad(1, 3);
    job.rig.FactoryBad(4, 2);
    job.Start(c.id, c.features);
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{3}));
    EXPECT_EQ(job.Program(0, c.programmed).result, 0);
    EXPECT_EQ(job.Verify(0, c.programmed).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{3}));
    // Nothing reached the failed socket's part but its factory marks.
    for (uint32_t block = 0; block < c.programmed; ++block) {
        if (block >= 1 && block <= c.overfull)
            continue;
        ASSERT_TRUE(job.rig.programmer.Part(2).PageErased(block, 1)) << "block " << block;
    }
    // Sockets 4 and 1 have their one bad block on the part's last block.
    for (unsigned dut : {1u, 3u, 4u}) {
        const uint32_t bad = dut == 1 ? 3 : dut == 4 ? 2 : c.blocks;
        for (uint32_t logical : {0u, 2u, 3u, 4u}) {
            const uint32_t block = logical == bad ? c.blocks - 1 : logical;
            EXPECT_EQ(job.PartPage(dut, block, 1), job.ImagePage(logical, 1)) << "DUT" << dut << " logical " << logical;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, OverfullSocketJob,
    ::testing::Combine(
        ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
        ::testing::Values(
            OverfullCase{"Monahans", 108, 40, 32, 2048, {{"MON: Number of Reserved blocks", 2}}, 3, 38},
            OverfullCase{"ZemNoMap", 127, 1024, 32, 512, {{"BB: max allowed", 40}}, 33, 8},
            OverfullCase{"Straven",
                         222,
                         40,
                         32,
                         512,
                         {{"Svk: Manufactory ID", 1},
                          {"Svk: Device ID", 2},
                          {"Svk: Number of Reserved blocks", 2},
                          {"Check BB Marker In DataFile", 0}},
                         3,
                         38})),
    [](const auto& info) { return PathName(std::get<0>(info.param)) + std::get<1>(info.param).name; });

} // namespace
