#include "bbm/partition/EfsLayout.h"

#include <algorithm>

namespace {
enum { kDeviceStart, kImageStart, kBootCodeSize };
} // namespace

void EfsLayout::Initialize()
{
    BadBlockMgr::Initialize();
    m_dwDeviceFSStartBlock = OptionalFeatureGet(m_szEFSFeatureName[kDeviceStart], m_dwDeviceFSStartBlock);
    m_dwImageFSStartBlock = OptionalFeatureGet(m_szEFSFeatureName[kImageStart], m_dwImageFSStartBlock);
    m_dwBootCodeBlocks = OptionalFeatureGet(m_szEFSFeatureName[kBootCodeSize], m_dwBootCodeBlocks);
    if (m_dwImageFSStartBlock > m_dwDeviceFSStartBlock) {
        ReportError(553, "Device FS start is less than the Image FS start.");
        return;
    }
    RequireOrderedAreas();
    m_dwFSPadding = m_dwDeviceFSStartBlock - m_dwBootCodeBlocks;
    SchemeServices services = Services();
    m_dwBlockMap.Allocate(services);
    // The host's flags take effect as they are set; no apply follows.
    for (uint32_t block = m_dwBootCodeBlocks; block < m_dwImageFSStartBlock; ++block)
        m_prog_api_p->BlockFlagSet(1, block, 0);
}

// The boot/code area ends at or before the image's file-system start, and
// the device's file-system start lies inside the device, so that the
// padding does not wrap and the maps are not written past their end.
void EfsLayout::RequireOrderedAreas()
{
    if (m_dwBootCodeBlocks > m_dwImageFSStartBlock)
        ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u, the image's file-system start)",
                              m_szEFSFeatureName[kBootCodeSize], static_cast<unsigned>(m_dwBootCodeBlocks),
                              static_cast<unsigned>(m_dwImageFSStartBlock))
                             .c_str());
    else if (m_dwDeviceFSStartBlock >= m_dev_blocks)
        ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u)", m_szEFSFeatureName[kDeviceStart],
                              static_cast<unsigned>(m_dwDeviceFSStartBlock), static_cast<unsigned>(m_dev_blocks - 1))
                             .c_str());
}

void EfsLayout::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    m_dwBlockMap.Translate(logical, phys);
    for (uint32_t dut = 0; dut < 4; ++dut)
        if (phys[dut] == BlockMaps::kNone && m_dwImageFSStartBlock != 0)
            phys[dut] = m_dwBlockMap[dut][m_dwImageFSStartBlock - 1];
}

bool EfsLayout::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    bool stop = false;
    bool failed[4] = {};
    for (uint32_t dut = 0; dut < 4; ++dut) {
        std::string message = FirstTest(dut);
        if (message.empty())
            message = PaddingTest(dut);
        failed[dut] = !message.empty();
        if (failed[dut] && FailSocket(dut, message.c_str()))
            stop = true;
    }
    if (stop)
        return true;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        MapBlocks(dut);
        if (!failed[dut] && CheckPlaced(dut))
            stop = true;
    }
    return stop;
}

std::string EfsLayout::FirstTest(uint32_t)
{
    return {};
}

std::string EfsLayout::PaddingTest(uint32_t dut)
{
    if (CountListed(dut, 0, m_dwDeviceFSStartBlock) <= m_dwFSPadding)
        return {};
    return Text("There are too many bad blocks before the FS start on the device need:%d blocks of padding on DUT%d \n",
                static_cast<int>(m_dwFSPadding), static_cast<int>(SocketNumChange(dut + 1)))
        .c_str();
}

uint32_t EfsLayout::PaddingPlace(uint32_t, uint32_t)
{
    return BlockMaps::kNone;
}

// The boot/code area from block 0, the padding as the scheme places it, and
// the file system from the device's file-system start, each past the DUT's
// listed bad blocks; entries from NumBlocksProgGet on are not written.
void EfsLayout::MapBlocks(uint32_t dut)
{
    uint32_t* map = m_dwBlockMap[dut];
    for (uint32_t logical = 0; logical < m_dwBootCodeBlocks; ++logical)
        map[logical] = SkipFrom(dut, logical, 0);
    for (uint32_t logical = m_dwBootCodeBlocks; logical < m_dwImageFSStartBlock; ++logical)
        map[logical] = PaddingPlace(dut, logical);
    const uint32_t fsFirst = std::max(m_dwImageFSStartBlock, m_dwBootCodeBlocks);
    for (uint32_t logical = fsFirst; logical < NumBlocksProgGet(); ++logical)
        map[logical] = SkipFrom(dut, logical - fsFirst + m_dwDeviceFSStartBlock, m_dwDeviceFSStartBlock);
}

bool EfsLayout::CheckPlaced(uint32_t dut)
{
    const uint32_t* map = m_dwBlockMap[dut];
    const uint32_t fsFirst = std::max(m_dwImageFSStartBlock, m_dwBootCodeBlocks);
    for (uint32_t logical = 0; logical < NumBlocksProgGet(); ++logical) {
        if ((logical >= m_dwBootCodeBlocks && logical < fsFirst) || map[logical] < m_dev_blocks)
            continue;
        const char* area = logical < m_dwBootCodeBlocks ? "Boot/code area" : "File system area";
        return FailSocket(dut, Text("%s has no place for image block %u on Skt%d\n", area,
                                    static_cast<unsigned>(logical), static_cast<int>(SocketNumChange(dut + 1)))
                                   .c_str());
    }
    return false;
}
