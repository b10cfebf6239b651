// Base of the Qualcomm EFS schemes. The image holds a boot/code area in its
// first blocks, then padding, then the file-system (EFS) data from an image
// start block on; on the device the file system begins at a device start
// block, so that the blocks between the end of the boot/code area and the
// device file-system start absorb the boot/code area's bad blocks. Each
// socket's boot/code and file-system blocks skip its bad blocks; a socket
// whose bad blocks do not fit is failed.
#pragma once

#include <string>

#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/BlockMaps.h"

class EfsLayout : public BBMgr_Qualcomm {
public:
    using BBMgr_Qualcomm::BBMgr_Qualcomm;
    void Initialize() override;
    // The DUT's map entry; for a block without one, the entry of the block
    // before the image's file-system start (none when that is block 0).
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    using BBMgr_Qualcomm::BlockNumTranslate;
    // The base's checks, then the socket tests of the scheme; when the host
    // said stop at none of them, the maps.
    bool BadBlocksReadNotify() override;

protected:
    // The scheme's first socket test of DUT dut: its message, or none.
    virtual std::string FirstTest(uint32_t dut);
    // The device block of padding block `logical` on DUT dut.
    virtual uint32_t PaddingPlace(uint32_t dut, uint32_t logical);

    uint32_t m_dwImageFSStartBlock = 1023;
    uint32_t m_dwDeviceFSStartBlock = 1023;
    uint32_t m_dwFSPadding = 0;
    uint32_t m_dwBootCodeBlocks = 900;
    const char* const m_szEFSFeatureName[3] = {"EFS: Device Start block", "EFS: Image Start block",
                                               "EFS: Boot/Code Partition Size"};
    BlockMaps m_dwBlockMap{m_prog_api_p};

private:
    void RequireOrderedAreas();
    std::string PaddingTest(uint32_t dut);
    void MapBlocks(uint32_t dut);
    // Fails DUT dut once for the first image block without a device block.
    bool CheckPlaced(uint32_t dut);
};
