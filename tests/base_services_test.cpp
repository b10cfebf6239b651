// Shared services of the scheme base on the simulated host: socket failures
// of any operation, the width and page checks in each scheme's wording.
#include <gtest/gtest.h>

#include <string>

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

} // namespace
