// The FlashFX Pro 3.0 variants: FlashFX Pro 4.1 (status byte and two copies
// of the SmartMedia code of each sector), 4.1 with OMAP (spare byte 3 and
// the controller's ECC state) and 3.0 with MarvelECC (the top-scan map and
// the Monahans code of each sector), against bytes worked out here.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>
#include <vector>

#include "bbm/format/BBMgr_Datalight_v3.h"
#include "bbm/format/BBMgr_Datalight_v3_MVECC.h"
#include "bbm/format/BBMgr_Datalight_v41.h"
#include "bbm/format/BBMgr_Datalight_v41_OMAP.h"
#include "bbm/format/BBMgr_TI_XL_FFX3.h"
#include "include/ProgAPI.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/FlashFxCodes.h"
#include "tests/support/FormatHarness.h"
#include "tests/support/SchemeHarness.h"

namespace {

// Builds one bad block scheme per test on a simulated part, powers it up with a chosen set of bad
// blocks and compares the served map copies, log lines and block translations with values worked
// out by hand. The harness must construct and initialise the scheme before power-up, and features
// and host flags are set before that because initialisation reads them. Expected pages come from
// BmpPageBytes in natural byte order; the scheme's spare bytes are then added, and for a 16-bit
// part the byte pairs are exchanged last. Bad block masks carry one bit per socket, so 0x2 is
// DUT2, which the page and translation arrays hold at index 1.
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kBad = 0x7FFFFFFE;
constexpr uint32_t kBmp = 0x7FFFFFFF;

Bytes Spare(const Bytes& page, uint32_t mainBytes)
{
    // The page must be at least mainBytes long; what follows is taken whole, so a served page of
    // the wrong length also fails the comparison.
    return Bytes(page.begin() + mainBytes, page.end());
}

// ---------------------------------------------------------------------------
// The SmartMedia code

Code3 Dcl(const Bytes& sector)
{
    // The generator returns 22 code bits in one word, which the next line spreads over three bytes
    // as the reference lays them out.
    const uint32_t v = BBMgrDatalight_v3::DclEccGenerate(sector.data(), static_cast<unsigned>(sector.size()));
    // Bits 14 to 21 make the first byte, 6 to 13 the second, and the low six bits move up by two
    // over a pair of ones. With the low six bits at 101010 the third byte is 10101011, 0xAB.
    return {static_cast<uint8_t>(v >> 14), static_cast<uint8_t>(v >> 6), static_cast<uint8_t>(v << 2 | 3)};
}

Bytes OneBit(size_t at, uint8_t value)
{
    // The zero background adds nothing to any parity, so the code depends on the one byte set
    // afterwards; at must stay below 512.
    Bytes d(512, 0);
    d[at] = value;
    return d;
}

TEST(Dcl, VectorsAndTheReferenceOfTheTargetsTables)
{
    // Each parity covers an even number of bits, so all zeros and all ones both come out as even
    // parity, stored as ones.
    EXPECT_EQ(Dcl(Bytes(512, 0x00)), (Code3{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Dcl(Bytes(512, 0xFF)), (Code3{0xFF, 0xFF, 0xFF}));
    // A single bit at index 0 clears one bit of each parity pair. Byte 256 gives the same code,
    // because the two 256-byte halves are folded together before the parities are taken.
    EXPECT_EQ(Dcl(OneBit(0, 0x01)), (Code3{0xAA, 0xAA, 0xAB}));
    EXPECT_EQ(Dcl(OneBit(256, 0x01)), (Code3{0xAA, 0xAA, 0xAB}));
    // Byte 511 folds to index 255, and with bit 7 all address bits are one, so the other bit of
    // each pair is cleared: the complement of the case above, apart from the two fixed ones at the
    // end.
    EXPECT_EQ(Dcl(OneBit(511, 0x80)), (Code3{0x55, 0x55, 0x57}));
    // A bit in byte 16 sets index bit 4: the line parity bytes are told apart.
    EXPECT_EQ(Dcl(OneBit(16, 0x01)), (Code3{0xA9, 0xAA, 0xAB}));
    for (size_t at : {16u, 100u, 300u, 511u})
        EXPECT_EQ(Dcl(OneBit(at, 0x10)), DclReference(OneBit(at, 0x10).data(), 512)) << at;
    for (uint32_t seed : {1u, 99u, 2024u}) {
        // The seed fixes the data, so a failure can be repeated from the printed seed alone.
        const Bytes d = LcgBytes(seed, 512);
        EXPECT_EQ(Dcl(d), DclReference(d.data(), 512)) << seed;
        // Folding is checked on full data as well: XOR the halves into 256 bytes, and their code
        // must equal that of the 512-byte sector.
        Bytes halves(256);
        for (size_t i = 0; i < 256; ++i)
            halves[i] = d[i] ^ d[i + 256];
        EXPECT_EQ(Dcl(d), DclReference(halves.data(), 256)) << "the code of the halves' XOR";
    }
}

// ---------------------------------------------------------------------------
// FlashFX Pro 4.1

// The spare area of a copy: status byte, then per sector the first and the
// second copy of its code, each where it fits, the later write standing.
Bytes V41Spare(const Bytes& page, uint32_t mainBytes, uint32_t spareBytes, uint32_t ecc1, uint32_t ecc2,
               uint32_t status)
{
    // Bytes that no later step writes stay 0xFF, so a stray write by the scheme shows up as a
    // difference.
    Bytes spare(spareBytes, 0xFF);
    // An offset at or past the end means no status byte. Callers use this on purpose, with 64, 70
    // or 0xFFFF on a 64-byte spare area.
    if (status < spareBytes)
        spare[status] = 0x0F;
    // The status byte is already in place here, so a code that covered its offset would replace
    // it.
    for (uint32_t s = 0; s < mainBytes / 512; ++s) {
        const Code3 code = DclReference(page.data() + 512 * s, 512);
        // The order within a sector and from sector to sector decides who wins where the copies
        // overlap. The fit is tested per sector: from 61 in 64 bytes, sector 0 ends exactly at 64
        // and is written, while sector 1 would end at 67 and is left out.
        for (uint32_t from : {ecc1, ecc2})
            if (from + 3 * s + 3 <= spareBytes)
                std::copy(code.begin(), code.end(), spare.begin() + from + 3 * s);
    }
    return spare;
}

TEST(FlashFx41, TwoCodeCopiesAndTheStatusByteWithTheDefaults)
{
    SchemeHarness h(FormatPart(1024));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v41::Construct);
    // Only the last two lines are compared, in order, so anything logged earlier during
    // construction does not matter.
    EXPECT_EQ(std::vector<std::string>(h.host.EventLog().end() - 2, h.host.EventLog().end()),
              (std::vector<std::string>{"Two copies of ECC result stored from #12 and #8 of spare area, 0 based.\n",
                                        "Block Status is stored at #7th byte of spare area, 0 based. will be updated\n"}));
    // On DUT2 block 1023 is bad, so the copies move down to 1022 and 1021, and main-area block 5
    // goes to 1020, the next free one.
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x2, {5, 1023})));
    for (uint32_t copy = 0; copy < 2; ++copy) {
        // The copies are asked for as logical blocks 1000 and 1001, the first two after the 1000
        // user blocks (1024 less 24 reserved). The last argument is the socket index, here DUT2.
        const Bytes page = ServedPage0(*scheme, h, 1000 + copy, 1);
        // 1000 has six one bits, so bit 31 is set to make the count odd, giving 0x800003E8; 24
        // likewise becomes 0x8018. Map entry k stands for block 1023 - k, which puts block 5's
        // replacement, 1020, at entry 3.
        const BmpPage bmp{0x800003E8, 0x8011, 0x8018, MapEntries({kBad, kBmp, kBmp, 0x80000005}, 504)};
        const Bytes plain = BmpPageBytes(bmp, copy, 2048, 64, false);
        EXPECT_TRUE(std::equal(page.begin(), page.begin() + 2048, plain.begin()));
        EXPECT_EQ(Spare(page, 2048), V41Spare(plain, 2048, 64, 12, 8, 7));
        // The second copy covers bytes 8 to 19; of the first, sector 2's third
        // byte and sector 3 are left.
        const Code3 s2 = DclReference(plain.data() + 1024, 512), s3 = DclReference(plain.data() + 1536, 512);
        EXPECT_EQ(page[2048 + 7], 0x0F);
        EXPECT_EQ(page[2048 + 20], s2[2]);
        EXPECT_EQ(Bytes(page.begin() + 2048 + 21, page.begin() + 2048 + 24), Bytes(s3.begin(), s3.end()));
        EXPECT_EQ(Bytes(page.begin() + 2048 + 17, page.begin() + 2048 + 20), Bytes(s3.begin(), s3.end()));
        // Serving the page a second time must not change it, which would happen if codes or byte
        // exchanges were applied again to a buffer already finished.
        EXPECT_EQ(ServedPage0(*scheme, h, 1000 + copy, 1), page) << "asked for again";
    }
}

TEST(FlashFx41, SmallPagesKeepBothCopiesApart)
{
    // A 512-byte page has one sector, so each copy takes three bytes, 8 to 10 and 12 to 14, and
    // nothing overlaps. Bytes 11 and 15 stay erased.
    SchemeHarness h(FormatPart(1024, 64, 512, 16));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v41::Construct);
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    const Bytes page = ServedPage0(*scheme, h, 1000, 0);
    const Code3 code = DclReference(page.data(), 512);
    EXPECT_EQ(Spare(page, 512), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, code[0], code[1], code[2], 0xFF,
                                       code[0], code[1], code[2], 0xFF}));
}

TEST(FlashFx41, OffsetsThatDoNotFitAreIgnoredAndTheStatusPositionTakesAnyValue)
{
    // The offsets and the status position are what the scheme should end up using, not what was
    // asked for. An empty posted list means the log is not looked at.
    struct Case {
        std::map<std::string, uint32_t> features;
        uint32_t ecc1, ecc2, status;
        std::vector<std::string> posted;
    };
    // Offset 62 would end at 65 in a 64-byte spare area, so the default 12 stays, while 61 ends at
    // 64 and is taken. Unless set, the status position is one below the second copy: 40 gives 39,
    // and 0 wraps to 0xFFFF, where no byte is written. A position set to 70 is kept although it
    // lies outside.
    for (const Case& c :
         {Case{{{"ECC1 store from", 62}}, 12, 8, 7, {}},
          Case{{{"ECC1 store from", 61}, {"ECC2 store from", 40}}, 61, 40, 39, {}},
          Case{{{"ECC2 store from", 0}}, 12, 0, 0xFFFF, {"Two copies of ECC result stored from #12 and #0 of spare area, 0 based.\n"}},
          Case{{{"Block Status Position", 70}}, 12, 8, 70, {"Two copies of ECC result stored from #12 and #8 of spare area, 0 based.\n"}},
          Case{{{"Block Status Position", 3}, {"ECC1 store from", 20}}, 20, 8, 3, {}}}) {
        SchemeHarness h(FormatPart(1024));
        h.Features(c.features);
        SchemePtr scheme = h.Make(&BBMgrDatalight_v41::Construct);
        // In these cases the offsets line must be the last one; with the defaults a line about the
        // status byte follows it.
        if (!c.posted.empty()) {
            EXPECT_EQ(h.host.EventLog().back(), c.posted.back());
        }
        ASSERT_FALSE(h.PowerUp(*scheme, {}));
        const Bytes page = ServedPage0(*scheme, h, 1000, 3);
        // The codes are recomputed from the served page's own main area, so this judges the spare
        // layout alone and not the map.
        EXPECT_EQ(Spare(page, 2048), V41Spare(page, 2048, 64, c.ecc1, c.ecc2, c.status)) << c.ecc1 << " " << c.ecc2;
    }
}

// The status byte goes into the bus-order buffer at its offset (natural
// offset 6 by default), the codes in natural order.
TEST(FlashFx41, SixteenBitPartComputesTheCodesInPlainOrder)
{
    // The expected bytes are the same for both values of host flag 8, so the flag must not affect
    // the copy page.
    for (int flag8 : {0, 1}) {
        SCOPED_TRACE(flag8);
        SchemeHarness h(FormatPart(1024, 64, 2048, 64, 16));
        h.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, flag8);
        SchemePtr scheme = h.Make(&BBMgrDatalight_v41::Construct);
        ASSERT_FALSE(h.PowerUp(*scheme, {}));
        const Bytes page = ServedPage0(*scheme, h, 1000, 0);
        const BmpPage bmp{0x800003E8, 0x8011, 0x8018, MapEntries({kBmp, kBmp}, 504)};
        Bytes plain = BmpPageBytes(bmp, 0, 2048, 64, false);
        // Status offset 64 is past the spare area and keeps the helper from writing the byte at
        // its 8-bit position.
        Bytes spare = V41Spare(plain, 2048, 64, 12, 8, 64);
        // Offset 7 of the bus-order buffer is offset 6 before the pairs are exchanged, so the byte
        // goes here and the exchange below moves it to 7.
        spare[6] = 0x0F;
        std::copy(spare.begin(), spare.end(), plain.begin() + 2048);
        EXPECT_EQ(page, PairsExchanged(plain));
    }
}

TEST(FlashFx41, WritesItsLinesAroundThoseOfItsBase)
{
    SchemeHarness h(FormatPart(1024));
    // Clearing first keeps output from earlier tests out of the searches below.
    sim::DebugOutput::Clear();
    SchemePtr scheme = h.Make(&BBMgrDatalight_v41::Construct);
    EXPECT_NE(sim::DebugOutput::Text().find("BBMgrDatalight_v41 construct\n"), std::string::npos);
    EXPECT_NE(sim::DebugOutput::Text().find("BBMgrDatalight_v41 Initialize()\n"), std::string::npos);
    sim::DebugOutput::Clear();
    scheme.reset();
    // The whole text is compared, which fixes the order too: the derived destructor writes first,
    // then each base in turn.
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgrDatalight_v41 Destruct()\nBBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n");
    // The scheme is gone but the harness still lives, so a buffer counted here was left behind by
    // the scheme.
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

// ---------------------------------------------------------------------------
// FlashFX Pro 4.1 with OMAP

TEST(FlashFxOmap, SpareByte3IsZeroInTheTargetsOrder)
{
    for (uint8_t width : {8, 16}) {
        SchemeHarness h(FormatPart(1024, 64, 2048, 64, width));
        SchemePtr scheme = h.Make(&BBMgrDatalight_v41_OMAP::Construct);
        ASSERT_FALSE(h.PowerUp(*scheme, {}));
        const BmpPage bmp{0x800003E8, 0x8011, 0x8018, MapEntries({kBmp, kBmp}, 504)};
        Bytes plain = BmpPageBytes(bmp, 1, 2048, 64, false);
        // The mark is set at byte 3 in natural order and exchanged with the rest, so on a 16-bit
        // part it lands at buffer offset 2. The 4.1 status byte differs: its offset counts in the
        // exchanged buffer.
        plain[2048 + 3] = 0x00;
        const Bytes page = ServedPage0(*scheme, h, 1001, 2);
        EXPECT_EQ(page, width == 16 ? PairsExchanged(plain) : plain) << int{width};
        EXPECT_EQ(ServedPage0(*scheme, h, 1001, 2), page);
    }
}

TEST(FlashFxOmap, ControllerEccStateFollowsTheBlockCount)
{
    // Each pair is a block and the state expected for it, picked on both sides of the limit where
    // there is one.
    struct Case {
        std::map<std::string, uint32_t> features;
        std::vector<std::pair<int, int>> states;
    };
    // Blocks below the count give 0 and those from it on give 15; the default count is 4. A count
    // of 0x80000000 gives 15 even for block 0, as a negative signed number would, so an unsigned
    // comparison would break the last case.
    for (const Case& c : {Case{{}, {{0, 0}, {3, 0}, {4, 15}, {999, 15}}},
                          Case{{{"OMAP ECC Block Cnt", 10}}, {{9, 0}, {10, 15}}},
                          Case{{{"OMAP ECC Block Cnt", 0}}, {{0, 15}}},
                          Case{{{"OMAP ECC Block Cnt", 0x80000000}}, {{0, 15}, {5, 15}}}}) {
        SchemeHarness h(FormatPart(1024));
        h.Features(c.features);
        SchemePtr scheme = h.Make(&BBMgrDatalight_v41_OMAP::Construct);
        // No power-up is needed: the state depends on the feature read at initialisation and not
        // on the bad blocks.
        for (auto [block, state] : c.states)
            EXPECT_EQ(scheme->QueryExpOnChipECCState(block), state) << "block " << block;
    }
}

TEST(FlashFxOmap, EccStoreFromBeyondTheCodesIsReportedAndIgnored)
{
    // 51 is the highest value accepted and is used without a warning; 60 is refused and the
    // default 2 stays.
    for (auto [from, line] : {std::pair{60u, std::string("WARNNING! The value 60 of [ECC store from] is invalid, max #51 allowed\n")},
                              std::pair{51u, std::string()}}) {
        SchemeHarness h(FormatPart(1024));
        h.host.FeatureSet("ECC store from", from);
        SchemePtr scheme = h.Make(&BBMgrDatalight_v41_OMAP::Construct);
        const auto& log = h.host.EventLog();
        const std::string kept = line.empty() ? "51" : "2";
        EXPECT_EQ(log.back(), "OMAP ECC result store from #" + kept + " byte of spare area, 0 based.\n");
        if (!line.empty()) {
            // The warning comes directly before the line that reports the offset in use, so it is
            // the second from the end.
            EXPECT_EQ(log[log.size() - 2], line);
        }
    }
}

TEST(FlashFxOmap, WritesItsLinesAroundThoseOfItsBase)
{
    // The 16-bit part is chosen so that the scheme also holds the buffer of its mark program when
    // it is destroyed.
    SchemeHarness h(FormatPart(1024, 64, 2048, 64, 16));
    sim::DebugOutput::Clear();
    SchemePtr scheme = h.Make(&BBMgrDatalight_v41_OMAP::Construct);
    EXPECT_NE(sim::DebugOutput::Text().find("BBMgrDatalight_v41_OMAP construct\n"), std::string::npos);
    EXPECT_NE(sim::DebugOutput::Text().find("BBMgrDatalight_v41_OMAP Initialize()\n"), std::string::npos);
    ASSERT_FALSE(h.PowerUp(*scheme, {}));
    // The map and the 16-bit part's mark program are host buffers.
    ASSERT_GT(h.host.LiveBuffers(), 0u);
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(),
              "BBMgrDatalight_v41_OMAP Destruct()\nBBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
    EXPECT_EQ(h.host.BadFrees(), 0u);
}

// ---------------------------------------------------------------------------
// FlashFX Pro 3.0 with MarvelECC

struct TopScanCase {
    // Also becomes the test's name, so it must be unique and use only characters that GoogleTest
    // allows in names.
    const char* name;
    std::vector<uint32_t> bad;
    // Only the leading entries, from the top block down; MapEntries fills up to the 504 that a
    // 2048-byte page holds after its 32-byte header.
    std::vector<uint32_t> entries;
    // The physical block of logical block 4000 on DUT3, the lower one of the two copies.
    uint32_t copy0;
    // Pairs of logical block and the physical block expected on DUT3; a good block maps to itself.
    std::vector<std::pair<uint32_t, uint32_t>> placed;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const TopScanCase& c, std::ostream* os)
{
    *os << c.name;
}

class MarvelEccMap : public ::testing::TestWithParam<TopScanCase> {};

// 4096 blocks (M = 4095, R = 96), the case on DUT3.
TEST_P(MarvelEccMap, TopScanThenReplacementsEntryAfterEntry)
{
    const TopScanCase& c = GetParam();
    SchemeHarness h(FormatPart(4096));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3MVECC::Construct);
    // Mask 0x4 marks the blocks on DUT3 alone, so the other three sockets serve as a check that
    // their maps are unaffected.
    ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x4, c.bad)));
    EXPECT_TRUE(h.Miscompares().empty());
    const BmpPage bmp{0x80000FA0, 0x8011, 0x8060, MapEntries(c.entries, 504)};
    const Bytes page = ServedPage0(*scheme, h, 4000, 2);
    const Bytes plain = BmpPageBytes(bmp, 0, 2048, 64, false);
    // Only the main area is compared, because the spare area carries the sector codes, which have
    // their own test.
    EXPECT_TRUE(std::equal(page.begin(), page.begin() + 2048, plain.begin()));
    // Sockets without bad blocks keep the copies in 4094 and 4095, so logical 4000 gives 4094
    // there whatever DUT3 needs.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 4000), (std::array<uint32_t, 4>{4094, 4094, c.copy0, 4094}));
    for (auto [logical, block] : c.placed)
        EXPECT_EQ(SchemeHarness::Translate(*scheme, logical), (std::array<uint32_t, 4>{logical, logical, block, logical}));
}

// Entry k stands for block 4095 - k. In TwoMainBlocks the copies take entries 0 and 1, so block 7
// gets entry 2, block 4093, and block 300 (0x12C) gets entry 3, block 4092.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarvelEccMap,
    ::testing::Values(
        TopScanCase{"NoBadBlocks", {}, {kBmp, kBmp}, 4094, {{9, 9}}},
        TopScanCase{"TwoMainBlocks", {7, 300}, {kBmp, kBmp, 0x80000007, 0x8000012C}, 4094, {{7, 4093}, {300, 4092}}},
        TopScanCase{"LastBlockBad", {4095}, {kBad, kBmp, kBmp}, 4093, {}},
        // Block 4095 is good but is given up with 4094.
        TopScanCase{"SecondLastBlockBad", {4094, 12}, {kBad, kBad, kBmp, kBmp, 0x8000000C}, 4092, {{12, 4091}}},
        // The candidate 4092 is bad and takes an entry of its own.
        TopScanCase{"CandidatePassesOverABadReservedBlock",
                    {7, 9, 4092},
                    {kBmp, kBmp, 0x80000007, kBad, 0x80000009},
                    4094,
                    {{7, 4093}, {9, 4091}}},
        // A bad reserved block that no candidate meets keeps a free entry.
        TopScanCase{"UnmetReservedBadBlockIsNotRecorded", {4090}, {kBmp, kBmp}, 4094, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Block 4094 bad and 93 main-area blocks: 94 = R - 2 listed, but the top scan
// gives up block 4095, so the last replacement would fall below the reserved
// area onto image block 3999. The socket fails alone instead.
TEST(MarvelEcc, ReplacementsThatWouldLeaveTheReservedAreaFailTheSocket)
{
    SchemeHarness h(FormatPart(4096));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3MVECC::Construct);
    BadBlocks bad = BadOn(0x1, {4094});
    // Blocks 100 to 192. The scan uses entries 0 and 1 for 4095 and 4094 and the copies use 2 and
    // 3, so 92 of the 96 entries are left for 93 blocks.
    for (uint32_t i = 0; i < 93; ++i)
        bad[100 + i] = 0x1;
    // Block 100 is bad on DUT2 as well, to show that a socket sharing a bad block with the failed
    // one still gets its replacement.
    bad[100] = 0x3;
    // Power-up reports no failure of the job as a whole; the lost socket appears only in the
    // miscompare call.
    ASSERT_FALSE(h.PowerUp(*scheme, bad));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1}}));
    EXPECT_EQ(h.host.EventLog().back(), "BlockMapGenerate found too many blocks!\n");
    // Block 100 would have fitted, yet DUT1 has no valid place for it: the failure covers the
    // socket, not just the block that ran out of room. DUT2 uses 4093, the first block below its
    // copies.
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 100), (std::array<uint32_t, 4>{0xFFFFFFFF, 4093, 100, 100}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 192), (std::array<uint32_t, 4>{0xFFFFFFFF, 192, 192, 192}));
}

// Every other block from 4094 down bad: the top scan would run past the
// reserved area and the map page.
TEST(MarvelEcc, TopScanThatWouldLeaveTheReservedAreaFailsTheSocket)
{
    // The pages are small, but the spare area has 64 bytes, since 16 could not hold a code that
    // starts at byte 40.
    SchemeHarness h(FormatPart(4096, 64, 512, 64));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3MVECC::Construct);
    BadBlocks bad;
    // The bad blocks run from 4094 down to 4000 in steps of two. Each costs two entries with the
    // good block above it, so 48 of them use up all 96 and leave no room for the copies.
    for (uint32_t i = 0; i < 48; ++i)
        bad[4094 - 2 * i] = 0x8;
    ASSERT_FALSE(h.PowerUp(*scheme, bad));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x8, 0, 1}}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 4001), (std::array<uint32_t, 4>{4095, 4095, 4095, 0xFFFFFFFF}));
}

TEST(MarvelEcc, EverySectorsCodeAtSpareByte40InBusOrder)
{
    for (uint8_t width : {8, 16})
        for (int flag8 : {0, 1}) {
            SCOPED_TRACE(testing::Message() << int{width} << " bits, flag 8 " << flag8);
            SchemeHarness h(FormatPart(1024, 64, 2048, 64, width));
            h.host.HostFlagSet(FlashProgAPI::kHostFlagSwapped, flag8);
            SchemePtr scheme = h.Make(&BBMgrDatalight_v3MVECC::Construct);
            ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x1, {3, 1022})));
            // 1023 is given up along with bad block 1022, the copies take 1021 and 1020, and block
            // 3 goes to 1019, entry 4.
            const BmpPage bmp{0x800003E8, 0x8011, 0x8018, MapEntries({kBad, kBad, kBmp, kBmp, 0x80000003}, 504)};
            Bytes plain = BmpPageBytes(bmp, 1, 2048, 64, false);
            // Four codes of six bytes from offset 40 end exactly at 64, the end of the spare area.
            // They are computed before the pair exchange, on natural byte order.
            for (uint32_t s = 0; s < 4; ++s) {
                const auto code = Monahans6Ref(plain.data() + 512 * s, 1);
                std::copy(code.begin(), code.end(), plain.begin() + 2048 + 40 + 6 * s);
            }
            const Bytes page = ServedPage0(*scheme, h, 1001, 0);
            EXPECT_EQ(page, width == 16 ? PairsExchanged(plain) : plain);
            if (width == 16) {
                // The bus page read high byte first gives the same code.
                const auto code = Monahans6Ref(page.data(), 2);
                // Sector 0's code starts at 2048 + 40 = 2088, and its bytes lie there in exchanged
                // pairs.
                EXPECT_EQ(Bytes(page.begin() + 2088, page.begin() + 2094),
                          (Bytes{code[1], code[0], code[3], code[2], code[5], code[4]}));
            }
        }
}

TEST(MarvelEcc, RefusesASpareAreaWithoutRoomForTheCodes)
{
    SchemeHarness h(FormatPart(1024, 64, 512, 16));
    // Construct leaves initialisation out, so that it can run inside ReportedBy, which catches the
    // error it raises.
    SchemePtr scheme = h.Construct(&BBMgrDatalight_v3MVECC::Construct);
    const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Spare area of 16 bytes cannot hold the ECC of 1 sectors from byte 40");
    EXPECT_EQ(e.file, "BBMgr_Datalight_v3_MVECC.cpp");
    // Eight sectors need 48 bytes from offset 40, ending at 88, which fits in 128. Large pages are
    // therefore accepted.
    SchemeHarness wide(FormatPart(1024, 64, 4096, 128));
    SchemePtr accepted = wide.Make(&BBMgrDatalight_v3MVECC::Construct);
    EXPECT_FALSE(wide.PowerUp(*accepted, {}));
}

TEST(MarvelEcc, DestructorGivesBackItsBuffers)
{
    SchemeHarness h(FormatPart(1024, 64, 2048, 64, 16));
    SchemePtr scheme = h.Make(&BBMgrDatalight_v3MVECC::Construct);
    EXPECT_TRUE(scheme->HasSpecialBBmark());
    sim::DebugOutput::Clear();
    scheme.reset();
    // No line of BBMgrDatalight_v3 appears between the two, unlike for the 4.1 schemes.
    EXPECT_EQ(sim::DebugOutput::Text(), "BBMgrDatalight_v3MVECC: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

// ---------------------------------------------------------------------------
// The whole family

// On 1024 blocks the reserved area has R = 24 blocks (TI X-Loader with its
// defaults: R = 3 x 859 / 128 = 20) and the copies are logical blocks N and
// N + 1. DUT2 with R - 1 bad blocks fails; the copy pages are served to the
// other sockets only.
TEST(FlashFxFamily, ASocketFailedAtPowerUpIsServedNoCopy)
{
    struct Case {
        const char* name;
        // All schemes share this factory signature, so one loop can run the same checks on each of
        // them.
        BadBlockMgr* (*construct)(BadBlockMgr::BB_SCHEME_PARAMS*);
        uint32_t reserved, copy0;
    };
    const Case cases[] = {{"Fx30", &BBMgrDatalight_v3::Construct, 24, 1000},
                          {"Fx41", &BBMgrDatalight_v41::Construct, 24, 1000},
                          {"Fx41Omap", &BBMgrDatalight_v41_OMAP::Construct, 24, 1000},
                          {"MarvelEcc", &BBMgrDatalight_v3MVECC::Construct, 24, 1000},
                          {"TiXLoader", &BBMgr_TI_XL_FFX3::Construct, 20, 1004}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeHarness h(FormatPart(1024, 4));
        SchemePtr scheme = h.Make(c.construct);
        std::vector<uint32_t> bad;
        // For R = 24 these are 23 blocks, 300 to 322, one more than the 22 left beside the two
        // copies. They all lie below the reserved area, so their number alone makes the socket
        // fail.
        for (uint32_t b = 300; b < 300 + c.reserved - 1; ++b)
            bad.push_back(b);
        ASSERT_FALSE(h.PowerUp(*scheme, BadOn(0x2, bad)));
        // Exactly one call is required before its mask is read, and the mask must name DUT2 alone.
        ASSERT_EQ(h.Miscompares().size(), 1u);
        EXPECT_EQ(h.Miscompares()[0].dutMask, 0x2);
        ImagePageInfo info = h.Window();
        for (uint32_t block : {c.copy0, c.copy0 + 1}) {
            // The mode starts as the other value and the pointers as null, so the per-socket mode
            // and the three pages can only come from the call below.
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
            unsigned char* data[4] = {};
            scheme->PageDataGet(block, 0, mode, data, info);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
            EXPECT_EQ(data[1], nullptr) << block;
            // The three good sockets must still get a page; comparing its first four bytes is
            // enough to tell a map copy from erased data.
            for (unsigned d : {0u, 2u, 3u}) {
                ASSERT_NE(data[d], nullptr) << block;
                EXPECT_EQ(Bytes(data[d], data[d] + 4), (Bytes{0xDB, 0xC0, 0x95, 0x77})) << block;
            }
        }
    }
}

} // namespace
