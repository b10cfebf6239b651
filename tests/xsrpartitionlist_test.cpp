// The XSR partition features: the counted list, the open list that ends at
// the first missing feature (whose report the host keeps while the list goes
// on), an unrelated failure inside the list, and the partition page's
// entries in blocks or bytes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbm/table/XsrPartitionList.h"
#include "platform/Bus.h"
#include "platform/LM_Phapi.h"
#include "sim/host/Host.h"
#include "sim/host/PlainProgrammer.h"
#include "tests/support/SchemeHarness.h"
#include "tests/support/ServiceScheme.h"

namespace {

// A host whose error reports can return, as they do in the module's own
// process, and that can fail while it answers one feature.
class ListHost : public sim::Host {
public:
    explicit ListHost(sim::HostHardware& hardware) : sim::Host(hardware) {}

    // When false, a report goes to the base host, which ends the operation. When true, control
    // returns to the code that reported, which then has to notice the failure itself.
    bool reports_return = false;
    std::vector<std::string> returned;
    std::string fails_on;

    void ErrorReport(uint32_t code, uint16_t line, const char* file, const char* text) override
    {
        if (!reports_return) {
            sim::Host::ErrorReport(code, line, file, text);
            return;
        }
        // The base host is not called on this path, so the text is found here and not in Errors().
        returned.emplace_back(text);
    }
    // The failure is raised before the lookup, so it strikes even when the named feature is
    // present. Its code 33 differs from the 553 of a missing parameter, and the list reader has to
    // tell the two apart.
    int SpecialFeatureGet(const char* name, uint32_t* value) override
    {
        if (fails_on == name)
            sim::Host::ErrorReport(33, 1, "host", "feature table lost");
        return sim::Host::SpecialFeatureGet(name, value);
    }
};

// Sets up the platform layer and a small service scheme, through which the list asks the host for
// its features.
class PartitionList : public ::testing::Test {
protected:
    PartitionList()
    {
        // The bus and the host must be registered before the scheme is constructed, as it is built
        // on top of both.
        Bus::Install(&programmer.Bus());
        LM_Phapi::LMRegisterAPI(&host);
        LM_Phapi::Initialize();
        BadBlockMgr::BB_SCHEME_PARAMS params{};
        params.dev_blocks = 64;
        params.image_blocks = 64;
        params.pages_per_block = 4;
        params.blk_bad_max = 4;
        params.page_size = 2048;
        params.spare_size = 64;
        params.prog_api_p = &host;
        params.data_width = 8;
        scheme = ServiceScheme::Construct(&params);
    }
    ~PartitionList() override
    {
        // The scheme goes first, while the host is still registered. The pointer is raw, so
        // nothing else would release it.
        scheme->DeleteObj();
        LM_Phapi::LMRegisterAPI(nullptr);
    }

    // Partitions first to last, partition n = {n, 0x10 + n, 100 n, 10 n}.
    void Partitions(uint32_t first, uint32_t last)
    {
        for (uint32_t n = first; n <= last; ++n) {
            const std::string p = "Partition " + std::to_string(n) + " ";
            host.FeatureSet(p + "ID", n);
            host.FeatureSet(p + "Attribute", 0x10 + n);
            host.FeatureSet(p + "Start", 100 * n);
            host.FeatureSet(p + "Length", 10 * n);
        }
    }

    // The programmer is declared before the host because the host is constructed from it, and
    // members are destroyed in reverse order.
    sim::PlainProgrammer programmer;
    ListHost host{programmer};
    BadBlockMgr* scheme = nullptr;
    XsrPartitionList list;
};

TEST_F(PartitionList, CountedListReadsEachPartitionsFourFeatures)
{
    Partitions(1, 3);
    list.ReadCounted(*scheme, 3);
    ASSERT_EQ(list.Complete(), 3u);
    // Settings counts from 0, so index 2 holds partition 3.
    const PcbPages::PartitionEntry& third = list.Settings()[2];
    EXPECT_EQ((std::vector<uint32_t>{third.id, third.attribute, third.start, third.length}),
              (std::vector<uint32_t>{3, 0x13, 300, 30}));
    // Unlike the open list, the counted one posts no summary to the event log.
    EXPECT_TRUE(host.EventLog().empty());
}

TEST_F(PartitionList, CountedListRequiresEveryFeature)
{
    Partitions(1, 2);
    // Partition 3 has no feature at all, and the report names its ID because that is asked first.
    // The file is the scheme's, since the list asks through the scheme it is given.
    const sim::ErrorRecord e = ReportedBy([&] { list.ReadCounted(*scheme, 3); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Missing parameter: Partition 3 ID");
    EXPECT_EQ(e.file, "ServiceScheme.h");
}

TEST_F(PartitionList, OpenListEndsAtTheFirstMissingFeatureAndKeepsItsReport)
{
    Partitions(1, 2);
    // Partition 3 lacks only its Start, so it must not be counted although three of its features
    // exist. Partitions 4 and 5 are complete but lie behind the gap and must never be asked for.
    host.FeatureSet("Partition 3 ID", 3);
    host.FeatureSet("Partition 3 Attribute", 3);
    host.FeatureSet("Partition 3 Length", 3);
    Partitions(4, 5);
    EXPECT_EQ(list.ReadOpen(*scheme, host), 2u);
    ASSERT_EQ(host.Errors().size(), 1u);
    EXPECT_EQ(host.Errors()[0].code, 553u);
    EXPECT_EQ(host.Errors()[0].text, "Missing parameter: Partition 3 Start");
    // The summary is in hexadecimal: partition 2 has start 200 = C8 and length 20 = 14.
    EXPECT_EQ(host.EventLog(),
              (std::vector<std::string>{"Partition info number is 2 \n",
                                        "Last partition info = 2, ID =    2, Attribute =   12, Start =   C8, "
                                        "m_Length =   14, \n"}));
    EXPECT_EQ(host.FeaturesAsked().count("Partition 4 ID"), 0u);
}

TEST_F(PartitionList, OpenListOf31PartitionsPostsNothing)
{
    // One partition more than the list takes: it stops at 31 by its own limit, without meeting a
    // missing feature, so there is neither a report nor a summary.
    Partitions(1, 32);
    EXPECT_EQ(list.ReadOpen(*scheme, host), 31u);
    EXPECT_TRUE(host.EventLog().empty());
    EXPECT_TRUE(host.Errors().empty());
    EXPECT_EQ(host.FeaturesAsked().count("Partition 32 ID"), 0u);
}

TEST_F(PartitionList, OpenListWithoutACompletePartitionShowsPartition0AsZeros)
{
    // The ID of 7 is read before the Attribute is found missing, yet the summary must show zeros
    // and not the half-read partition.
    host.FeatureSet("Partition 1 ID", 7);
    EXPECT_EQ(list.ReadOpen(*scheme, host), 0u);
    EXPECT_EQ(host.EventLog().back(),
              "Last partition info = 0, ID =    0, Attribute =    0, Start =    0, m_Length =    0, \n");
}

// In the module's own process the report returns: the list ends the same way.
TEST_F(PartitionList, OpenListEndsWhenTheMissingParameterReportReturns)
{
    host.reports_return = true;
    Partitions(1, 1);
    EXPECT_EQ(list.ReadOpen(*scheme, host), 1u);
    // Exactly one text means the list stopped at the first failure and did not go on to report the
    // other features of partition 2.
    EXPECT_EQ(host.returned, (std::vector<std::string>{"Missing parameter: Partition 2 ID"}));
}

TEST_F(PartitionList, AnotherFailureInsideTheListStillEndsTheOperation)
{
    // All three partitions are complete, so the only thing that can interrupt the list is the
    // injected failure. It must leave ReadOpen and not pass for the end of the list.
    Partitions(1, 3);
    host.fails_on = "Partition 2 Length";
    const sim::ErrorRecord e = ReportedBy([&] { list.ReadOpen(*scheme, host); });
    EXPECT_EQ(e.code, 33u);
    EXPECT_EQ(e.text, "feature table lost");
}

TEST_F(PartitionList, TableEntriesAreBlocksOrBytesByTheFormatFeature)
{
    // 4 pages of 2048 main bytes: a block's main area is 8192 bytes.
    host.FeatureSet("Partition 1 ID", 1);
    host.FeatureSet("Partition 1 Attribute", 2);
    // In blocks, start 12288 / 8192 gives 1 and length 24575 / 8192 gives 2, both rounded down.
    host.FeatureSet("Partition 1 Start", 8192 + 4096);
    host.FeatureSet("Partition 1 Length", 3 * 8192 - 1);
    list.ReadCounted(*scheme, 1);
    PcbPages::PartitionEntry entry{};
    // The list was read without the format feature, which is needed only once the entries are
    // made.
    const sim::ErrorRecord e = ReportedBy([&] { list.TableEntries(*scheme, 1, 8192, &entry); });
    EXPECT_EQ(e.text, "Missing parameter: Partition Table Format start size");
    // Both formats are taken from the same list, so a conversion must leave the stored settings as
    // they were read. Format 0 passes the values through and format 1 divides them by the block
    // size.
    for (uint32_t format : {0u, 1u}) {
        host.FeatureSet("Partition Table Format start size", format);
        list.TableEntries(*scheme, 1, 8192, &entry);
        EXPECT_EQ((std::vector<uint32_t>{entry.id, entry.attribute, entry.start, entry.length}),
                  format == 0 ? (std::vector<uint32_t>{1, 2, 8192 + 4096, 3 * 8192 - 1})
                              : (std::vector<uint32_t>{1, 2, 1, 2}));
    }
}

} // namespace
