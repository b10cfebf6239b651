// Whole jobs of the reserved-area table schemes on the simulated programmer:
// four sockets with different bad blocks, among the image blocks and in the
// reserve, by the register path and by the sequencer path; what each
// socket's part holds afterwards, against placements and tables worked out
// in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "include/ByteOrder.h"
#include "tests/support/OpsJob.h"
#include "tests/support/ReserveTables.h"
#include "tests/support/SchemeHarness.h"
#include "tests/support/TableCodes.h"

namespace {

// The bus of a job: the FPGA path, the part's width and host flag 8.
struct Bus {
    OpsPath path;
    unsigned width;
    int swapped;
};

const Bus kBuses[] = {{OpsPath::Registers, 8, 0}, {OpsPath::Sequencer, 8, 0}, {OpsPath::Registers, 16, 0},
                      {OpsPath::Sequencer, 16, 1}};

std::string BusName(const Bus& bus)
{
    return PathName(bus.path) + std::to_string(bus.width) + (bus.swapped ? "Swapped" : "");
}

// A part of `blocks` blocks of `pages` pages of 2048 + 64 bytes on the bus.
NandRecords Records(const Bus& bus, uint32_t blocks, uint32_t pages)
{
    return bus.width == 8 ? NandRecords::Sized(blocks, pages) : NandRecords::LargePage16(1024, blocks, pages);
}

struct MonahansJobCase {
    uint32_t id;
    const char* name;
};

class MonahansJob : public ::testing::TestWithParam<std::tuple<Bus, MonahansJobCase>> {};

TEST_P(MonahansJob, PlacesEveryImageBlockAndWritesEachSocketsTable)
{
    const auto [bus, scheme] = GetParam();
    // 40 blocks of 32 pages, 6 of them reserved.
    OpsJob job(bus.path, Records(bus, 40, 32));
    job.rig.host.HostFlagSet(8, bus.swapped);
    const std::vector<uint32_t> bad[4] = {{3}, {1, 5, 38}, {}, {2, 7, 36, 39}};
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t b : bad[dut - 1])
            job.rig.FactoryBad(dut, b);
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
        for (uint32_t block = 34; block < 40; ++block) {
            if (Listed(bad[dut - 1], block) || std::find(used.begin(), used.end(), block) != used.end())
                continue;
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block, 0)) << "reserved block " << block;
        }
        for (uint32_t page = 0; page < 8; ++page)
            EXPECT_EQ(job.PartPage(dut, 0, page), job.ImagePage(0, page));
        for (uint32_t page = 8; page < 31; ++page)
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(0, page)) << "page " << page;
        // A 16-bit part carries each little-endian pair in one bus word,
        // whatever the host flag.
        const bool wide = bus.width == 16;
        Bytes table = job.ImagePage(0, 31);
        Bytes head = NrTableBytes(entries, 6);
        if (wide)
            SwapPairs(head.data(), head.size());
        std::copy(head.begin(), head.end(), table.begin());
        for (uint32_t s = 0; s < 4; ++s) {
            const Bytes sector(table.begin() + 512 * s, table.begin() + 512 * (s + 1));
            Code6 code = scheme.id == 108 ? Monahans6Reference(sector, wide ? 2 : 1) : AtmelCodesReference(sector);
            if (wide)
                SwapPairs(code.data(), code.size());
            std::copy(code.begin(), code.end(), table.begin() + 2048 + 40 + 6 * s);
        }
        EXPECT_EQ(job.PartPage(dut, 0, 31), table);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, MonahansJob,
                         ::testing::Combine(::testing::ValuesIn(kBuses),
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
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t b : bad[dut - 1])
            job.rig.FactoryBad(dut, b);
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
        for (uint32_t block = 992; block < 1024; ++block) {
            if (Listed(bad[dut - 1], block) || std::find(used.begin(), used.end(), block) != used.end())
                continue;
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block, 0)) << "pool block " << block;
        }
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
class RqHiffsJob : public ::testing::TestWithParam<Bus> {};

TEST_P(RqHiffsJob, WritesTheMapSectorsAndPlacesEveryImageBlockOutsideThePool)
{
    OpsJob job(GetParam().path, Records(GetParam(), 64, 4));
    job.rig.host.HostFlagSet(8, GetParam().swapped);
    const std::vector<uint32_t> bad[4] = {{3}, {1, 5, 58}, {}, {2, 3, 60, 63}};
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t b : bad[dut - 1])
            job.rig.FactoryBad(dut, b);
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
        for (uint32_t block = 58; block < 64; ++block) {
            if (Listed(b, block) || std::find(used.begin(), used.end(), block) != used.end())
                continue;
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block, 0)) << "pool block " << block;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RqHiffsJob, ::testing::ValuesIn(kBuses),
                         [](const auto& info) { return BusName(info.param); });

// VNT NAND Training on 64 blocks of 8 pages with 4 replacement blocks: the
// RBA is blocks 58 to 63, the table blocks image blocks 62 and 63.
class MtkVntJob : public ::testing::TestWithParam<Bus> {};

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
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t b : bad[dut - 1])
            job.rig.FactoryBad(dut, b);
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
        for (uint32_t block = 58; block < 64; ++block) {
            if (Listed(b, block) || std::find(used.begin(), used.end(), block) != used.end())
                continue;
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block, 0)) << "RBA block " << block;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, MtkVntJob, ::testing::ValuesIn(kBuses),
                         [](const auto& info) { return BusName(info.param); });

// The next power-ups, with "bad block detection" 2 and then 1, take the
// scheme's tables, which give `marked`, with no fallback to the factory marks.
void TablesReadBack(OpsJob& job, const std::vector<uint8_t>& marked)
{
    for (uint32_t detection : {2u, 1u}) {
        SCOPED_TRACE(detection);
        job.rig.host.FeatureSet("bad block detection", detection);
        ASSERT_FALSE(job.rig.Initialize().error);
        ASSERT_FALSE(job.rig.PowerDown().error);
        const sim::OperationOutcome up = job.rig.PowerUp();
        ASSERT_FALSE(up.error) << up.error->text;
        EXPECT_EQ(job.rig.EventLogWith("As error met").size(), 1u) << "no fallback";
        EXPECT_EQ(job.rig.PrimaryTable(), marked);
    }
}

// With "bad block detection" 1 blank parts, which hold no table, fail
// every socket at the power-up.
void BlankPartsFailEverySocket(OpsJob& job, const std::map<std::string, uint32_t>& features)
{
    for (const auto& [name, value] : features)
        job.rig.host.FeatureSet(name, value);
    job.rig.host.FeatureSet("bad block detection", 1);
    job.rig.Create();
    ASSERT_FALSE(job.rig.Initialize().error);
    const sim::OperationOutcome up = job.rig.PowerUp();
    ASSERT_TRUE(up.error);
    EXPECT_EQ(up.error->code, 553u);
    EXPECT_EQ(job.rig.EventLogWith("BB mark style As error met").size(), 1u);
    EXPECT_EQ(job.FailedSockets(), (std::set<uint32_t>{1, 2, 3, 4}));
}

// Straven RBA style: 40 blocks of 32 pages of 512 + 16 bytes on an 8-bit bus,
// or 24 blocks of 64 pages of 2048 + 64 bytes on a 16-bit one; the table
// read back at the next power-up.
class StravenJob : public ::testing::TestWithParam<Bus> {
protected:
    StravenJob()
        : wide(GetParam().width == 16),
          blocks(wide ? 24 : 40),
          job(GetParam().path, wide ? NandRecords::LargePage16(1024, 24, 64) : NandRecords::Sized(40, 32, 512, 16))
    {
        job.rig.host.HostFlagSet(8, GetParam().swapped);
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t b : Bad(dut))
                job.rig.FactoryBad(dut, b);
    }

    std::vector<uint32_t> Bad(unsigned dut) const
    {
        const uint32_t top = blocks - 1;
        const std::vector<uint32_t> bad[4] = {{3}, {1, 5, top - 1}, {}, {2, 7, top - 3, top}};
        return bad[dut - 1];
    }

    // Page 0 or the copy page of block 0 with the fields, the entries of
    // `bad`, a free entry and the sector's protection, over the image page.
    Bytes TablePage(uint32_t page, const std::vector<uint32_t>& bad)
    {
        const uint32_t main = wide ? 2048 : 512;
        const uint32_t words = wide ? 1024 : 512;
        const uint32_t pages = wide ? 64 : 32;
        Bytes p = job.ImagePage(0, page);
        const uint32_t at = page == 0 ? 176 : (wide ? 1024 : 0);
        if (page == 0) {
            ByteOrder::StoreLe32(&p[68], 0x12 | 0x34 << 8);
            ByteOrder::StoreLe32(&p[72], words * pages);
            ByteOrder::StoreLe32(&p[76], blocks * words * pages);
            ByteOrder::StoreLe32(&p[104], 4);
            ByteOrder::StoreLe32(&p[108], wide ? 0x1FC00 : 0x3C00);
            ByteOrder::StoreLe32(&p[132], main);
        }
        const std::vector<Relocation> entries = Relocations(bad, blocks, kReserved);
        for (size_t k = 0; k < entries.size(); ++k)
            ByteOrder::StoreLe32(&p[at + 4 * k], entries[k].replacement | entries[k].bad << 16);
        ByteOrder::StoreLe32(&p[at + 4 * entries.size()], 0xFFFFFFFF);
        const Bytes protection = StravenProtectionReference(&p[512 * (at / 512)]);
        std::copy(protection.begin(), protection.end(), p.begin() + main + 16 * (at / 512));
        return p;
    }

    uint32_t CopyPage() const { return wide ? 63 : 30; }

    // Spare byte 0 of page 0 of block 0 is 00, where these parts keep their
    // factory mark: the job leaves the image's marks unchecked.
    void Start(uint32_t detection)
    {
        job.Start(222, {{"Svk: Manufactory ID", 0x12},
                        {"Svk: Device ID", 0x34},
                        {"Svk: Number of Reserved blocks", kReserved},
                        {"bad block detection", detection},
                        {"Check BB Marker In DataFile", 0}});
    }

    // The primary table that the factory marks give, with `extra` on DUT dut.
    std::vector<uint8_t> Marked(unsigned extraDut = 0, uint32_t extra = 0) const
    {
        std::vector<uint8_t> table(blocks, 0);
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t b : Bad(dut))
                table[b] |= static_cast<uint8_t>(1u << (dut - 1));
        if (extraDut != 0)
            table[extra] |= static_cast<uint8_t>(1u << (extraDut - 1));
        return table;
    }

    static constexpr uint32_t kReserved = 6;
    bool wide;
    uint32_t blocks;
    OpsJob job;
};

TEST_P(StravenJob, WritesEachSocketsTableAndReadsItBackAtTheNextPowerUp)
{
    // Blank parts hold no table: the scan falls back to the factory marks.
    Start(2);
    EXPECT_EQ(job.rig.EventLogWith("Use BBMARK_DEFAULT BB mark style As error met").size(), 1u);
    EXPECT_EQ(job.rig.PrimaryTable(), Marked());
    const uint32_t programmed = blocks - kReserved;
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), programmed);
    EXPECT_EQ(job.Program(0, programmed).result, 0);
    EXPECT_EQ(job.Verify(0, programmed).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<uint32_t> bad = Bad(dut);
        EXPECT_EQ(job.PartPage(dut, 0, 0), TablePage(0, bad));
        EXPECT_EQ(job.PartPage(dut, 0, CopyPage()), TablePage(CopyPage(), bad));
        for (uint32_t page : {1u, CopyPage() - 1, CopyPage() + 1 < job.PagesPerBlock() ? CopyPage() + 1 : 1u})
            EXPECT_EQ(job.PartPage(dut, 0, page), job.ImagePage(0, page)) << "page " << page;
        std::vector<uint32_t> used;
        for (const Relocation& r : Relocations(bad, blocks, kReserved)) {
            if (r.bad >= programmed)
                continue;
            used.push_back(r.replacement);
            EXPECT_EQ(job.PartPage(dut, r.replacement, 1), job.ImagePage(r.bad, 1)) << "block " << r.bad;
        }
        for (uint32_t block = 1; block < programmed; ++block) {
            if (Listed(bad, block))
                continue;
            ASSERT_EQ(job.PartPage(dut, block, 2), job.ImagePage(block, 2)) << "block " << block;
        }
        for (uint32_t block = programmed; block < blocks; ++block) {
            if (Listed(bad, block) || std::find(used.begin(), used.end(), block) != used.end())
                continue;
            EXPECT_TRUE(job.rig.programmer.Part(dut).PageErased(block, 0)) << "reserved block " << block;
        }
    }

    // The next power-ups take the tables, with either detection setting.
    TablesReadBack(job, Marked());

    // A table that the target wrote, naming a block that the part does not mark.
    std::vector<uint32_t> more = Bad(2);
    more.insert(more.begin() + 2, 10);
    ASSERT_FALSE(job.rig.PowerDown().error);
    job.rig.programmer.Part(2).PageLoad(0, 0, TablePage(0, more).data());
    ASSERT_FALSE(job.rig.PowerUp().error);
    EXPECT_EQ(job.rig.PrimaryTable(), Marked(2, 10));
}

TEST_P(StravenJob, BlankPartsWithoutTheFallbackFailEverySocket)
{
    BlankPartsFailEverySocket(job, {{"Bad block handling type", 222},
                                    {"Svk: Manufactory ID", 0x12},
                                    {"Svk: Device ID", 0x34},
                                    {"Svk: Number of Reserved blocks", kReserved}});
}

INSTANTIATE_TEST_SUITE_P(Paths, StravenJob, ::testing::ValuesIn(kBuses),
                         [](const auto& info) { return BusName(info.param); });

// BBM ICERA with its default layout on 64 blocks of 4 pages: header copies
// 0 to 3, boot copies from 4, spare blocks 8 to 15, the file system from 16
// to the 60 blocks to program; the bitmaps read back at the next power-up.
class IceraJob : public ::testing::TestWithParam<Bus> {
protected:
    IceraJob() : wide(GetParam().width == 16), job(GetParam().path, Records(GetParam(), 64, 4))
    {
        job.rig.host.HostFlagSet(8, GetParam().swapped);
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t b : kBad[dut - 1])
                job.rig.FactoryBad(dut, b);
    }

    // A page in its byte view with the fragment codes, in bus order.
    Bytes Coded(Bytes page) const
    {
        for (uint32_t k = 0; k < 4; ++k) {
            page[2048 + 8 + 16 * k] = 0;
            page[2048 + 9 + 16 * k] = 0;
            ByteOrder::StoreLe16(&page[2048 + 8 + 16 * k], IceraCodeReference(&page[528 * k], 528));
        }
        if (wide)
            SwapPairs(page.data(), page.size());
        return page;
    }

    Bytes Bitmap(const std::vector<uint32_t>& bad) const
    {
        Bytes page(2112, 0xFF);
        std::fill(page.begin(), page.begin() + 2048, 0);
        for (uint32_t b : bad)
            page[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
        return Coded(page);
    }

    std::vector<uint8_t> Marked(unsigned extraDut = 0, uint32_t extra = 0) const
    {
        std::vector<uint8_t> table(64, 0);
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t b : kBad[dut - 1])
                table[b] |= static_cast<uint8_t>(1u << (dut - 1));
        if (extraDut != 0)
            table[extra] |= static_cast<uint8_t>(1u << (extraDut - 1));
        return table;
    }

    const std::vector<uint32_t> kBad[4] = {{9}, {5, 20}, {}, {6, 7, 30, 62}};
    bool wide;
    OpsJob job;
};

TEST_P(IceraJob, WritesEveryHeaderCopyAndReadsTheBitmapsBack)
{
    job.Start(152, {{"bad block detection", 2}});
    // Blank parts: the first copy's codes fail, the scan takes the factory marks.
    EXPECT_EQ(job.rig.EventLogWith("BB_TableAnalyzeResult ECC mismatch!").size(), 1u);
    EXPECT_EQ(job.rig.EventLogWith("Use BBMARK_DEFAULT BB mark style As error met").size(), 1u);
    EXPECT_EQ(job.rig.PrimaryTable(), Marked());
    EXPECT_EQ(job.Program(0, 60).result, 0);
    EXPECT_EQ(job.Verify(0, 60).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<uint32_t>& bad = kBad[dut - 1];
        for (uint32_t copy = 0; copy < 4; ++copy) {
            Bytes header = job.ImagePage(copy, 0);
            if (wide)
                SwapPairs(header.data(), header.size());
            ByteOrder::StoreLe32(&header[16], 64);
            ByteOrder::StoreLe32(&header[20], copy);
            for (uint32_t j = 0; j < 4; ++j)
                ByteOrder::StoreLe32(&header[24 + 4 * j], NthGoodBlock(bad, 4 + j, 4));
            ByteOrder::StoreLe32(&header[0], IceraChecksumReference(&header[4], 56));
            EXPECT_EQ(job.PartPage(dut, copy, 0), Coded(header)) << "copy " << copy;
            EXPECT_EQ(job.PartPage(dut, copy, 1), Bitmap(bad)) << "copy " << copy;
            EXPECT_EQ(job.PartPage(dut, copy, 3), job.ImagePage(copy, 3));
        }
        for (uint32_t logical = 4; logical < 60; ++logical) {
            if (logical >= 8 && logical < 16)
                continue;
            const uint32_t block = NthGoodBlock(bad, logical, logical < 16 ? 4 : 16);
            ASSERT_EQ(job.PartPage(dut, block, 2), job.ImagePage(logical, 2)) << "logical " << logical;
        }
    }

    TablesReadBack(job, Marked());

    // A bitmap that the target wrote into one copy while the part was out of
    // its socket, naming a block that the part does not mark.
    std::vector<uint32_t> more = kBad[1];
    more.push_back(33);
    ASSERT_FALSE(job.rig.PowerDown().error);
    job.rig.programmer.Part(2).PageLoad(2, 1, Bitmap(more).data());
    ASSERT_FALSE(job.rig.PowerUp().error);
    EXPECT_EQ(job.rig.PrimaryTable(), Marked(2, 33));
}

TEST_P(IceraJob, BlankPartsWithoutTheFallbackFailEverySocket)
{
    BlankPartsFailEverySocket(job, {{"Bad block handling type", 152}});
}

INSTANTIATE_TEST_SUITE_P(Paths, IceraJob, ::testing::ValuesIn(kBuses),
                         [](const auto& info) { return BusName(info.param); });

// Samsung Windows CE style on 64 blocks of 4 pages with 8 reserve blocks:
// the table block is logical 55 and the image is shifted by one page. The
// parts mark their bad blocks at spare word 2, where the scheme scans.
class SamMsJob : public ::testing::TestWithParam<Bus> {
protected:
    static NandRecords MarkedAtWord2(const Bus& bus)
    {
        NandRecords records = Records(bus, 64, 4);
        records.geometry.markOffset = 2;
        return records;
    }

    SamMsJob() : job(GetParam().path, MarkedAtWord2(GetParam()))
    {
        job.rig.host.HostFlagSet(8, GetParam().swapped);
        // The image's pages carry no mark at spare word 2 either.
        const uint32_t word = GetParam().width / 8;
        for (size_t page = 0; (page + 1) * job.PageBytes() <= job.image.size(); ++page)
            for (uint32_t k = 0; k < word; ++k)
                job.image[page * job.PageBytes() + 2048 + 2 * word + k] = 0xFF;
        job.rig.host.ImageSet(job.image);
        for (unsigned dut = 1; dut <= 4; ++dut)
            for (uint32_t b : kBad[dut - 1])
                job.rig.FactoryBad(dut, b);
    }

    const std::vector<uint32_t> kBad[4] = {{3}, {1, 5, 62}, {}, {2, 63}};
    OpsJob job;
};

TEST_P(SamMsJob, WritesTheFixupTableAndTheShiftedImage)
{
    job.Start(16, {{"BB: max allowed", 8}});
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), 56u);
    EXPECT_EQ(job.rig.PrimaryTable()[62], 0x02) << "marks found at spare word 2";
    EXPECT_EQ(job.Program(0, 56).result, 0);
    EXPECT_EQ(job.Verify(0, 56).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    const Bytes image0 = job.ImagePage(0, 0);
    const Bytes spare(image0.begin() + 2048, image0.end());
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<uint32_t>& bad = kBad[dut - 1];
        const Fixup f = FixupReference(bad, 64, 8);
        EXPECT_EQ(job.PartPage(dut, f.table, 0), image0);
        const Bytes table = FixupPages(f, 1024, 32, 3, spare);
        for (uint32_t page = 1; page < 4; ++page)
            EXPECT_EQ(job.PartPage(dut, f.table, page),
                      Bytes(table.begin() + (page - 1) * 2112, table.begin() + page * 2112))
                << "table page " << page;
        for (uint32_t logical = 0; logical < 55; ++logical) {
            const uint32_t block = Listed(bad, logical) ? f.slots[logical] : logical;
            for (uint32_t page = 0; page < 3; ++page)
                ASSERT_EQ(job.PartPage(dut, block, page), job.ImagePage(logical, page + 1)) << "logical " << logical;
            ASSERT_EQ(job.PartPage(dut, block, 3), job.ImagePage(logical + 1, 0)) << "logical " << logical;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SamMsJob, ::testing::ValuesIn(kBuses),
                         [](const auto& info) { return BusName(info.param); });

// Pentacor NAND on 64 blocks of 4 pages with 4 allowed bad blocks: the pool
// is blocks 55 to 63, the table blocks logical 55 to 59. A 16-bit part
// scans the high byte of spare word 0 only, as its table blocks keep 00 in
// the low byte of page 0.
class PentacorJob : public ::testing::TestWithParam<Bus> {};

TEST_P(PentacorJob, ReplacesFromThePoolAndWritesTheFiveTableBlocks)
{
    const Bus bus = GetParam();
    const bool wide = bus.width == 16;
    OpsJob job(bus.path, Records(bus, 64, 4));
    job.rig.host.HostFlagSet(8, bus.swapped);
    const std::vector<uint32_t> bad[4] = {{3}, {1, 5, 62}, {}, {2, 55, 60, 63}};
    for (unsigned dut = 1; dut <= 4; ++dut)
        for (uint32_t b : bad[dut - 1])
            job.rig.FactoryBad(dut, b);
    std::map<std::string, uint32_t> features;
    if (wide)
        features = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 0}, {"Bad Block Mark Masks", 2}};
    job.Start(174, features);
    ASSERT_EQ(job.rig.nand->m_bb_mgr_p->NumBlocksProgGet(), 60u);
    EXPECT_EQ(job.Program(0, 60).result, 0);
    EXPECT_EQ(job.Verify(0, 60).result, 0);
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
    const char* markers[] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
    for (unsigned dut = 1; dut <= 4; ++dut) {
        SCOPED_TRACE("DUT" + std::to_string(dut));
        const std::vector<uint32_t>& b = bad[dut - 1];
        Bytes bbt(2048, 0xFF), bbm(2048, 0xFF);
        std::map<uint32_t, uint32_t> replaced;
        uint32_t next = 55;
        for (uint32_t block : b) {
            bbt[block / 4] &= static_cast<uint8_t>(~(3u << (2 * (block % 4))));
            if (block >= 55)
                continue;
            while (Listed(b, next))
                ++next;
            bbm[2 * block] = static_cast<uint8_t>(next - 55);
            bbm[2 * block + 1] = 0;
            replaced[block] = next++;
        }
        for (uint32_t logical = 0; logical < 55; ++logical) {
            const uint32_t block = replaced.count(logical) ? replaced[logical] : logical;
            ASSERT_EQ(job.PartPage(dut, block, 1), job.ImagePage(logical, 1)) << "logical " << logical;
        }
        for (uint32_t k = 0; k < 5; ++k) {
            const uint32_t block = GoodFromTop(b, k + 1, 64);
            Bytes page(2112, 0xFF);
            std::copy(k < 3 ? bbt.begin() : bbm.begin(), k < 3 ? bbt.end() : bbm.end(), page.begin());
            if (wide)
                SwapPairs(page.data(), 2048);
            for (uint32_t s = 0; s < 4; ++s) {
                const Code3 code = Hamming3Reference(page.data() + 512 * s, wide ? 2 : 1);
                std::copy(code.begin(), code.end(), page.begin() + 2048 + 40 + 3 * s);
            }
            if (wide)
                SwapPairs(page.data() + 2088, 12);
            page[2049] = 0x00;
            std::copy(markers[k], markers[k] + 4, page.begin() + 2108);
            EXPECT_EQ(job.PartPage(dut, block, 0), page) << markers[k];
            for (uint32_t p = 1; p < 4; ++p)
                EXPECT_TRUE(job.rig.programmer.Part(dut).PageRead(block, p) == Bytes(2112, 0xFF)) << markers[k];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PentacorJob, ::testing::ValuesIn(kBuses),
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
