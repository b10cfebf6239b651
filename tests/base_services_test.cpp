// Shared services of the scheme base on the simulated host: socket failures
// of any operation, the width and page checks in each scheme's wording, the
// bus order of built pages and image reads outside the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/SchemeHarness.h"
#include "tests/support/ServiceScheme.h"

namespace {

ServiceScheme& Service(SchemePtr& scheme) { return static_cast<ServiceScheme&>(*scheme); }

TEST(BaseServices, FailSocketReportsTheGivenOperation)
{
    SchemeHarness h;
    h.host.MiscomparePolicySet(sim::Host::MiscomparePolicy::AlwaysStop);
    SchemePtr scheme = h.Make(&ServiceScheme::Construct);
    EXPECT_TRUE(Service(scheme).FailSocket(3, "BB mark\n", 0x4242, 1, AlgorithmTypes::BB_MARK));
    EXPECT_TRUE(Service(scheme).FailSocket(0, nullptr, 7, 0x4444));
    EXPECT_EQ(h.Miscompares(), (std::vector<MiscompareCall>{{AlgorithmTypes::BB_MARK, 0x8, 0x4242, 1},
                                                            {AlgorithmTypes::READ, 0x1, 7, 0x4444}}));
    EXPECT_EQ(h.host.EventLog().back(), "BB mark\n");
}

TEST(BaseServices, BusWidthErrorCarriesTheSchemesSpelling)
{
    SchemeHarness h;
    SchemePtr scheme = h.Make(&ServiceScheme::Construct);
    for (const char* text : {"device data width specified nither 16 nor 8!?",
                             "device data width specified neither 16 nor 8!?"}) {
        const sim::ErrorRecord e = ReportedBy([&] { Service(scheme).BusWidthError(text); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, text);
        EXPECT_EQ(e.file, "ServiceScheme.h") << "the file of the scheme that was built";
    }
    EXPECT_EQ(ReportedBy([&] { Service(scheme).BusWidthError(); }).text,
              "device data width specified niether 16 nor 8!?");
}

TEST(BaseServices, LargePageChecksCountWordsOrBytes)
{
    struct Case {
        uint8_t width;
        uint32_t pageWords, spareWords;
        bool words, bytes; // whether each form accepts the part
    };
    for (const Case& c : {Case{8, 2048, 64, true, true}, Case{16, 1024, 32, false, true},
                          Case{16, 2048, 64, true, false}, Case{8, 512, 16, false, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "-bit, spare words " + std::to_string(c.spareWords));
        Geometry g;
        g.width = c.width;
        g.pageWords = c.pageWords;
        g.spareWords = c.spareWords;
        SchemeHarness h(g);
        SchemePtr scheme = h.Make(&ServiceScheme::Construct);
        const std::string text = "Only Large page devices supportted by this BBM now";
        if (c.words)
            EXPECT_NO_THROW(Service(scheme).RequireLargePage());
        else
            EXPECT_EQ(ReportedBy([&] { Service(scheme).RequireLargePage(); }).text, text);
        if (c.bytes)
            EXPECT_NO_THROW(Service(scheme).RequireLargePageBytes());
        else
            EXPECT_EQ(ReportedBy([&] { Service(scheme).RequireLargePageBytes(); }).text, text);
    }
}

TEST(BaseServices, PagesGoToA16BitBusWordsSwappedUnlessTheHostSwapsThem)
{
    struct Case {
        uint8_t width;
        int hostSwaps;
        std::vector<uint8_t> bus;
    };
    // An odd last byte has no partner and stays.
    for (const Case& c : {Case{8, 0, {1, 2, 3, 4, 5}}, Case{8, 1, {1, 2, 3, 4, 5}}, Case{16, 0, {2, 1, 4, 3, 5}},
                          Case{16, 1, {1, 2, 3, 4, 5}}}) {
        SCOPED_TRACE(std::to_string(c.width) + "-bit, host flag 8 = " + std::to_string(c.hostSwaps));
        Geometry g;
        g.width = c.width;
        SchemeHarness h(g);
        h.host.HostFlagSet(8, c.hostSwaps);
        SchemePtr scheme = h.Make(&ServiceScheme::Construct);
        std::vector<uint8_t> page = {1, 2, 3, 4, 5, 6};
        Service(scheme).ExchangeForBus(page.data(), 5);
        std::vector<uint8_t> expected = c.bus;
        expected.push_back(6);
        EXPECT_EQ(page, expected) << "byte 6 lies past the count";
    }
}

class ImageRead : public ::testing::Test {
protected:
    // 16-bit part: pages of 8 + 2 words (20 bytes), two pages per block.
    static Geometry Part()
    {
        Geometry g;
        g.width = 16;
        g.pageWords = 8;
        g.spareWords = 2;
        g.pagesPerBlock = 2;
        g.imageBlocks = 2;
        return g;
    }

    ImageRead() : h(Part())
    {
        for (uint32_t i = 0; i < 80; ++i)
            image.push_back(static_cast<uint8_t>(3 * i + 1));
        h.host.ImageSet(image);
        scheme = h.Make(&ServiceScheme::Construct);
    }

    SchemeHarness h;
    std::vector<uint8_t> image;
    SchemePtr scheme;
};

TEST_F(ImageRead, CopiesPagesAndBytesIntoTheSchemesBuffer)
{
    std::vector<uint8_t> page(22, 0xEE);
    Service(scheme).ImagePageGet(1, 1, page.data());
    EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 20),
              std::vector<uint8_t>(image.begin() + 60, image.end()));
    EXPECT_EQ(page[20], 0xEE) << "nothing past the page";

    std::vector<uint8_t> bytes(4, 0xEE);
    Service(scheme).ImageBytesGet(21, bytes.data(), 3);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{64, 67, 70, 0xEE}));
}

TEST_F(ImageRead, AShortReadIsError552)
{
    std::vector<uint8_t> page(20);
    for (auto [block, page_number] : {std::pair{2u, 0u}, std::pair{1u, 2u}}) {
        const sim::ErrorRecord e = ReportedBy([&] { Service(scheme).ImagePageGet(block, page_number, page.data()); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.text, "ImageBufGet Failed");
        EXPECT_EQ(e.file, "ServiceScheme.h");
    }
    EXPECT_EQ(ReportedBy([&] { Service(scheme).ImageBytesGet(75, page.data(), 6); }).code, 552u)
        << "one byte past the image end";
    EXPECT_EQ(ReportedBy([&] { Service(scheme).ImageBytesGet(0xFFFFFFFFull, page.data(), 2); }).code, 552u)
        << "beyond the host's 32-bit offsets";
}

} // namespace
