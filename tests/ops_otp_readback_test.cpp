// The OTP pages after the main array, with a part record of their own, and
// a read-back job, each on both paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sim/host/Host.h"
#include "tests/support/OpsJob.h"

namespace {

// The mask is compared whole, so 0xF matches just a record that names all four sockets at once.
MATCHER_P3(Miscompare, op, mask, address, "")
{
    return arg.op == op && arg.dutMask == mask && arg.address == address;
}

constexpr uint32_t kNone = 0;
constexpr uint32_t kReadBack = 140;

// The OTP test part with its OTP pages 0 and 1 as image sectors 64 and 65
// (one page each) after the 64 blocks; `extraPage` adds sector 66 on an OTP
// page the part does not have.
NandRecords OtpRecords(bool extraPage = false)
{
    NandRecords r = NandRecords::WithOtp();
    if (extraPage) {
        // This entry puts sector 66 on OTP page 2. The count on the next line must grow with the
        // list, because the sector total and the loop below go by the count.
        r.otpEntries.push_back(NAND_OTP_ENTRY{66, 0, 2, 0});
        r.otp.OtpEntryCount = 3;
    }
    DevParmsFields fields = NandRecords::Base8();
    // The total is 66 sectors for the two OTP pages and 67 with the extra one.
    fields.numSectors = 64 + r.otp.OtpEntryCount;
    r.parms = DEVPARMS::Make(fields);
    const uint32_t pageBytes = 2048 + 64;
    for (uint32_t k = 0; k < r.otp.OtpEntryCount; k++) {
        // Sector bounds are byte offsets with an inclusive end. The main array takes 64 * 4 * 2112
        // = 540672 bytes, so sector 64 spans 540672 to 542783 and sector 65 starts at 542784.
        const uint32_t first = 64 * 4 * pageBytes + k * pageBytes;
        r.sectors.push_back(DEVSECTORS::Make(first, first + pageBytes - 1));
    }
    return r;
}

class OtpPages : public ::testing::TestWithParam<OpsPath> {};

TEST_P(OtpPages, ProgramVerifyReadAndBlankCheckCoverTheOtpSectors)
{
    OpsJob job(GetParam(), OtpRecords());
    job.Start(kNone);
    EXPECT_EQ(job.BlankCheck().result, 0);
    EXPECT_EQ(job.Program(0, 66).result, 0);
    for (unsigned dut = 1; dut <= 4; dut++)
        for (uint32_t page = 0; page < 2; page++)
            EXPECT_EQ(job.rig.programmer.Part(dut).OtpPageRead(page), job.ImagePage(64 + page, 0)) << dut;
    EXPECT_EQ(job.Verify(0, 66).result, 0);
    EXPECT_TRUE(job.rig.host.Miscompares().empty());

    // The 0x5A fill differs from image data, so a read that wrote nothing could not pass the
    // comparison below.
    std::vector<uint8_t> read(job.image.size(), 0x5A);
    EXPECT_EQ(job.Read(2, read, 64, 2).result, 0);
    // Data read from a window lands at its image offset, not at the start of the buffer, so both
    // sides are compared from the first OTP byte on.
    const size_t otpStart = 64 * 4 * job.PageBytes();
    EXPECT_TRUE(std::equal(read.begin() + static_cast<std::ptrdiff_t>(otpStart), read.end(),
                           job.image.begin() + static_cast<std::ptrdiff_t>(otpStart)));
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
}

TEST_P(OtpPages, AWindowWithoutTheOtpSectorsLeavesThem)
{
    OpsJob job(GetParam(), OtpRecords());
    job.Start(kNone);
    EXPECT_EQ(job.Program(0, 8).result, 0);
    EXPECT_EQ(job.rig.programmer.Part(1).OtpPageRead(0), std::vector<uint8_t>(job.PageBytes(), 0xFF));
}

TEST_P(OtpPages, AnOtpProgramFailureIsReportedForItsPage)
{
    OpsJob job(GetParam(), OtpRecords(true));
    job.Start(kNone);
    // The window of 67 takes in sector 66. Its page fails on all four sockets together, hence the
    // mask 0xF, and the address is page 2 in the low 12 bits.
    EXPECT_EQ(job.Program(0, 67).result, 6);
    EXPECT_THAT(job.rig.host.Miscompares(),
                ::testing::ElementsAre(Miscompare(AlgorithmTypes::PROGRAM, 0xF, 0u << 12 | 2)));
}

TEST_P(OtpPages, AnOtpMismatchIsAVerifyFailureAtItsWord)
{
    OpsJob job(GetParam(), OtpRecords());
    job.Start(kNone);
    ASSERT_EQ(job.Program(0, 66).result, 0);
    // The image is changed after programming, so the parts keep the old byte and all four sockets
    // differ from it by the same bit. A change before Program would be written to the parts and go
    // unnoticed.
    job.image[64 * 4 * job.PageBytes() + job.PageBytes() + 7] ^= 0x10;  // OTP page 1, word 7
    EXPECT_EQ(job.Verify(64, 2).result, 11) << "no socket is left";
    // The expected address is the page's own address plus the word offset: 1 + 7 = 8.
    EXPECT_THAT(job.rig.host.Miscompares(),
                ::testing::ElementsAre(Miscompare(AlgorithmTypes::VERIFY, 0xF, (0u << 12 | 1) + 7)));
}

INSTANTIATE_TEST_SUITE_P(BothPaths, OtpPages, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

class ReadBackJob : public ::testing::TestWithParam<OpsPath> {};

// Moved chip blocks from 40 on with no count: the read stops at the device
// end, and a block bad on any socket is read from none.
TEST_P(ReadBackJob, MovedBlocksAreReadUpToTheDeviceEndAndBadOnesLeftOut)
{
    OpsJob job(GetParam());
    job.rig.FactoryBad(3, 45);
    const uint32_t blockBytes = 4 * job.PageBytes();
    // The part is loaded directly, without a Program call: chip block 40 gets image block 0, and
    // chip block 63 gets image block 23. DUT1 alone is loaded because it is the socket read below.
    for (uint32_t chip = 40; chip < 64; chip++)
        for (uint32_t page = 0; page < 4; page++)
            job.rig.programmer.Part(1).PageLoad(chip, page, job.ImagePage(chip - 40, page).data());
    job.Start(kReadBack, {{"BBM RB: Move Read Blocks", 1}, {"BBM RB: Read Chip Blocks From", 40}});
    std::vector<uint8_t> read(job.image.size(), 0x5A);
    EXPECT_EQ(job.Read(1, read, 0, 64).result, 0);
    for (uint32_t n = 0; n < 64; n++) {
        const auto at = read.begin() + static_cast<std::ptrdiff_t>(n * blockBytes);
        // Chip blocks 40 to 63 give 24 blocks, so n runs to 23. Block 5 is chip block 45, bad on
        // DUT3 and therefore left out of DUT1's read too.
        const bool filled = n < 24 && n != 5;
        const auto expected = job.image.begin() + static_cast<std::ptrdiff_t>(n * blockBytes);
        if (filled) {
            EXPECT_TRUE(std::equal(at, at + blockBytes, expected)) << n;
        } else {
            // The fill must survive here: a skipped block leaves a gap at its own place, and later
            // blocks do not move up.
            EXPECT_TRUE(std::all_of(at, at + blockBytes, [](uint8_t b) { return b == 0x5A; })) << n;
        }
    }
    EXPECT_TRUE(job.Violations().empty()) << job.Violations().front();
    EXPECT_TRUE(job.rig.host.Miscompares().empty());
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ReadBackJob, ::testing::Values(OpsPath::Registers, OpsPath::Sequencer),
                         [](const auto& info) { return PathName(info.param); });

} // namespace
