#include "bbm/format/MtkScheme.h"

#include <algorithm>
#include <cstring>

#include "bbm/partition/PartitionTable.h"
#include "include/ByteOrder.h"
#include "include/ProgAPI.h"
#include "include/ose.h"

MtkScheme::MtkScheme(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, uint32_t firstNumber)
    : BBMgr_Qualcomm(params, bbmark_offset), m_firstNumber(firstNumber)
{
}

uint32_t MtkScheme::NumBlocksProgGet()
{
    return m_dev_blocks - m_blk_bad_max;
}

void MtkScheme::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    for (uint32_t dut = 0; dut < 4; ++dut) {
        phys[dut] = Phys(dut, logical);
        if (phys[dut] == kNoBlock)
            UnmappedTrace(logical, dut);
    }
}

void MtkScheme::UnmappedTrace(uint32_t logical, uint32_t dut)
{
    dbgprintf("unused %d blk in %d has called\n", static_cast<int>(logical), static_cast<int>(dut));
}

uint32_t MtkScheme::Phys(uint32_t dut, uint32_t logical) const
{
    return logical < m_dev_blocks ? m_dwBlockMap[dut][logical] : kNoBlock;
}

MtkLayout::BlockOf MtkScheme::BlocksOf(uint32_t dut) const
{
    return [this, dut](uint32_t logical) { return Phys(dut, logical); };
}

std::string MtkScheme::PartitionFeature(uint32_t i, const char* field) const
{
    return Text("MTK Partition %u %s", static_cast<unsigned>(i + m_firstNumber), field).c_str();
}

void MtkScheme::ReadPartition(uint32_t i, const PartitionFields& fields, bool mandatory)
{
    auto read = [&](const char* field, uint32_t& value) {
        if (!field)
            return;
        const std::string name = PartitionFeature(i, field);
        value = 0;
        if (mandatory)
            SFValueGetPrivate(name.c_str(), &value);
        else
            value = OptionalFeatureGet(name.c_str(), 0);
    };
    Partition& p = m_part[i];
    read("Start", p.start);
    read("Size", p.size);
    read(fields.code, p.code);
    read(fields.flag, p.flag);
    read(fields.budget, p.budget);
    CheckPartitionStart(i);
}

void MtkScheme::Refuse(const std::string& name, uint32_t value, const char* why, std::source_location where)
{
    SchemeServices services = Services();
    PartitionTable::Refuse(services, name, value, why, where);
}

void MtkScheme::RefuseImageValue(const char* what, uint32_t value, uint64_t offset, std::source_location where) const
{
    ReportError(553,
                Text("Image Error: %s %u at image offset 0x%llX.", what, static_cast<unsigned>(value),
                     static_cast<unsigned long long>(offset))
                    .c_str(),
                where);
}

void MtkScheme::CheckPartitionStart(uint32_t i) const
{
    if (m_part[i].Used() && m_part[i].start > m_dev_blocks)
        ReportError(553, "Partition Address exceeds device size.");
}

void MtkScheme::CheckPartitionSizes()
{
    const uint32_t programmed = m_dev_blocks - m_blk_bad_max;
    for (uint32_t i = 0; i < m_partitionCount; ++i) {
        const Partition& p = m_part[i];
        const uint64_t end = uint64_t{p.start} + p.size;
        if (!p.Used())
            continue;
        if (end > m_dev_blocks)
            Refuse(PartitionFeature(i, "Size"), p.size, "past the device end");
        if (i < m_codeParts && end > programmed)
            Refuse(PartitionFeature(i, "Size"), p.size, "past the blocks the scheme programs");
    }
}

void MtkScheme::CheckRegions(const Refusal& refuseBlocks, const Refusal& refuseRegions) const
{
    const MtkLayout::Regions& a = m_regions;
    if (a.logicalBlocks > uint64_t{MtkLayout::Regions::kCapacity} * a.count)
        refuseBlocks("more than its regions carry");
    if (uint64_t{a.logicalStart} + a.logicalBlocks + a.count > m_dev_blocks - m_blk_bad_max)
        refuseBlocks("past the blocks the scheme programs");
    if (uint64_t{a.physStart} + uint64_t{MtkLayout::Regions::kBlocks} * a.count > m_dev_blocks)
        refuseRegions("regions past the device end");
}

void MtkScheme::RequirePageRoom() const
{
    if (m_mainarea_sz_bytes < m_spare.MainBytesNeeded() || m_spare_sz_bytes < m_spare.SpareBytesNeeded())
        ReportError(552, Text("Pages of %u + %u bytes do not hold the spare layout",
                              static_cast<unsigned>(m_mainarea_sz_bytes), static_cast<unsigned>(m_spare_sz_bytes))
                             .c_str());
}

void MtkScheme::AllocateBuffers()
{
    SchemeServices services = Services();
    m_dwBlockMap.Allocate(services);
    m_pages.Allocate("Allocation of page buffers Failed.");
    for (std::vector<uint32_t>& bad : m_badInRegion)
        bad.assign(m_regions.count, 0);
}

uint32_t MtkScheme::CodeEnd() const
{
    uint32_t end = 0;
    for (uint32_t i = 0; i < m_codeParts; ++i)
        if (m_part[i].Used())
            end = m_part[i].start + m_part[i].size;
    return end;
}

void MtkScheme::ExcludeBlocks(uint32_t first, uint32_t end)
{
    for (uint32_t block = first; block < std::min(end, m_dev_blocks); ++block)
        m_prog_api_p->BlockFlagSet(1, block, 0);
}

std::vector<uint32_t> MtkScheme::ImageValues(uint64_t offset, uint32_t count) const
{
    std::vector<uint8_t> bytes(4 * size_t{count});
    std::vector<uint32_t> values(count);
    if (count == 0)
        return values;
    ImageBytesGet(offset, bytes.data(), static_cast<uint32_t>(bytes.size()));
    ExchangeForBus(bytes.data(), static_cast<uint32_t>(bytes.size()));
    for (uint32_t k = 0; k < count; ++k)
        values[k] = ByteOrder::LoadLe32(bytes.data() + 4 * k);
    return values;
}

bool MtkScheme::Fail(uint32_t dut, const char* message)
{
    const uint8_t bit = static_cast<uint8_t>(1u << dut);
    if (m_failed & bit)
        return false;
    m_failed |= bit;
    return FailSocket(dut, message);
}

bool MtkScheme::CheckFsBadBlocks()
{
    const MtkLayout::Regions& a = m_regions;
    const uint32_t allowed = MtkLayout::Regions::kCapacity * a.count - a.logicalBlocks;
    bool stop = false;
    if (a.count == 0)
        return false;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        const uint32_t bad = CountListed(dut, a.physStart, a.physStart + MtkLayout::Regions::kBlocks * a.count - 1);
        if (bad > allowed &&
            Fail(dut, Text("Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                           static_cast<int>(bad), static_cast<int>(SocketNumChange(dut + 1)), static_cast<int>(allowed))
                          .c_str()))
            stop = true;
    }
    return stop;
}

void MtkScheme::PlaceCode(uint32_t dut, const CodeWalk& walk)
{
    uint32_t* map = m_dwBlockMap[dut];
    for (uint32_t b = walk.first; b < std::min(walk.end, m_dev_blocks); ++b) {
        const uint32_t good = b - walk.offset + (b >= walk.reserveAt ? walk.reserve : 0);
        const uint32_t block = SkipFrom(dut, good, 0);
        map[b] = block < m_dev_blocks ? block : kNoBlock;
    }
    for (uint32_t j = walk.lo; j < walk.hi; ++j) {
        const Partition& previous = m_part[j - 1];
        const Partition& p = m_part[j];
        if (!p.Used() || !previous.Used() || previous.size == 0)
            continue;
        const uint32_t first = map[previous.start];
        const uint32_t last = map[previous.Last()];
        if (first == kNoBlock || last == kNoBlock)
            continue;
        uint64_t from = previous.budget != 0 ? uint64_t{first} + previous.budget : uint64_t{last} + 1;
        for (uint32_t b = p.start; b <= p.Last() && p.size != 0; ++b) {
            const uint32_t block = from < m_dev_blocks ? FirstGoodFrom(dut, static_cast<uint32_t>(from)) : kNoBlock;
            map[b] = block;
            if (block == kNoBlock)
                break;
            from = uint64_t{block} + 1;
        }
    }
}

bool MtkScheme::CheckBudgets(uint32_t dut, const CodeWalk& walk)
{
    if (walk.lo >= walk.hi)
        return false;
    for (uint32_t j = walk.lo - 1; j < walk.hi; ++j) {
        const Partition& p = m_part[j];
        if (!p.Used() || p.budget == 0 || p.size == 0)
            continue;
        const uint32_t first = Phys(dut, p.start);
        const uint32_t last = Phys(dut, p.Last());
        if (first != kNoBlock && last != kNoBlock && last - first >= p.budget)
            return Fail(dut, Text("Partition %d does not fit its budget of %u blocks on DUT%d \n",
                                  static_cast<int>(j + m_firstNumber), static_cast<unsigned>(p.budget),
                                  static_cast<int>(SocketNumChange(dut + 1)))
                                 .c_str());
    }
    return false;
}

bool MtkScheme::RequireCodePlaced(uint32_t dut, uint32_t limit)
{
    for (uint32_t i = 0; i < m_codeParts; ++i) {
        const Partition& p = m_part[i];
        for (uint32_t b = p.start; p.Used() && b - p.start < p.size; ++b)
            if (Phys(dut, b) >= limit)
                return Fail(dut, Text("No place for code block %u on DUT%d \n", static_cast<unsigned>(b),
                                      static_cast<int>(SocketNumChange(dut + 1)))
                                     .c_str());
    }
    return false;
}

uint32_t MtkScheme::CodeReach(uint32_t dut) const
{
    uint32_t reach = 0;
    for (uint32_t i = 0; i < m_codeParts; ++i) {
        const Partition& p = m_part[i];
        for (uint32_t b = p.start; p.Used() && b - p.start < p.size; ++b)
            if (Phys(dut, b) != kNoBlock)
                reach = std::max(reach, Phys(dut, b));
    }
    return reach;
}

bool MtkScheme::PlaceFs(uint32_t dut, const std::vector<uint32_t>& values)
{
    const MtkLayout::RegionSocket socket{
        [this, dut](uint32_t first, uint32_t last) { return CountListed(dut, first, last); },
        [this, dut](uint32_t s, uint32_t n) { return SkipFrom(dut, s + n, s); }};
    const uint32_t lost = MtkLayout::PlaceRegions(m_regions, [&values](uint32_t k) { return values[k]; }, socket,
                                                  m_dwBlockMap[dut], m_badInRegion[dut].data());
    if (lost == kNoBlock)
        return false;
    return Fail(dut, Text("FS area has no place for image block %u on DUT%d \n", static_cast<unsigned>(lost),
                          static_cast<int>(SocketNumChange(dut + 1)))
                         .c_str());
}

void MtkScheme::ServePatched(const uint8_t* source, Spare spare,
                             const std::function<uint32_t(uint8_t*, uint32_t)>& patch, DATA_MODE_E& mode,
                             unsigned char** data)
{
    for (uint32_t dut = 0; dut < 4; ++dut) {
        uint8_t* page = m_pages[dut];
        std::memcpy(page, source, m_page_sz_bytes);
        ExchangeForBus(page, m_page_sz_bytes);
        const uint32_t value = patch(page, dut);
        if (spare == Spare::Normal)
            m_spare.Normal(page, m_mainarea_sz_bytes, m_spare_sz_bytes);
        else if (spare == Spare::Header)
            m_spare.Header(page, m_mainarea_sz_bytes, value);
        ExchangeForBus(page, m_page_sz_bytes);
    }
    m_pages.Serve(mode, data);
}
