/*
 * Prepares parts with bad-block marks for partition-scheme jobs and compares the outcome with a
 * Placement. The constructor loads the marks straight into the simulated parts, before the test
 * calls Start. A test then works out a placement per socket from the same bad blocks and passes it
 * to the checks. Holds and OthersErased complement each other: the first compares the blocks that
 * were to be written, the second looks for programmed pages elsewhere. Checks stop at the first
 * mismatch and name it.
 */
#include "tests/support/PartitionJob.h"

#include "tests/support/SchemeHarness.h"

Placement PartitionPlacement(const std::vector<JobPartition>& partitions, const std::set<uint32_t>& bad)
{
    // A std::set iterates in ascending order, so the list is sorted and free of duplicates.
    const std::vector<uint32_t> list(bad.begin(), bad.end());
    Placement placement;
    // For start 10 and dataStart 4, x = 2 fills key 6 from index 12 counted from block 10. `end`
    // plays no part here, and a logical block given twice keeps the later partition's place.
    for (const JobPartition& p : partitions)
        for (uint32_t x = 0; x < p.length; ++x)
            placement[p.dataStart + x] = NthGoodBlock(list, p.start + x, p.start);
    return placement;
}

std::map<std::string, uint32_t> PartitionFeatures(const std::string& prefix, uint32_t first,
                                                  const std::vector<JobPartition>& partitions, uint32_t count)
{
    std::map<std::string, uint32_t> features;
    // Exactly `count` slots are written, so partitions past `count` get no features. An unused
    // slot has a Start above its End and a Length of 0.
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = prefix + " " + std::to_string(first + i);
        const bool used = i < partitions.size();
        features[name + " Start"] = used ? partitions[i].start : 0xFFFFFFFF;
        features[name + " End"] = used ? partitions[i].end : 0;
        features[name + " Length"] = used ? partitions[i].length : 0;
    }
    return features;
}

std::set<uint32_t> LogicalBlocks(const Placement& placement)
{
    std::set<uint32_t> blocks;
    for (const auto& [logical, block] : placement)
        blocks.insert(logical);
    return blocks;
}

PartitionJob::PartitionJob(OpsPath path, NandRecords records, const std::vector<std::set<uint32_t>>& bad_,
                           const std::vector<uint32_t>& markBytes)
    : OpsJob(path, std::move(records)), bad(bad_)
{
    const auto& p = rig.records.params;
    const uint32_t wordBytes = rig.records.parms.DataWidthBits() / 8;
    std::vector<uint8_t> marked(PageBytes(), 0xFF);
    // The numbers are bus words: on a 16-bit part word 5 clears spare bytes 10 and 11.
    for (uint32_t word : markBytes)
        for (uint32_t k = 0; k < wordBytes; ++k)
            marked[p.MainBytesPerPage * wordBytes + word * wordBytes + k] = 0x00;
    // The list's position gives the socket, DUT1 first; sockets past its end get no marks.
    for (unsigned dut = 1; dut <= bad.size(); ++dut)
        for (uint32_t block : bad[dut - 1])
            for (uint32_t page : {0u, 1u})
                rig.programmer.Part(dut).PageLoad(block, page, marked.data());
}

// OpsJob::Violations is not virtual, so a call through an OpsJob reference returns the list
// without this filter.
std::vector<std::string> PartitionJob::Violations()
{
    std::vector<std::string> seen = OpsJob::Violations();
    for (unsigned dut = 1; dut <= bad.size(); ++dut)
        for (uint32_t block : bad[dut - 1])
            for (uint32_t page : {0u, 1u}) {
                // The text has to equal the prefix from OpsJob::Violations plus the part's own
                // wording. If either changes, nothing matches and the marks show up as violations.
                const std::string mark = "DUT" + std::to_string(dut) +
                                         ": page programmed twice without erase at block " + std::to_string(block) +
                                         " page " + std::to_string(page);
                std::erase(seen, mark);
            }
    return seen;
}

::testing::AssertionResult PartitionJob::Holds(unsigned dut, const Placement& placement)
{
    // Pages are compared raw, main and spare together. An empty placement passes.
    for (const auto& [logical, block] : placement)
        for (uint32_t page = 0; page < PagesPerBlock(); ++page)
            if (PartPage(dut, block, page) != ImagePage(logical, page))
                return ::testing::AssertionFailure() << "DUT" << dut << ": image block " << logical << " page "
                                                     << page << " is not on block " << block;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PartitionJob::OthersErased(unsigned dut, const Placement& placement)
{
    std::set<uint32_t> used;
    for (const auto& [logical, block] : placement)
        used.insert(block);
    // Bad blocks are left out because their marks alone would make them count as programmed. `bad`
    // needs an entry for this DUT, even an empty one.
    for (uint32_t block = 0; block < rig.records.params.DevBlocks; ++block) {
        if (used.count(block) || bad[dut - 1].count(block))
            continue;
        for (uint32_t page = 0; page < PagesPerBlock(); ++page)
            if (!rig.programmer.Part(dut).PageErased(block, page))
                return ::testing::AssertionFailure() << "DUT" << dut << ": block " << block << " page " << page
                                                     << " was programmed";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PartitionJob::SelectionIs(const std::set<uint32_t>& selected)
{
    // Although the set holds logical blocks, the walk runs to DevBlocks, so that a selection
    // beyond the image is noticed too.
    for (uint32_t block = 0; block < rig.records.params.DevBlocks; ++block)
        if ((rig.host.BlockSelectedGet(1, block) != 0) != (selected.count(block) != 0))
            return ::testing::AssertionFailure() << "block " << block << " is "
                                                 << (selected.count(block) ? "not " : "") << "selected";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PartitionJob::ReadsBack(unsigned dut, const Placement& placement)
{
    // Blocks that the read leaves untouched stay zero and so differ from the pseudo-random image.
    std::vector<uint8_t> buffer(image.size(), 0);
    const uint32_t blocks = rig.records.params.ImageBlocks;
    const sim::OperationOutcome outcome = Read(dut, buffer, 0, blocks);
    if (outcome.error || outcome.result != 0)
        return ::testing::AssertionFailure() << "the read did not succeed";
    // Blocks are taken to lie end to end in the image: with 4 pages of 2112 bytes, block 3 starts
    // at 25344.
    const uint32_t blockBytes = PageBytes() * PagesPerBlock();
    for (const auto& [logical, block] : placement)
        if (!std::equal(image.begin() + logical * blockBytes, image.begin() + (logical + 1) * blockBytes,
                        buffer.begin() + logical * blockBytes))
            return ::testing::AssertionFailure() << "DUT" << dut << ": image block " << logical << " reads back wrong";
    return ::testing::AssertionSuccess();
}
