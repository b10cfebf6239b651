#include "tests/support/MtkHarness.h"

MtkHarness::MtkHarness(Geometry g) : h(g)
{
    h.Window();
    h.host.ImageSet(h.image);
}

void MtkHarness::PutValues(uint64_t offset, const std::vector<uint32_t>& values)
{
    MtkReference::Bytes bytes;
    for (uint32_t v : values)
        for (unsigned i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    if (Swapped())
        MtkReference::SwapPairs(bytes);
    std::copy(bytes.begin(), bytes.end(), h.image.begin() + static_cast<std::ptrdiff_t>(offset));
    h.host.ImageSet(h.image);
}

uint64_t MtkHarness::BlockOffset(uint32_t block) const
{
    return uint64_t{block} * h.geometry.pagesPerBlock * h.PageBytes();
}

uint64_t MtkHarness::MainOffset(uint64_t address) const
{
    return address / MainBytes() * h.PageBytes() + address % MainBytes();
}

bool MtkHarness::Swapped()
{
    return h.geometry.width == 16 && h.host.HostFlagGet(8) == 0;
}

MtkReference::Bytes MtkHarness::Page(BadBlockMgr& scheme, uint32_t block, uint32_t page, unsigned dut, bool* patched)
{
    ImagePageInfo info = h.Window();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    unsigned char* data[4] = {};
    scheme.PageDataGet(block, page, mode, data, info);
    if (patched)
        *patched = mode == BadBlockMgr::DATA_MODE_SET;
    return MtkReference::Bytes(data[dut], data[dut] + h.PageBytes());
}

MtkReference::Bytes MtkHarness::Image(uint32_t block, uint32_t page) const
{
    const uint8_t* p = h.ImagePage(block, page);
    return MtkReference::Bytes(p, p + h.PageBytes());
}

MtkReference::Bytes MtkHarness::Expected(uint32_t block, uint32_t page,
                                         const std::function<void(MtkReference::Bytes&)>& fields,
                                         const std::optional<MtkReference::Spare>& spare)
{
    return ExpectedFrom(Image(block, page), fields, spare);
}

MtkReference::Bytes MtkHarness::ExpectedFrom(const MtkReference::Bytes& source,
                                             const std::function<void(MtkReference::Bytes&)>& fields,
                                             const std::optional<MtkReference::Spare>& spare)
{
    return MtkReference::Patched(source, MainBytes(), Swapped(), fields, spare);
}

std::set<uint32_t> BadOf(const BadBlocks& bad, unsigned dut)
{
    std::set<uint32_t> blocks;
    for (const auto& [block, mask] : bad)
        if (mask >> dut & 1)
            blocks.insert(block);
    return blocks;
}

uint32_t SkipPlace(const std::set<uint32_t>& bad, uint32_t logical)
{
    return NthGoodBlock(std::vector<uint32_t>(bad.begin(), bad.end()), logical);
}

MtkReference::PhysOf PhysIn(const std::map<uint32_t, uint32_t>& map)
{
    return [&map](uint32_t b) { return map.count(b) ? map.at(b) : 0xFFFFFFFFu; };
}

MtkReference::Spare NormalSpare(bool large, bool version2)
{
    MtkReference::Spare s;
    s.large = large;
    s.version2 = version2;
    return s;
}

MtkReference::Spare HeaderSpare(uint32_t value, bool large, bool version2, unsigned sectors, bool writeValue)
{
    MtkReference::Spare s = NormalSpare(large, version2);
    s.header = true;
    s.value = value;
    s.headerSectors = sectors;
    s.writeValue = writeValue;
    return s;
}
