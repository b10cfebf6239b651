/*
 * Builds a job around a StdNandRig and runs the device operations on it. The constructor sizes an
 * image by the records' sector table, fills it and hands it to the host; Start sets the features,
 * then creates, initializes and powers up the algorithm that the operations call as rig.nand, so
 * it comes before them. Each image operation turns block numbers into a window and runs inside the
 * host's RunOperation. The windows point into the same `image` that the page comparisons read, so
 * a later change to it alters what the checks expect.
 */
#include "tests/support/OpsJob.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "bbm/SchemeList.h"
#include "platform/Bus.h"

std::string PathName(OpsPath path)
{
    return path == OpsPath::Registers ? "Registers" : "Sequencer";
}

sim::ProgrammerConfig OpsJob::Config(OpsPath path)
{
    sim::ProgrammerConfig config;
    if (path == OpsPath::Registers)
        config.fpgaVersion = 0x0100;  // a standard FPGA: no sequencer
    return config;
}

OpsJob::OpsJob(OpsPath p, NandRecords records, bool datasheetTiming)
    : path(p), rig(std::move(records), Config(p), {}, datasheetTiming)
{
    RegisterBBSchemes();
    // The initializer moved `records` into the rig, so from here on the geometry is read from the
    // rig's own member.
    const NandRecords& r = rig.records;
    // The page sizes count bus words: 1024 + 32 words on a 16-bit part make 2112 bytes, as do 2048
    // + 64 on an 8-bit one.
    m_pageBytes = (r.params.MainBytesPerPage + r.params.SpareBytesPerPage) * (r.parms.DataWidthBits() / 8);
    const DEVSECTORS& last = r.sectors.back();
    // Last() is the offset of a sector's last byte, hence the + 1. The sector table must not be
    // empty.
    image.resize(last.Last() + 1);
    // Pseudo-random data with an erased bad-block mark (spare byte 0) in
    // every page, so that no page looks like a marked one.
    uint32_t x = 0x12345678;
    for (uint8_t& b : image) {
        // The unsigned product wraps modulo 2^32, and the fixed seed gives the same image on each
        // run. The top byte is used because the low bits of such a generator repeat after short
        // periods.
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    // On a 16-bit bus the mark is a whole word, so two bytes are set: in page 1 of a 1024 + 32
    // word part they are bytes 2112 + 2048 = 4160 and 4161.
    const uint32_t mainBytes = r.params.MainBytesPerPage * (r.parms.DataWidthBits() / 8);
    for (size_t page = 0; (page + 1) * m_pageBytes <= image.size(); page++)
        for (uint32_t k = 0; k < r.parms.DataWidthBits() / 8; k++)
            image[page * m_pageBytes + mainBytes + k] = 0xFF;
    rig.host.ImageSet(image);
}

void OpsJob::Start(uint32_t scheme, const std::map<std::string, uint32_t>& features)
{
    rig.host.FeatureSet("Bad block handling type", scheme);
    for (const auto& [name, value] : features)
        rig.host.FeatureSet(name, value);
    rig.Create();
    const sim::OperationOutcome init = rig.Initialize();
    // A failed ASSERT leaves only this function: PowerUp is then skipped, but the calling test
    // goes on unless it checks for a fatal failure itself.
    ASSERT_FALSE(init.error) << init.error->code << " " << init.error->text;
    const sim::OperationOutcome up = rig.PowerUp();
    ASSERT_FALSE(up.error) << up.error->code << " " << up.error->text;
}

void OpsJob::FileOfBlocks(uint32_t blocks)
{
    // `image` keeps its full size, since other windows and comparisons still index it. A block
    // count at or past the end of the table leaves it unchanged.
    const auto end = image.begin() + static_cast<std::ptrdiff_t>(SectorStart(blocks));
    std::fill(end, image.end(), 0xFF);
    rig.host.ImageSet(std::vector<uint8_t>(image.begin(), end), image.size());
}

// An index past the table gives the image size, so the result also serves as the exclusive end of
// the last sector.
uint64_t OpsJob::SectorStart(uint32_t sector) const
{
    const auto& sectors = rig.records.sectors;
    return sector < sectors.size() ? sectors[sector].First() : image.size();
}

ImagePageInfo OpsJob::Window(std::vector<uint8_t>& buffer, uint32_t first, uint32_t count)
{
    // Offsets are those of the whole image, so `buffer` must reach to the window's end even when
    // the window starts late. With sectors of 8448 bytes, first 1 and count 2 give start 8448 and
    // a lastValid at 25343.
    const uint64_t start = SectorStart(first);
    const uint64_t end = first + count < rig.records.sectors.size() ? SectorStart(first + count) : image.size();
    ImagePageInfo info{};
    info.bufferStart = buffer.data() + start;
    // lastValid is inclusive. An empty window would put it before bufferStart, so it is made to
    // name the byte at `start` instead.
    info.lastValid = buffer.data() + (end > start ? end : start + 1) - 1;
    info.imageOffset = static_cast<uint32_t>(start);
    info.firstBlock = first;
    info.blockCount = count;
    return info;
}

ImagePageInfo OpsJob::Window(uint32_t first, uint32_t count)
{
    return Window(image, first, count);
}

sim::OperationOutcome OpsJob::Program(uint32_t first, uint32_t count)
{
    ImagePageInfo info = Window(first, count);
    return rig.host.RunOperation("Program", [&] { return rig.nand->Program(info); });
}

sim::OperationOutcome OpsJob::Verify(uint32_t first, uint32_t count)
{
    ImagePageInfo info = Window(first, count);
    return rig.host.RunOperation("Verify", [&] { return rig.nand->Verify(info); });
}

sim::OperationOutcome OpsJob::BlankCheck()
{
    return rig.host.RunOperation("BlankCheck", [&] { return rig.nand->BlankCheck(); });
}

sim::OperationOutcome OpsJob::Erase()
{
    return rig.host.RunOperation("Erase", [&] { return rig.nand->Erase(); });
}

sim::OperationOutcome OpsJob::Read(unsigned dut, std::vector<uint8_t>& buffer, uint32_t first, uint32_t count)
{
    // The host points the single-socket port at the DUT it reads from.
    const uint32_t status = sim::Programmer::kFpgaBase + sim::Programmer::kSocketStatus;
    const uint16_t value = rig.programmer.Read16(status);
    // Bits 8 and 9 take the DUT number less one and the others go back as read: DUT3 gives 0x0200.
    rig.programmer.Write16(status, static_cast<uint16_t>((value & ~0x0300u) | ((dut - 1) << 8)));
    ImagePageInfo info = Window(buffer, first, count);
    return rig.host.RunOperation("Read", [&] { return rig.nand->Read(info); });
}

std::vector<uint8_t> OpsJob::ImagePage(uint32_t block, uint32_t page) const
{
    const uint64_t at = SectorStart(block) + uint64_t{page} * m_pageBytes;
    return std::vector<uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(at),
                                image.begin() + static_cast<std::ptrdiff_t>(at + m_pageBytes));
}

std::vector<uint8_t> OpsJob::PartPage(unsigned dut, uint32_t block, uint32_t page)
{
    return rig.programmer.Part(dut).PageRead(block, page);
}

uint32_t OpsJob::SkipPlace(uint32_t logical, const std::set<uint32_t>& bad)
{
    uint32_t block = 0;
    // `good` counts the good blocks passed so far. With bad blocks 1 and 2, logical 1 passes block
    // 0, skips two and returns 3. There is no upper limit, so the result can lie past the device's
    // end.
    for (uint32_t good = 0;; block++) {
        if (bad.count(block))
            continue;
        if (good++ == logical)
            return block;
    }
}

::testing::AssertionResult OpsJob::SkipPlaced(unsigned dut, uint32_t first, uint32_t count,
                                              const std::set<uint32_t>& bad)
{
    for (uint32_t logical = first; logical < first + count; logical++) {
        const uint32_t block = SkipPlace(logical, bad);
        for (uint32_t page = 0; page < PagesPerBlock(); page++)
            if (PartPage(dut, block, page) != ImagePage(logical, page))
                return ::testing::AssertionFailure()
                       << "DUT" << dut << " logical " << logical << " page " << page << " not on block " << block;
    }
    return ::testing::AssertionSuccess();
}

std::set<uint32_t> OpsJob::FailedSockets() const
{
    std::set<uint32_t> failed;
    for (uint32_t socket = 1; socket <= 4; socket++)
        if (rig.host.SocketFailed(socket))
            failed.insert(socket);
    return failed;
}

std::vector<std::string> OpsJob::Violations()
{
    std::vector<std::string> seen;
    // PartitionJob::Violations removes entries by their exact text, so a change to this prefix has
    // to be made there too.
    for (unsigned dut = 1; dut <= 4; dut++)
        for (const sim::NandViolation& v : rig.programmer.Part(dut).Violations())
            seen.push_back("DUT" + std::to_string(dut) + ": " + v.What());
    for (const std::string& d : rig.programmer.Diagnostics())
        seen.push_back(d);
    return seen;
}
