// The per-socket page set: four host pages made once, supplied per DUT and
// given back with the scheme.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "bbm/SocketPages.h"
#include "tests/support/SchemeHarness.h"
#include "tests/support/ServiceScheme.h"

namespace {

class PageScheme : public ServiceScheme {
public:
    using ServiceScheme::ServiceScheme;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<PageScheme>(params, 0); }
    SocketPages pages{*this};
};

PageScheme& Pages(SchemePtr& scheme) { return static_cast<PageScheme&>(*scheme); }

// A 16-bit part: pages of 256 + 8 words, 528 bytes.
Geometry Part()
{
    Geometry g;
    g.width = 16;
    g.pageWords = 256;
    g.spareWords = 8;
    return g;
}

TEST(SocketPages, FourWholePagesMadeOnceAndGivenBackWithTheScheme)
{
    SchemeHarness h(Part());
    SchemePtr scheme = h.Make(&PageScheme::Construct);
    SocketPages& pages = Pages(scheme).pages;
    EXPECT_EQ(pages[0], nullptr) << "nothing before the scheme asks";
    pages.Allocate("Allocation of test page Failed.");
    pages.Allocate("Allocation of test page Failed.");
    EXPECT_EQ(h.host.LiveBuffers(), 4u);
    std::set<uint8_t*> distinct;
    for (unsigned d = 0; d < 4; ++d)
        distinct.insert(pages[d]);
    EXPECT_EQ(distinct.size(), 4u);

    pages.Fill(0xA5);
    for (unsigned d = 0; d < 4; ++d)
        EXPECT_EQ(std::vector<uint8_t>(pages[d], pages[d] + 528), std::vector<uint8_t>(528, 0xA5)) << d;

    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    unsigned char* data[4] = {};
    pages.Serve(mode, data);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    for (unsigned d = 0; d < 4; ++d)
        EXPECT_EQ(data[d], pages[d]);

    scheme.reset();
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
    EXPECT_EQ(h.host.BadFrees(), 0u);
}

TEST(SocketPages, WithoutHostMemoryIsError553InTheSchemesWords)
{
    SchemeHarness h(Part());
    h.host.BufAllocFailAt(3);
    SchemePtr scheme = h.Make(&PageScheme::Construct);
    const sim::ErrorRecord e = ReportedBy([&] { Pages(scheme).pages.Allocate("Allocation of test page Failed."); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Allocation of test page Failed.");
    EXPECT_EQ(e.file, "socketpages_test.cpp");
    EXPECT_NE(Pages(scheme).pages[1], nullptr);
    EXPECT_EQ(Pages(scheme).pages[2], nullptr);
    Pages(scheme).pages.Fill(0); // only the pages that exist
    scheme.reset();
    EXPECT_EQ(h.host.LiveBuffers(), 0u);
    EXPECT_EQ(h.host.BadFrees(), 0u);
}

} // namespace
