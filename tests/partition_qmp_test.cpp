// The Qualcomm multiple-partition schemes with the QMP partition list and
// the schemes like them (IDs 26, 217, 190, 153, 219, 136, 105, 116, 114,
// 129, 86) at unit level: the host selection, the placement, socket
// failures, errors, mark programs and the life of their buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/partition/BBMgr_GenericMPF.h"
#include "bbm/partition/BBMgr_InfinionMPF.h"
#include "bbm/partition/BBMgr_KV310_Broadcom.h"
#include "bbm/partition/BBMgr_Marvell.h"
#include "bbm/partition/BBMgr_NFC_ECC_Multiple_Partition.h"
#include "bbm/partition/BBMgr_OlbrechtMPF.h"
#include "bbm/partition/BBMgr_QMPwithSpecialBBM.h"
#include "bbm/partition/BBMgr_QualcommMPF.h"
#include "bbm/partition/BBMgr_SkipMPF_MLC.h"
#include "bbm/partition/BBMgr_Skip_MPF_OMAP.h"
#include "bbm/partition/BBMgr_X-Loader_Skip.h"
#include "sim/ose/DebugOutput.h"
#include "tests/support/PartitionJob.h"
#include "tests/support/SchemeHarness.h"

namespace {

using Construct = BadBlockMgr* (*)(BadBlockMgr::BB_SCHEME_PARAMS*);
// The physical block that Translate reports for a logical block without a place.
constexpr uint32_t kNone = 0xFFFFFFFF;

// Sizes are in bus words, not bytes: 1024 + 32 words at width 16 make the same 2048 + 64 bytes as
// the default 8-bit page. Fields not set here, such as the pages per block, keep the defaults of
// Geometry.
Geometry Blocks(uint32_t devBlocks, uint32_t pageWords = 2048, uint32_t spareWords = 64, uint8_t width = 8)
{
    Geometry g;
    g.devBlocks = devBlocks;
    g.pageWords = pageWords;
    g.spareWords = spareWords;
    g.width = width;
    return g;
}

struct ListScheme {
    const char* name;
    Construct construct;
    const char* names;  // feature prefix
    // 16 equals the length of the partition list, not the number in use: the selection test uses
    // two partitions and still expects 16. With 0 the selection is made without such a call.
    unsigned applies;   // BlockFlagsApply calls of Initialize
    const char* notEnough;
    // Holds the lines down to the last class before BBMgr_Qualcomm; the destructor test adds the
    // shared tail. A class that writes no line does not appear, so XLoader and NfcMpf show only
    // the line of BBMgr_GenericMPF.
    const char* dtor;
    const char* file;  // the scheme's own source file
};

void PrintTo(const ListScheme& s, std::ostream* os) { *os << s.name; }

const char* const kSkt = "Not enough blocks in partition %d on SKT %d \n";
const char* const kDut = "Not enough blocks in partition %d on DUT%d \n";

const ListScheme kListSchemes[] = {
    {"QualcommMPF", &BBMgr_QualcommMPF::Construct, "QMP Partition", 16, kSkt, "BBMgr_QualcommMPF: dtor\n",
     "BBMgr_QualcommMPF.cpp"},
    {"MpfOmap", &BBMgr_Skip_MPF_OMAP::Construct, "QMP Partition", 16, kSkt, "BBMgr_Skip_MPF_OMAP: dtor\n",
     "BBMgr_Skip_MPF_OMAP.cpp"},
    {"Olbrecht", &BBMgr_OlbrechtMPF::Construct, "QMP Partition", 16, kDut, "BBMgr_OlbrechtMPF: dtor\n",
     "BBMgr_OlbrechtMPF.cpp"},
    {"SkipMpfMlc", &BBMgr_SkipMPF_MLC::Construct, "QMP Partition", 16, kDut, "BBMgr_SkipMPF_MLC: dtor\n",
     "BBMgr_SkipMPF_MLC.cpp"},
    {"QmpSpBbm", &BBMgr_QMP_spBBM::Construct, "QMP Partition", 16, kSkt,
     "BBMgr_QMP_spBBM Destruct()\nBBMgr_QualcommMPF: dtor\n", "BBMgr_QMPwithSpecialBBM.cpp"},
    {"Infinion", &BBMgr_InfinionMPF::Construct, "IMP Partition", 16, kDut, "BBMgr_InfinionMPF: dtor\n",
     "BBMgr_InfinionMPF.cpp"},
    {"Broadcom", &BBMgr_KV310_Broadcom::Construct, "QMP Partition", 16, kDut, "BBMgr_KV310_Broadcom: dtor\n",
     "BBMgr_KV310_Broadcom.cpp"},
    {"Marvell", &BBMgr_Marvell::Construct, "QMP Partition", 0, kDut, "BBMgr_Marvell: dtor\n", "BBMgr_Marvell.cpp"},
    {"GenericMPF", &BBMgr_GenericMPF::Construct, "QMP Partition", 0, kDut, "BBMgr_GenericMPF: dtor\n",
     "BBMgr_GenericMPF.cpp"},
    {"XLoader", &BBMgr_XLoader_Skip::Construct, "QMP Partition", 0, kDut, "BBMgr_GenericMPF: dtor\n",
     "BBMgr_X-Loader_Skip.cpp"},
    {"NfcMpf", &BBMgr_NFC_ECC_Multiple_Parition::Construct, "QMP Partition", 0, kDut, "BBMgr_GenericMPF: dtor\n",
     "BBMgr_NFC_ECC_Multiple_Partition.cpp"},
};

// On a 512 MiB part the window is the whole part, so the XOR scheme's maps
// are in device numbering only after its transform; the tests of the
// placement below leave it out and it has tests of its own.
bool Remaps(const ListScheme& s) { return s.construct == &BBMgr_KV310_Broadcom::Construct; }

class ListSchemes : public ::testing::TestWithParam<ListScheme> {
protected:
    ListSchemes() : h(Blocks(2048)) {}

    // Writes the partitions into a list of 16 under the scheme's own prefix. The first three
    // numbers of a partition are its start, its last block and its count of image blocks, so {10,
    // 31, 5, 10} has room for 22 blocks and needs 5.
    SchemePtr Make(const std::vector<JobPartition>& partitions)
    {
        h.Features(PartitionFeatures(GetParam().names, 1, partitions, 16));
        return h.Make(GetParam().construct);
    }
    // socket is the number as printed, which counts down from 4: for a failure with mask 0x1 the
    // caller passes 4.
    std::string Message(uint32_t partition, uint32_t socket) const
    {
        char text[80];
        std::snprintf(text, sizeof text, GetParam().notEnough, static_cast<int>(partition), static_cast<int>(socket));
        return text;
    }

    // The event-log lines of the placement (not those of the mark place).
    std::vector<std::string> Logged() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : h.host.EventLog())
            if (line.rfind("Not enough", 0) == 0 || line.rfind("Partition", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    SchemeHarness h;
};

// The selection follows the image blocks, not the partition: of 10 to 31 only 10 to 14 stay
// selected, and of 32 to 63 only 32 to 34. The block counts still cover the whole device; the
// flags alone narrow the job.
TEST_P(ListSchemes, SelectOnlyThePartitionsImageBlocks)
{
    SchemePtr scheme = Make({{10, 31, 5, 10}, {32, 63, 3, 32}});
    for (uint32_t b = 0; b < 2048; ++b)
        ASSERT_EQ(h.host.BlockSelectedGet(1, b), (b >= 10 && b < 15) || (b >= 32 && b < 35)) << b;
    EXPECT_EQ(h.host.BlockSelectedGet(0, 100), 1) << "the erase selection is left alone";
    EXPECT_EQ(h.host.BlockFlagBatches(), GetParam().applies);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 2048u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 2048u);
}

// Bad blocks push on only the blocks of their own partition and socket. DUT1 has 12 and 13 bad, so
// block 12 goes to 14 and 13 to 15, yet 32 stays at 32 because the second partition starts
// counting anew. Its bad block 33 then sends 33 to 34. DUT3 has 32 bad and moves on by one from
// there.
TEST_P(ListSchemes, PlaceEachPartitionPastItsOwnBadBlocks)
{
    if (Remaps(GetParam()))
        GTEST_SKIP();
    SchemePtr scheme = Make({{10, 31, 5, 10}, {32, 63, 3, 32}});
    EXPECT_FALSE(h.PowerUp(*scheme, {{12, 0x1}, {13, 0x1}, {33, 0x1}, {32, 0x4}}));
    EXPECT_TRUE(h.Miscompares().empty());
    // Block 35 lies past the three image blocks but inside 32 to 63, so it has a place too; 9 and
    // 64 lie outside both partitions and have none.
    const std::vector<std::pair<uint32_t, std::array<uint32_t, 4>>> expected = {
        {10, {10, 10, 10, 10}}, {11, {11, 11, 11, 11}}, {12, {14, 12, 12, 12}}, {13, {15, 13, 13, 13}},
        {32, {32, 32, 33, 32}}, {33, {34, 33, 34, 33}}, {9, {kNone, kNone, kNone, kNone}},
        {35, {36, 35, 36, 35}}, {64, {kNone, kNone, kNone, kNone}}};
    for (const auto& [logical, phys] : expected)
        EXPECT_EQ(SchemeHarness::Translate(*scheme, logical), phys) << logical;
}

// DUT1 keeps seven good blocks out of 0 to 9 (0, 1, 3, 5, 7, 8, 9), one short of the eight it
// needs, so logical block 7 falls on 10, past the partition's end. The second partition has blocks
// bad on all sockets but a length of 0, so it asks for no room and brings no message.
TEST_P(ListSchemes, FailASocketWhosePartitionHasNoRoomAndGoOn)
{
    if (Remaps(GetParam()))
        GTEST_SKIP();
    SchemePtr scheme = Make({{0, 9, 8, 0}, {20, 29, 0, 20}});
    EXPECT_FALSE(h.PowerUp(*scheme, {{2, 0x1}, {4, 0x1}, {6, 0x1}, {21, 0xF}, {22, 0xF}}));
    EXPECT_EQ(Logged(), std::vector<std::string>{Message(0, 4)});
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::READ, 0x1, 0, 1}}));
    EXPECT_EQ(SchemeHarness::Translate(*scheme, 7)[0], 10u) << "mapped all the same";
}

// Two bad blocks on DUT2 leave eight of ten for nine image blocks. The true from PowerUp passes on
// the host's decision to stop; in the test above, where the host goes on, a shortage gives false.
TEST_P(ListSchemes, AnswerNonzeroWhenTheHostSaysStop)
{
    if (Remaps(GetParam()))
        GTEST_SKIP();
    SchemePtr scheme = Make({{0, 9, 9, 0}});
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    EXPECT_TRUE(h.PowerUp(*scheme, {{3, 0x2}, {4, 0x2}}));
}

// Twelve image blocks cannot fit into 0 to 9 even without a bad block, so all four sockets fail.
// The message names the first block without a place, 10, and block 11 gets no line of its own. The
// policy is to go on, so that the run reaches the last socket.
TEST_P(ListSchemes, FailEverySocketForImageBlocksPastTheirPartitionsEnd)
{
    if (Remaps(GetParam()))
        GTEST_SKIP();
    SchemePtr scheme = Make({{0, 9, 12, 0}, {20, 29, 1, 20}});
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
    EXPECT_FALSE(h.PowerUp(*scheme, {}));
    EXPECT_EQ(Logged(), (std::vector<std::string>{
                                     "Partition 0 has no place for image block 10 on Skt4\n",
                                     "Partition 0 has no place for image block 10 on Skt3\n",
                                     "Partition 0 has no place for image block 10 on Skt2\n",
                                     "Partition 0 has no place for image block 10 on Skt1\n"}));
}

// End addresses are inclusive, so 2047 is the last one on this device. An end of 2048 still gets
// through Initialize, which Make has already run, and is caught at power-up by the assertion.
TEST_P(ListSchemes, StopThePowerUpForAPartitionEndingAtTheDeviceEnd)
{
    SchemePtr scheme = Make({{2000, 2048, 10, 2000}});
    const sim::ErrorRecord e = ReportedBy([&] { h.PowerUp(*scheme, {}); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.text, "assert failed: endPart<m_dev_blocks");
}

// With no partition in use the gap selections keep every block and none has
// a place: the first block of the image that holds data fails every
// socket, an erased image none. The other selections keep no block.
TEST_P(ListSchemes, WithNoPartitionUsedSelectAndMapNothing)
{
    // Zero applies marks the schemes that keep only blocks with data, with Marvell as the
    // exception: it selects by gaps but makes no apply call.
    const bool keepsOnlyData = GetParam().applies == 0 && GetParam().construct != &BBMgr_Marvell::Construct;
    for (const std::vector<uint32_t>& data : {std::vector<uint32_t>{}, {5, 9}}) {
        SchemeHarness local(Blocks(2048));
        for (unsigned dut = 1; dut <= 4; ++dut)
            local.programmer.DutEnable(dut, true);
        local.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysGoOn);
        local.ImageRange(data);
        local.Features(PartitionFeatures(GetParam().names, 1, {}, 16));
        SchemePtr scheme = local.Make(GetParam().construct);
        EXPECT_FALSE(local.PowerUp(*scheme, {{7, 0x3}}));
        for (uint32_t logical : {0u, 1000u, 2047u})
            EXPECT_EQ(SchemeHarness::Translate(*scheme, logical), (std::array<uint32_t, 4>{kNone, kNone, kNone, kNone}));
        EXPECT_EQ(local.host.BlockSelectedGet(1, 1000), keepsOnlyData ? 0 : 1);
        std::vector<std::string> lines;
        std::vector<MiscompareCall> failed;
        // Only the first data block is reported, 5 and not 9, once per socket. dut 0 has mask 0x1
        // and is printed as Skt4, and so on down to mask 0x8 as Skt1.
        if (!keepsOnlyData && !data.empty())
            for (uint32_t dut = 0; dut < 4; ++dut) {
                lines.push_back("Image block 5 lies outside every partition on Skt" + std::to_string(4 - dut) + "\n");
                failed.push_back({AlgorithmTypes::READ, static_cast<uint8_t>(1u << dut), 0, 1});
            }
        std::vector<std::string> logged;
        for (const std::string& line : local.host.EventLog())
            if (line.find("partition") != std::string::npos)
                logged.push_back(line);
        EXPECT_EQ(logged, lines) << data.size();
        EXPECT_EQ(local.Miscompares(), failed) << data.size();
    }
}

// An end of 3000 is wrong for 2048 blocks, so the error can only appear if the second Initialize
// reads the features anew. The equal buffer count and the same program address show that the
// buffers of the first call are kept and not taken twice.
TEST_P(ListSchemes, ReadTheFeaturesAgainAtASecondInitializeAndKeepTheirBuffers)
{
    SchemePtr scheme = Make({{10, 31, 5, 10}});
    const size_t buffers = h.host.LiveBuffers();
    const uint16_t* program = scheme->GetSpecialBBmark();
    h.Features(PartitionFeatures(GetParam().names, 1, {{10, 3000, 5, 10}}, 16));
    EXPECT_EQ(ReportedBy([&] { scheme->Initialize(); }).text, "Partition End Address exceeds device size.");
    EXPECT_EQ(h.host.LiveBuffers(), buffers);
    EXPECT_EQ(scheme->GetSpecialBBmark(), program);
}

// The feature is read by code that the schemes share; the error names the
// scheme's own file.
TEST_P(ListSchemes, MissAFeatureOfAnUnusedPartitionToo)
{
    // Removes the last name of the last partition, so the test shows that the reading goes through
    // all 16 places although none is in use.
    std::map<std::string, uint32_t> features = PartitionFeatures(GetParam().names, 1, {}, 16);
    features.erase(std::string(GetParam().names) + " 16 Length");
    h.Features(features);
    const sim::ErrorRecord e = ReportedBy([&] { h.Make(GetParam().construct); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, std::string("Missing parameter: ") + GetParam().names + " 16 Length");
    EXPECT_EQ(e.file, GetParam().file);
}

TEST_P(ListSchemes, DestructorWritesItsLinesAndGivesBackEveryBuffer)
{
    SchemePtr scheme = Make({{10, 31, 5, 10}});
    h.PowerUp(*scheme, {{11, 0x1}});
    // Cleared after the power-up, so what is left is the text of the destructors alone. They run
    // from the derived class to BadBlockMgr, and that fixes the order of the lines.
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(),
              std::string(GetParam().dtor) + "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
    EXPECT_EQ(h.host.BadFrees(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, ListSchemes, ::testing::ValuesIn(kListSchemes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Arrangements that the gap selections cannot serve are refused

struct GapRefusal {
    const char* name;
    Construct construct;
    const char* names;
};

void PrintTo(const GapRefusal& r, std::ostream* os) { *os << r.name; }

class GapSchemes : public ::testing::TestWithParam<GapRefusal> {};

// Partition 1 stays unused while 2 gets blocks 100 to 199. The used partitions have to stand at
// the head of the list, and the error names the first one that comes after an unused place.
TEST_P(GapSchemes, RefuseAPartitionUsedAfterOneNotUsed)
{
    SchemeHarness h(Blocks(2048));
    std::map<std::string, uint32_t> features = PartitionFeatures(GetParam().names, 1, {}, 16);
    const std::string second = std::string(GetParam().names) + " 2";
    features[second + " Start"] = 100;
    features[second + " End"] = 199;
    features[second + " Length"] = 10;
    h.Features(features);
    const sim::ErrorRecord e = ReportedBy([&] { h.Make(GetParam().construct); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Invalid setting for \"" + second + " Start\": 100 (a partition in use after one not used)");
}

// 2000 + 49 = 2049 is one more than the device has; 48 image blocks would end at its last block.
// The partition's own end, 2047, is in order, so the length alone is at fault.
TEST_P(GapSchemes, RefuseImageBlocksPastTheDeviceEnd)
{
    SchemeHarness h(Blocks(2048));
    h.Features(PartitionFeatures(GetParam().names, 1, {{2000, 2047, 49, 2000}}, 16));
    const sim::ErrorRecord e = ReportedBy([&] { h.Make(GetParam().construct); });
    EXPECT_EQ(e.text, std::string("Invalid setting for \"") + GetParam().names +
                          " 1 Length\": 49 (the image blocks would pass the device's 2048 blocks)");
}

INSTANTIATE_TEST_SUITE_P(Schemes, GapSchemes,
                         ::testing::Values(GapRefusal{"QualcommMPF", &BBMgr_QualcommMPF::Construct, "QMP Partition"},
                                           GapRefusal{"Infinion", &BBMgr_InfinionMPF::Construct, "IMP Partition"},
                                           GapRefusal{"SkipMpfMlc", &BBMgr_SkipMPF_MLC::Construct, "QMP Partition"},
                                           GapRefusal{"Marvell", &BBMgr_Marvell::Construct, "QMP Partition"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The generic scheme's own checks

struct GenericCheck {
    const char* name;
    uint32_t start, length;
    const char* text;
};

void PrintTo(const GenericCheck& c, std::ostream* os) { *os << c.name; }

class GenericChecks : public ::testing::TestWithParam<GenericCheck> {};

TEST_P(GenericChecks, RefuseAStartOrImageBlocksOutsideTheDevice)
{
    SchemeHarness h(Blocks(2048));
    h.Features(PartitionFeatures("QMP Partition", 1, {{0, 9, 1, 0}, {GetParam().start, 0, GetParam().length, 0}}, 16));
    // A text that begins with the terminating zero stands for a case without an error, and the
    // test ends there, since there is no error record to look at.
    if (*GetParam().text == '\0') {
        EXPECT_NO_THROW(h.Make(&BBMgr_GenericMPF::Construct));
        return;
    }
    const sim::ErrorRecord e = ReportedBy([&] { h.Make(&BBMgr_GenericMPF::Construct); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, GetParam().text);
    EXPECT_EQ(e.file, "BBMgr_GenericMPF.cpp");
    EXPECT_EQ(h.host.BlockSelectedGet(1, 1000), 1) << "the selection is left as it was";
}

// 2040 + 9 = 2049 runs one block past the device, and 2049 as a start does so by itself.
// 0x80000000 is huge as an unsigned number and negative as a signed one, and the start is refused
// with the same text as 2049.
INSTANTIATE_TEST_SUITE_P(
    Cases, GenericChecks,
    ::testing::Values(GenericCheck{"StartPlusLengthAtTheEnd", 2040, 8, ""},
                      GenericCheck{"StartAtTheEnd", 2048, 0, ""},
                      GenericCheck{"StartPastTheEnd", 2049, 0, "Partition Start Address is invalid value."},
                      GenericCheck{"NegativeStart", 0x80000000, 1, "Partition Start Address is invalid value."},
                      GenericCheck{"LengthPastTheEnd", 2040, 9, "Partition Length is invalid value."},
                      GenericCheck{"LengthWrappingTheSum", 100, 0xFFFFFF00, "Partition Length is invalid value."}),
    [](const auto& info) { return std::string(info.param.name); });

// The first partition selects 20 to 39 and the second 30 to 49. The second must not undo what the
// first has selected, nor may the shared blocks 30 to 39 cause a refusal.
TEST(GenericMPF, OverlappingPartitionsSelectTheUnion)
{
    SchemeHarness h(Blocks(2048));
    h.Features(PartitionFeatures("QMP Partition", 1, {{20, 49, 20, 20}, {30, 59, 20, 30}}, 16));
    SchemePtr scheme = h.Make(&BBMgr_GenericMPF::Construct);
    for (uint32_t b = 0; b < 2048; ++b)
        ASSERT_EQ(h.host.BlockSelectedGet(1, b), b >= 20 && b < 50) << b;
}

// ---- Mark programs

struct ProgramCase {
    const char* name;
    Construct construct;
    Geometry geometry;
    std::map<std::string, uint32_t> features;
    bool offered;
    std::vector<uint16_t> program;  // the whole program when offered
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

// Builds a program of zeros with the given codes put in: 16 codes with {0, 3}, {5, 3} and {15, 15}
// have a 3 at places 0 and 5 and a 15 at the end. A place must be below codes, since the index is
// not checked.
std::vector<uint16_t> Program(size_t codes, std::initializer_list<std::pair<size_t, uint16_t>> set)
{
    std::vector<uint16_t> p(codes, 0);
    for (auto [at, code] : set)
        p[at] = code;
    return p;
}

class MarkPrograms : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(MarkPrograms, AreBuiltFromTheGeometryAndTheMarkSettings)
{
    SchemeHarness h(GetParam().geometry);
    h.Features(PartitionFeatures("QMP Partition", 1, {}, 16));
    h.Features(PartitionFeatures("IMP Partition", 1, {}, 16));
    h.Features(GetParam().features);
    SchemePtr scheme = h.Make(GetParam().construct);
    ASSERT_EQ(scheme->HasSpecialBBmark(), GetParam().offered);
    if (!GetParam().offered)
        return;
    const uint16_t* p = scheme->GetSpecialBBmark();
    ASSERT_NE(p, nullptr);
    // Compares as many codes as the case lists, so the case has to list the program down to its
    // closing 15; what follows in the buffer is not looked at.
    EXPECT_EQ(std::vector<uint16_t>(p, p + GetParam().program.size()), GetParam().program);
}

// The names go by page bytes and bus width: kSmall16 is 256 + 8 words, which is 512 + 16 bytes
// like kSmall8, and kLarge16 is 2048 + 64 bytes like kLarge8.
const Geometry kSmall8 = Blocks(1024, 512, 16);
const Geometry kLarge8 = Blocks(1024, 2048, 64);
const Geometry kSmall16 = Blocks(1024, 256, 8, 16);
const Geometry kLarge16 = Blocks(1024, 1024, 32, 16);
const std::map<std::string, uint32_t> kOffset2Masks2 = {
    {"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 2}};

// A mark offset is the place of its code in the program: offset 7 puts a 3 at place 7 besides the
// one at place 0. With SkipMPF_MLC on a 512-byte page place 5 stays as well, so offset 3 gives
// places 0, 3 and 5. Infinion's second mark starts at place 52 on 8 bits and 26 on 16, as 26 words
// are 52 bytes. The length need not be the spare size: for 16 spare bytes Mpf512 has 16 codes and
// Olbrecht512 has 64.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkPrograms,
    ::testing::Values(
        ProgramCase{"Mpf512", &BBMgr_QualcommMPF::Construct, kSmall8, {}, true,
                    Program(16, {{0, 3}, {5, 3}, {15, 15}})},
        ProgramCase{"MpfOmap512", &BBMgr_Skip_MPF_OMAP::Construct, kSmall8, {}, true,
                    Program(16, {{0, 3}, {5, 3}, {15, 15}})},
        ProgramCase{"Olbrecht512", &BBMgr_OlbrechtMPF::Construct, kSmall8, {}, true,
                    Program(64, {{0, 3}, {5, 3}, {63, 15}})},
        ProgramCase{"Mpf16BitOffset2Masks2", &BBMgr_QualcommMPF::Construct, kLarge16, kOffset2Masks2, true,
                    Program(64, {{0, 5}, {2, 5}, {63, 15}})},
        ProgramCase{"MpfOmap4096", &BBMgr_Skip_MPF_OMAP::Construct, Blocks(1024, 4096, 224), {}, true,
                    Program(224, {{0, 3}, {223, 15}})},
        ProgramCase{"MpfOmapOtherSize", &BBMgr_Skip_MPF_OMAP::Construct, Blocks(1024, 1024, 32), {}, true,
                    Program(32, {{0, 3}, {31, 15}})},
        ProgramCase{"MpfValidOffset7", &BBMgr_QualcommMPF::Construct, kLarge8,
                    {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}}, true,
                    Program(64, {{0, 3}, {7, 3}, {63, 15}})},
        ProgramCase{"Mlc512", &BBMgr_SkipMPF_MLC::Construct, kSmall8, {}, true,
                    Program(64, {{0, 3}, {5, 3}, {63, 15}})},
        ProgramCase{"Mlc2048Offset2", &BBMgr_SkipMPF_MLC::Construct, kLarge8,
                    {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}}, true,
                    Program(64, {{0, 3}, {2, 3}, {63, 15}})},
        ProgramCase{"Mlc16Bit256Offset3Masks2", &BBMgr_SkipMPF_MLC::Construct, kSmall16,
                    {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 2}}, true,
                    Program(64, {{0, 5}, {3, 5}, {5, 5}, {63, 15}})},
        ProgramCase{"Generic512", &BBMgr_GenericMPF::Construct, kSmall8, {}, true, {3, 0, 0, 0, 0, 3, 15}},
        ProgramCase{"Generic16Bit256", &BBMgr_GenericMPF::Construct, kSmall16, {}, true, {1, 0, 0, 0, 0, 1, 15}},
        ProgramCase{"Generic2048", &BBMgr_GenericMPF::Construct, kLarge8, {}, false, {}},
        ProgramCase{"XLoader512", &BBMgr_XLoader_Skip::Construct, kSmall8, {}, true, {3, 0, 0, 0, 0, 3, 15}},
        ProgramCase{"Nfc2048", &BBMgr_NFC_ECC_Multiple_Parition::Construct, kLarge8, {}, true,
                    Program(64, {{0, 3}, {53, 3}, {54, 15}})},
        ProgramCase{"Nfc16Bit", &BBMgr_NFC_ECC_Multiple_Parition::Construct, kLarge16, {}, true,
                    {1, 0, 0, 0, 0, 1, 15}},
        ProgramCase{"Infinion2048", &BBMgr_InfinionMPF::Construct, kLarge8, {}, true,
                    Program(55, {{0, 3}, {52, 3}, {53, 3}, {54, 15}})},
        ProgramCase{"Infinion16Bit", &BBMgr_InfinionMPF::Construct, kLarge16, {}, true,
                    Program(29, {{0, 1}, {26, 1}, {27, 1}, {28, 15}})},
        ProgramCase{"Infinion512", &BBMgr_InfinionMPF::Construct, kSmall8, {}, false, {}},
        ProgramCase{"Marvell2048", &BBMgr_Marvell::Construct, kLarge8, {}, true, {3, 0, 0, 0, 0, 3, 15}},
        ProgramCase{"Broadcom", &BBMgr_KV310_Broadcom::Construct, kLarge8, {}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    Construct construct;
    Geometry geometry;
    std::map<std::string, uint32_t> features;
    std::string text;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class MarkRefusals : public ::testing::TestWithParam<Refusal> {};

// Construct and Initialize are called apart, so the scheme outlives the error and its buffers can
// be counted. A fifth buffer would mean that the one for the program was taken before the settings
// were checked.
TEST_P(MarkRefusals, AreError553BeforeTheProgramIsTaken)
{
    SchemeHarness h(GetParam().geometry);
    h.Features(PartitionFeatures("QMP Partition", 1, {}, 16));
    h.Features(PartitionFeatures("IMP Partition", 1, {}, 16));
    h.Features(GetParam().features);
    SchemePtr scheme = h.Construct(GetParam().construct);
    const sim::ErrorRecord e = ReportedBy([&] { scheme->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, GetParam().text);
    EXPECT_EQ(h.host.LiveBuffers(), 4u) << "the maps only";
}

const char* const kWidth = "device data width specified niether 16 nor 8!?";

// In these cases the offset is held by the smaller of two bounds: the last spare word, and the
// place before the closing code of a 64-code program. With 64 spare bytes the second one counts
// and gives 62; with 16 spare bytes the limit is 15, and with 32 spare words 31. The last five
// cases have a 32-bit bus, which is refused whatever the offset.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkRefusals,
    ::testing::Values(
        Refusal{"MpfOffsetAtTheEndCode", &BBMgr_QualcommMPF::Construct, kLarge8,
                {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
                "Invalid setting for \"Bad Block Marker Offset\": 63 (at most 62)"},
        Refusal{"OlbrechtOffsetPastTheSpareArea", &BBMgr_OlbrechtMPF::Construct, kSmall8,
                {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 16}},
                "Invalid setting for \"Bad Block Marker Offset\": 16 (at most 15)"},
        Refusal{"Mpf16BitOffsetPastTheSpareWords", &BBMgr_QualcommMPF::Construct, kLarge16,
                {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 32}},
                "Invalid setting for \"Bad Block Marker Offset\": 32 (at most 31)"},
        Refusal{"MlcOffset63", &BBMgr_SkipMPF_MLC::Construct, kLarge8,
                {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 200}},
                "Invalid setting for \"Bad Block Marker Offset\": 200 (at most 62)"},
        Refusal{"Mpf32Bit", &BBMgr_QualcommMPF::Construct, Blocks(1024, 1024, 32, 32), {}, kWidth},
        Refusal{"Mlc32Bit", &BBMgr_SkipMPF_MLC::Construct, Blocks(1024, 1024, 32, 32), {}, kWidth},
        Refusal{"Generic32Bit", &BBMgr_GenericMPF::Construct, Blocks(1024, 256, 8, 32), {}, kWidth},
        Refusal{"Infinion32Bit", &BBMgr_InfinionMPF::Construct, Blocks(1024, 1024, 32, 32), {}, kWidth},
        Refusal{"Marvell32Bit", &BBMgr_Marvell::Construct, Blocks(1024, 1024, 32, 32), {}, kWidth}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkPrograms, AnOffsetWithoutValidIsNotChecked)
{
    SchemeHarness h(kLarge8);
    h.Features(PartitionFeatures("QMP Partition", 1, {}, 16));
    // 500 lies far past the limit of 62 for this page, yet it is accepted, because Special BB Mark
    // Valid is not set along with it. The program still begins with the default code 3.
    h.Features({{"Bad Block Marker Offset", 500}});
    SchemePtr scheme = h.Make(&BBMgr_QualcommMPF::Construct);
    EXPECT_EQ(scheme->GetSpecialBBmark()[0], 3);
}

TEST(MarkPrograms, WithoutHostMemoryTheScanKeepsItsOwnMarkTest)
{
    for (Construct construct : {&BBMgr_QualcommMPF::Construct, &BBMgr_SkipMPF_MLC::Construct, &BBMgr_Marvell::Construct,
                                &BBMgr_GenericMPF::Construct}) {
        SchemeHarness h(kSmall8);
        h.Features(PartitionFeatures("QMP Partition", 1, {}, 16));
        // The first four allocations are the maps, so the fifth is the program buffer. Its failure
        // is no error: Make goes through and the scheme just offers no program. QualcommMPF,
        // SkipMPF_MLC and GenericMPF do offer one for kSmall8 in the cases above, so the missing
        // buffer is what turns it off.
        h.host.BufAllocFailAt(5);
        SchemePtr scheme = h.Make(construct);
        EXPECT_FALSE(scheme->HasSpecialBBmark());
        EXPECT_EQ(scheme->GetSpecialBBmark(), nullptr);
    }
}

// The refusal comes out of Construct, before Initialize, so no map has been taken yet and the
// count is 0, against the 4 of the other schemes in MarkRefusals.
TEST(NfcMpf, RefusesAWidthOfNeither8Nor16InItsConstructor)
{
    SchemeHarness h(Blocks(1024, 1024, 32, 32));
    const sim::ErrorRecord e = ReportedBy([&] { h.Construct(&BBMgr_NFC_ECC_Multiple_Parition::Construct); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, kWidth);
    EXPECT_EQ(e.file, "BBMgr_NFC_ECC_Multiple_Partition.cpp");
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
}

TEST(NfcMpf, FillsInitialBadBlocksWithZerosAndItsDestructorWritesNoLineOfItsOwn)
{
    SchemeHarness h(kLarge8);
    h.Features(PartitionFeatures("QMP Partition", 1, {}, 16));
    SchemePtr scheme = h.Make(&BBMgr_NFC_ECC_Multiple_Parition::Construct);
    EXPECT_EQ(scheme->FillBadBlocksWithZeros(), 1);
    sim::DebugOutput::Clear();
    scheme.reset();
    EXPECT_EQ(sim::DebugOutput::Text(),
              "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

} // namespace

namespace {

// ---- QMP with Special BB Mark: the page-check hooks

class QmpSpBbm : public ::testing::Test {
protected:
    explicit QmpSpBbm(Geometry g = Blocks(1024)) : h(g) {}
    SchemePtr Make(const std::map<std::string, uint32_t>& features = {})
    {
        h.Features(PartitionFeatures("QMP Partition", 1, {}, 16));
        h.Features(features);
        return h.Make(&BBMgr_QMP_spBBM::Construct);
    }
    // The mask that the scheme gives for every word of a page.
    std::vector<uint16_t> Mask(BadBlockMgr& scheme, int index = 0)
    {
        const uint32_t words = h.geometry.pageWords + h.geometry.spareWords;
        // Fills both arrays with 0x1234, which no check expects, so a word that the scheme leaves
        // alone shows up. They cover main and spare area, but only the main area is checked: the
        // resize below cuts the spare words off the mask.
        std::vector<uint16_t> expected(words, 0x1234);
        std::vector<uint16_t> mask(words, 0x1234);
        int page = -1;
        EXPECT_EQ(scheme.BB_MarkQueryPage(index, 7, page, expected.data(), mask.data()), 1);
        m_page = page;
        for (uint32_t w = 0; w < h.geometry.pageWords; ++w)
            EXPECT_EQ(expected[w], 0xFFFF) << w;
        mask.resize(h.geometry.pageWords);
        return mask;
    }
    int m_page = -1;
    SchemeHarness h;
};

TEST_F(QmpSpBbm, DefaultsCheckByte0OfPages0And1AndSayWhereTheMarkIs)
{
    sim::DebugOutput::Clear();
    SchemePtr scheme = Make();
    EXPECT_EQ(sim::DebugOutput::Text().rfind("BBMgr_QMP_spBBM construct\n", 0), 0u);
    EXPECT_NE(sim::DebugOutput::Text().find("BBMgr_QMP_spBBM Initialize()\n"), std::string::npos);
    EXPECT_EQ(h.host.EventLog(),
              (std::vector<std::string>{"If use the BBM specified BBM detection, then:\n",
                                        "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes "
                                        "#1 bytes\n",
                                        "In page #0 to #1, (0 based) of each block\n",
                                        "----------------------------------------------\n"}));
    EXPECT_EQ(scheme->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
    EXPECT_EQ(scheme->BB_MarkGetNumPages(3), 2);
    std::vector<uint16_t> expected(2048, 0xFFFF);
    // A set bit in the mask leaves that bit out of the compare, so 0xFF00 checks the low byte of
    // word 0, which is all that an 8-bit bus carries, and 0xFFFF ignores a word.
    expected[0] = 0xFF00;
    EXPECT_EQ(Mask(*scheme, 1), expected);
    EXPECT_EQ(m_page, 1);
}

TEST_F(QmpSpBbm, IgnoresAPlaceOutsideItsBounds)
{
    struct Case {
        std::map<std::string, uint32_t> features;
        const char* place;
        const char* pages;
    };
    // A value that does not fit gives way to a default. Start page 64 is past the last page, 63,
    // and falls back to 0; 63 is kept, but with one page, as two do not fit. 60 + 5 = 65 is too
    // far, so the count returns to 2, while 60 + 4 = 64 fits. Zero pages are taken as given and
    // print the last page as 0 + 0 - 1 = -1. Byte 2048 is one past the main area and falls back to
    // 0; nine bytes from 2040 do not fit either, but the place is kept.
    for (const Case& c : std::vector<Case>{
             {{{"BBM location Page within Block", 64}}, "#0(", "In page #0 to #1,"},
             {{{"BBM location Page within Block", 63}}, "#0(", "In page #63 to #63,"},
             {{{"BBM location Page within Block", 60}, {"BBM location Pages", 5}}, "#0(", "In page #60 to #61,"},
             {{{"BBM location Page within Block", 60}, {"BBM location Pages", 4}}, "#0(", "In page #60 to #63,"},
             {{{"BBM location Pages", 0}}, "#0(", "In page #0 to #-1,"},
             {{{"BBM location in Main Area", 2048}}, "#0(", "In page #0 to #1,"},
             {{{"BBM location in Main Area", 2040}, {"BBM bytes in Main Area", 9}}, "#2040(", "In page #0 to #1,"},
             {{{"BBM location in Main Area", 2040}, {"BBM bytes in Main Area", 8}}, "#2040(", "In page #0 to #1,"}}) {
        SchemeHarness fresh(Blocks(1024));
        fresh.Features(PartitionFeatures("QMP Partition", 1, {}, 16));
        fresh.Features(c.features);
        fresh.Make(&BBMgr_QMP_spBBM::Construct);
        const std::vector<std::string>& log = fresh.host.EventLog();
        ASSERT_EQ(log.size(), 4u);
        EXPECT_NE(log[1].find(c.place), std::string::npos) << log[1];
        EXPECT_EQ(log[2].rfind(c.pages, 0), 0u) << log[2];
    }
}

// Three bytes from place 10 are words 10 to 12 on an 8-bit bus. Errors in words 9 and 13 and in
// the first spare word therefore leave page 0 of block 7 good. Word 11 then fails on DUT3 on the
// next page, and the block stays bad for that socket although its first page was good.
TEST_F(QmpSpBbm, ABadMarkByteOnAnyPageMakesTheBlockBadOnThatDut)
{
    SchemePtr scheme = Make({{"BBM location in Main Area", 10}, {"BBM bytes in Main Area", 3}});
    EXPECT_EQ(scheme->BB_InitialHandleBBMark(), 1);
    std::vector<uint16_t> results(2048 + 64, 0);
    results[9] = 0x1;
    results[13] = 0x8;
    results[2048] = 0xF;
    EXPECT_EQ(scheme->BB_MarkAnalyzePageResult(0, 7, results.data()), 0);
    results[11] = 0x4;
    EXPECT_EQ(scheme->BB_MarkAnalyzePageResult(1, 7, results.data()), 0x4);
    // 0x12 and the 0x4 still standing in word 11 make 0x16; only the low four bits stand for
    // sockets, so the answer is 0x6.
    results[10] = 0x12;
    EXPECT_EQ(scheme->BB_MarkAnalyzePageResult(0, 8, results.data()), 0x6);
    // The 0xEE filling shows that the entries of blocks without a bad mark are written as 0 and
    // not left alone.
    std::vector<uint8_t> table(1024, 0xEE);
    EXPECT_TRUE(scheme->BB_GetBadBlockInfo(table.data()));
    std::vector<uint8_t> expected(1024, 0);
    expected[7] = 0x4;
    expected[8] = 0x6;
    EXPECT_EQ(table, expected);
}

class QmpSpBbm16 : public QmpSpBbm {
protected:
    QmpSpBbm16() : QmpSpBbm(Blocks(1024, 1024, 32, 16)) {}
};

// The place counts in bus words but the size in bytes. Three bytes from place 10 take word 10
// whole and the low byte of word 11, which gives the masks 0x0000 and 0xFF00. Word 12, part of the
// mark on an 8-bit bus, is ignored here.
TEST_F(QmpSpBbm16, ComparesWholeWordsAndTheLowByteOfAnOddLastOne)
{
    SchemePtr scheme = Make({{"BBM location in Main Area", 10}, {"BBM bytes in Main Area", 3}});
    std::vector<uint16_t> expected(1024, 0xFFFF);
    expected[10] = 0x0000;
    expected[11] = 0xFF00;
    EXPECT_EQ(Mask(*scheme), expected);
    std::vector<uint16_t> results(1024 + 32, 0);
    results[12] = 0x1;
    results[11] = 0x2;
    EXPECT_EQ(scheme->BB_MarkAnalyzePageResult(0, 3, results.data()), 0x2);
}

TEST(QmpSpBbmWidth, ABusOfNeither8Nor16BitsIsRefusedByTheScan)
{
    SchemeHarness h(Blocks(1024, 1024, 32, 32));
    h.Features(PartitionFeatures("QMP Partition", 1, {}, 16));
    // Construct alone keeps the object alive after Initialize has thrown, so the scan hook can be
    // asked by itself; it refuses the width with a text of its own.
    SchemePtr scheme = h.Construct(&BBMgr_QMP_spBBM::Construct);
    EXPECT_EQ(ReportedBy([&] { scheme->Initialize(); }).text, kWidth);
    std::vector<uint16_t> words(2048, 0);
    int page = 0;
    EXPECT_EQ(ReportedBy([&] { scheme->BB_MarkQueryPage(0, 0, page, words.data(), words.data()); }).text,
              "DEVICE WIDTH not supported!\n");
}

} // namespace
