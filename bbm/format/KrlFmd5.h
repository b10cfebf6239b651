// The FMD version 5 placement of MTK KRL/QV2/JX5 Style. Partition 0 goes by
// the skip from block 0; the later code partitions on the physical blocks
// that a block list in the image names, past the socket's bad ones. The file
// system lies on disks of regions, each described by a header in the image:
// header blocks (not programmed), a remap block that receives the region's
// mapping table, and data blocks at the physical blocks of the region's entry
// table; a data block whose block is bad takes the next reserved block of its
// group, and the remap block's mapping table records each replacement.
//
// Every region header is checked before it is used: a word that would divide
// by zero, index past a table, leave the part or not move the walk on is
// error 553 naming its image offset.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/format/MtkScheme.h"

class KrlFmd5 : public MtkScheme {
protected:
    using MtkScheme::MtkScheme;

    // Initialize: reads and checks every region header, before any change
    // of the selection; then takes each region's header blocks out of the
    // selection and its remap block in.
    void MakeFSData();
    void SelectFsRegions();
    // Power-up: the maps, the map-table indexes and the replacement records
    // of every DUT; true when the host said stop at a socket failure.
    bool FMD5MapBlocks();
    // Block list value k: the physical block at main-area byte
    // m_MapTableOffset + 4 + 4k.
    uint32_t GetBlkDataInFile(uint32_t k) const;
    // Mapping table page p of region r's remap block for DUT dut, in plain
    // byte order.
    void MakeMappingTablePage(uint8_t* page, uint32_t dut, uint32_t p, uint32_t region) const;
    // The region whose remap block is logical block `block`, or -1.
    int RemapRegion(uint32_t block) const;
    // Region r's mapping table size in bytes.
    uint32_t TableBytes(uint32_t region) const { return m_fsRegions[region].tableBytes; }
    // The map-table index of logical block b on DUT dut; kNoBlock when none.
    uint32_t RemapIndex(uint32_t dut, uint32_t logical) const;

    BlockMaps m_dwReMapIndex{m_prog_api_p};
    uint32_t m_MapTableOffset = 0;
    // Format 1: the file system's disks are the partitions from index n on;
    // else one disk from F of L blocks.
    bool m_partitionDisks = false;

private:
    // What a region header gives.
    struct RegionHeader {
        uint32_t first = 0;          // logical block of the first header block
        uint32_t headerBlocks = 0;   // h
        uint32_t groups = 0;         // GroupNum
        uint32_t dataBlocks = 0;     // DataBlknum
        uint32_t reservedStart = 0;  // RvdBlkStartAddr
        uint32_t tableBytes = 0;     // mapping table size
        std::vector<uint32_t> entries; // (physical block << 8) | group

        uint32_t RemapBlock() const { return first + headerBlocks; }
        uint32_t DataBlock(uint32_t u) const { return first + headerBlocks + 1 + u; }
        uint32_t Blocks() const { return headerBlocks + dataBlocks + 1; }
    };
    // A region as the pages need it (m_logical_remap_blk).
    struct FsRegion {
        uint32_t first;
        uint32_t remapBlock;
        uint32_t tableBytes;
        uint32_t groups;
        bool firstDisk;
    };
    // One replacement of a data block: region, data block index u, group g
    // and the entry index j of the reserved block taken.
    struct Record {
        uint32_t region;
        uint32_t u;
        uint32_t group;
        uint32_t j;
    };
    // A disk of the file system: its first logical block and its blocks.
    struct Disk {
        uint32_t start;
        uint32_t blocks;
    };

    std::vector<Disk> Disks() const;
    RegionHeader ReadRegion(uint32_t first) const;
    uint64_t BlockOffset(uint32_t block) const;
    // Each returns true when the host said stop at a socket failure.
    bool PlaceCodeFromList(uint32_t dut);
    bool PlaceRegion(uint32_t dut, uint32_t region, const RegionHeader& header);

    std::vector<FsRegion> m_fsRegions;
    std::vector<Record> m_records[4];
};
