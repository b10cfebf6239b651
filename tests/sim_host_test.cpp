#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "sim/host/PlainProgrammer.h"
#include "sim/host/Host.h"
#include "sim/programmer/Programmer.h"

namespace {

using sim::Host;

class HostTest : public ::testing::Test {
protected:
    sim::PlainProgrammer hardware;
    Host host{hardware};
};

TEST_F(HostTest, ImageBufGetCopiesIntoTheBufferAndAnswersTheBytesCopied)
{
    std::vector<uint8_t> image(100);
    std::iota(image.begin(), image.end(), uint8_t{1});
    host.ImageSet(image);
    EXPECT_STREQ(host.HostStringGet(18), "100");
    EXPECT_STREQ(host.HostStringGet(19), "");

    struct Case {
        uint32_t offset, length, copied;
    };
    for (const Case& c : {Case{0, 10, 10}, Case{90, 10, 10}, Case{95, 10, 5}, Case{99, 1, 1}, Case{100, 10, 0},
                          Case{1000, 10, 0}, Case{0, 0, 0}, Case{0xFFFFFFF0u, 0x20, 0}}) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " length " << c.length);
        std::vector<uint8_t> buffer(16, 0xEE);
        unsigned char* dest = buffer.data();
        ASSERT_EQ(host.ImageBufGet(c.offset, &dest, c.length), c.copied);
        EXPECT_EQ(dest, buffer.data()) << "the caller's pointer moved";
        for (uint32_t i = 0; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], i < c.copied ? image[c.offset + i] : 0xEE) << "byte " << i;
    }
}

TEST_F(HostTest, ImageBufGetAnswersTheWholeImageRangeErasedPastTheFile)
{
    std::vector<uint8_t> file(100);
    std::iota(file.begin(), file.end(), uint8_t{1});
    host.ImageSet(file, 250);
    EXPECT_STREQ(host.HostStringGet(18), "100") << "the user's image is the file";
    EXPECT_EQ(host.ImageRangeBytes(), 250u);

    struct Case {
        uint32_t offset, length, copied;
    };
    for (const Case& c : {Case{90, 16, 16}, Case{100, 16, 16}, Case{240, 16, 10}, Case{250, 16, 0}}) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset);
        std::vector<uint8_t> buffer(16, 0xEE);
        unsigned char* dest = buffer.data();
        ASSERT_EQ(host.ImageBufGet(c.offset, &dest, c.length), c.copied);
        for (uint32_t i = 0; i < buffer.size(); ++i) {
            const uint32_t at = c.offset + i;
            const uint8_t expected = i >= c.copied ? 0xEE : at < 100 ? static_cast<uint8_t>(at + 1) : 0xFF;
            EXPECT_EQ(buffer[i], expected) << "byte " << at;
        }
    }

    host.ImageSet(file, 10);
    EXPECT_EQ(host.ImageRangeBytes(), 100u) << "the range never ends inside the file";
}

TEST_F(HostTest, FeatureLookupLeavesTheValueUntouchedWhenAbsent)
{
    host.FeatureSet("Bad block handling type", 0x58);
    uint32_t value = 1234;
    EXPECT_EQ(host.SpecialFeatureGet("Spare area", &value), 0);
    EXPECT_EQ(value, 1234u);
    EXPECT_NE(host.SpecialFeatureGet("Bad block handling type", &value), 0);
    EXPECT_EQ(value, 0x58u);

    host.FeatureTextSet("EPIAInf1", "abc");
    char own[257] = "caller's own";
    char* text = own;
    EXPECT_NE(host.SpecialFeatureIndexGet("EPIAInf1", &text), 0);
    ASSERT_NE(text, own);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(std::count(text + 3, text + 252, '\0'), 249) << "252 readable bytes, zero after the text";

    text = own;
    EXPECT_EQ(host.SpecialFeatureIndexGet("EPIAInf2", &text), 0);
    EXPECT_EQ(std::count(text, text + 252, '\0'), 252) << "an absent text reads as empty";
}

TEST_F(HostTest, BlockSelectionsAreSeparateAndChangeAtOnce)
{
    EXPECT_TRUE(host.BlockSelectedGet(0, 7) && host.BlockSelectedGet(1, 7)) << "all blocks selected at the start";
    host.BlockFlagSet(1, 7, 0);
    EXPECT_FALSE(host.BlockSelectedGet(1, 7));
    EXPECT_TRUE(host.BlockSelectedGet(0, 7)) << "the erase selection is its own";
    EXPECT_TRUE(host.BlockSelectedGet(1, 8));
    host.BlockFlagSet(1, 7, 1);
    host.BlockFlagSet(0, 2047, 0);
    host.BlockFlagsApply();
    EXPECT_TRUE(host.BlockSelectedGet(1, 7));
    EXPECT_FALSE(host.BlockSelectedGet(0, 2047));
    EXPECT_EQ(host.BlockFlagBatches(), 1u);
    EXPECT_THROW(host.BlockSelectedGet(2, 0), sim::HostFault);
}

TEST_F(HostTest, SocketsStartEnabledInTheActiveMask)
{
    EXPECT_EQ(hardware.ActiveDutMask(), 0xF);
    host.SocketsPopulatedSet({1, 4});  // DUTs 4 and 1
    EXPECT_EQ(hardware.ActiveDutMask(), 0b1001);
    EXPECT_EQ(host.SocketActiveGet(2), 0);
    host.SocketStateSet(4, 1);
    EXPECT_EQ(hardware.ActiveDutMask(), 0b0001);
    EXPECT_EQ(host.SocketActiveGet(1), 0);
    host.SocketStateSet(1, 1);
    EXPECT_EQ(hardware.ActiveDutMask(), 0b1001);
    host.SocketStateSet(1, 2);
    EXPECT_EQ(hardware.ActiveDutMask(), 0b1001) << "an empty socket stays off";
    EXPECT_THROW(host.SocketStateSet(1, 5), sim::HostFault);
}

TEST_F(HostTest, MiscompareFailsSocketsForTheJobAndAnswersByPolicy)
{
    struct Case {
        Host::MiscomparePolicy policy;
        int firstAnswer, lastAnswer;
    };
    for (const Case& c : {Case{Host::MiscomparePolicy::GoOnWhileSocketLeft, 1, 0},
                          Case{Host::MiscomparePolicy::AlwaysStop, 0, 0},
                          Case{Host::MiscomparePolicy::AlwaysGoOn, 1, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        sim::PlainProgrammer hardware;
        Host host(hardware);
        host.MiscomparePolicySet(c.policy);

        // DUT 1 is socket 4; bits 4-7 (sequencer time-outs) fail no DUT.
        EXPECT_EQ(host.MiscompareReport(AlgorithmTypes::READ, 0xF1, 0, 1), c.firstAnswer);
        EXPECT_EQ(hardware.ActiveDutMask(), 0b1110);
        EXPECT_TRUE(host.SocketFailed(4));
        EXPECT_FALSE(host.SocketFailed(3));
        EXPECT_EQ(host.SocketActiveGet(4), 0);
        host.SocketStateSet(1, 4);
        EXPECT_EQ(hardware.ActiveDutMask(), 0b1110) << "a failed socket stays failed";
        EXPECT_EQ(host.SocketActiveGet(4), 0);

        EXPECT_EQ(host.MiscompareReport(AlgorithmTypes::PROGRAM, 0b1110, 0x5003, 0xAB), c.lastAnswer);
        EXPECT_EQ(hardware.ActiveDutMask(), 0);
        ASSERT_EQ(host.Miscompares().size(), 2u);
        EXPECT_EQ(host.Miscompares()[1].address, 0x5003u);
        EXPECT_EQ(host.Miscompares()[1].value, 0xAB);
    }
}

TEST_F(HostTest, AMiscompareRecordsWhereItFallsInTheEventLogAndTheFailedDutsLastWords)
{
    // The plain register file keeps no DUT words; the programmer does.
    host.EventLogPost("first");
    host.EventLogPost("second");
    host.MiscompareReport(AlgorithmTypes::READ, 0b0101, 0, 0);
    host.EventLogPost("third");
    host.MiscompareReport(AlgorithmTypes::READ, 0b0010, 0, 0);
    ASSERT_EQ(host.MiscompareContexts().size(), 2u);
    EXPECT_EQ(host.MiscompareContexts()[0].eventLogEntries, 2u);
    EXPECT_EQ(host.MiscompareContexts()[1].eventLogEntries, 3u);
    for (const sim::MiscompareContext& m : host.MiscompareContexts())
        for (const std::optional<uint16_t>& word : m.lastWords)
            EXPECT_FALSE(word.has_value());

    sim::Programmer programmer;
    Host onProgrammer(programmer);
    onProgrammer.MiscompareReport(AlgorithmTypes::ERASE, 0b0100, 0, 0xC0);
    const auto& words = onProgrammer.MiscompareContexts().at(0).lastWords;
    EXPECT_EQ(words[2], std::optional<uint16_t>(programmer.DutLastWord(3)));
    EXPECT_FALSE(words[0].has_value());
    EXPECT_FALSE(words[1].has_value());
    EXPECT_FALSE(words[3].has_value());
}

TEST_F(HostTest, ASocketSwitchedOffForABlockIsStillInTheJob)
{
    // Socket 4 sits out a block of its own (switched off, not failed) while
    // socket 3 fails: the job goes on for socket 4.
    host.SocketsPopulatedSet({3, 4});
    host.SocketStateSet(4, 4);
    EXPECT_EQ(host.MiscompareReport(AlgorithmTypes::ERASE, 0b0010, 0x1000, 0), 1);
    EXPECT_EQ(host.MiscompareReport(AlgorithmTypes::ERASE, 0b0001, 0x2000, 0), 0) << "no socket is left";
}

TEST_F(HostTest, BuffersAreAccountedForAndNullCanBeInjected)
{
    host.BufAllocFailAt(3);
    void* a = host.BufAlloc(64);
    void* b = host.BufAlloc(0);
    EXPECT_EQ(host.BufAlloc(64), nullptr);
    void* d = host.BufAlloc(4096);
    ASSERT_TRUE(a && b && d);
    std::memset(d, 0xFF, 4096);
    EXPECT_EQ(host.LiveBuffers(), 3u);

    host.BufFree(a);
    host.BufFree(a);
    int own = 0;
    host.BufFree(&own);
    EXPECT_EQ(host.BadFrees(), 2u);
    host.BufFree(b);
    EXPECT_EQ(host.LiveBuffers(), 1u) << "one buffer leaked";
    host.BufFree(d);
    EXPECT_EQ(host.LiveBuffers(), 0u);
}

TEST_F(HostTest, AnErrorReportEndsTheOperationAtTheHostBoundary)
{
    bool after = false;
    const sim::OperationOutcome failed = host.RunOperation("Erase", [&] {
        host.ErrorReport(33, 120, "include/FlashAlg", nullptr);
        after = true;
        return 0;
    });
    EXPECT_FALSE(after) << "ErrorReport returned to the operation";
    EXPECT_FALSE(failed.result);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, 33u);
    EXPECT_EQ(failed.error->line, 120);
    EXPECT_EQ(failed.error->file, "include/FlashAlg");
    EXPECT_EQ(failed.error->text, "");

    const sim::OperationOutcome passed = host.RunOperation("BlankCheck", [] { return 3; });
    EXPECT_EQ(passed.result, 3);
    EXPECT_FALSE(passed.error);
    EXPECT_EQ(host.Outcomes().size(), 2u);
    EXPECT_EQ(host.Errors().size(), 1u);
    EXPECT_THROW(host.ErrorReport(31, 1, "platform/LM_Phapi", "x"), sim::HostError) << "no return to the caller";
}

TEST_F(HostTest, AddressesAndRecordedEffectsReachTheProgrammer)
{
    EXPECT_EQ(host.HwRegAddrGet(6), sim::PlainProgrammer::kRegisterBase + 24);
    EXPECT_EQ(host.GangSktBaseAddrGet(), sim::PlainProgrammer::kGangSocketAddress);
    EXPECT_THROW(host.HwRegAddrGet(11), sim::HostFault);

    host.Supply1Set(33, 0);
    host.PinDrive(12, 0, 0, 0);
    EXPECT_TRUE(hardware.Powered());
    EXPECT_TRUE(hardware.WriteProtected());
    host.Supply1Set(0, 0);
    EXPECT_FALSE(hardware.Powered());
    const std::vector<sim::HostCall> expected = {{"Supply1Set", {33, 0}}, {"PinDrive", {12, 0, 0, 0}}, {"Supply1Set", {0, 0}}};
    EXPECT_EQ(host.Calls(), expected);

    host.OperationSet(3);
    EXPECT_EQ(*host.OperationGet(), 3u);
    void* workspace = nullptr;
    ASSERT_NE(host.ImageWorkspaceGet(&workspace), 0);
    static_cast<uint8_t*>(workspace)[Host::kWorkspaceBytes - 1] = 1;

    host.AbortAtPoll(2);
    EXPECT_EQ(host.AbortPoll(), 0);
    EXPECT_NE(host.AbortPoll(), 0);
}

} // namespace
