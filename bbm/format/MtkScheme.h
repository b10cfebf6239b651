// What the MediaTek schemes share: up to 16 partitions from special
// features, the code area placed by skipping bad blocks (with per-partition
// budgets of physical blocks where the layout has them), the file-system
// area placed region by region, per-DUT block maps (a logical block without
// a place translates to no block, so that no two share a device block), the
// checks of the settings and image values against the part, and the pages
// patched per socket in plain byte order and handed out in bus order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bbm/SocketPages.h"
#include "bbm/format/MtkLayout.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/BlockMaps.h"

class MtkScheme : public BBMgr_Qualcomm {
public:
    // The device less the most bad blocks a socket may have.
    uint32_t NumBlocksProgGet() override;
    // The maps; a block that the layout does not place has no block.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;

protected:
    // The record, the mark offset, and the number of the first partition in
    // the features' names.
    MtkScheme(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, uint32_t firstNumber);

    static constexpr uint32_t kPartitions = 16;

    struct Partition {
        uint32_t start = kNoBlock; // logical first block; kNoBlock: not used
        uint32_t size = 0;
        uint32_t code = 0;         // code flag
        uint32_t flag = 0;         // mapping flag, or attribute bits
        uint32_t budget = 0;       // physical blocks reserved (0: none)

        bool Used() const { return start != kNoBlock; }
        uint32_t Last() const { return start + size - 1; }
    };

    // The placement of the code area on one socket: logical blocks first to
    // end - 1 on the (b - offset)-th good block, `reserve` more from
    // reserveAt on; then the partitions lo to hi - 1 each from its
    // predecessor's budget end (or the block after its last block) on.
    struct CodeWalk {
        uint32_t first = 0;
        uint32_t offset = 0;
        uint32_t end = 0;
        uint32_t reserveAt = kNoBlock;
        uint32_t reserve = 0;
        uint32_t lo = 0;
        uint32_t hi = 0;
    };

    // "MTK Partition <number of partition i> <field>".
    std::string PartitionFeature(uint32_t i, const char* field) const;
    // The fields of a partition's features after its start and size: the
    // code flag, the mapping flag or attribute bits, the budget; a null name
    // is not read.
    struct PartitionFields {
        const char* code;
        const char* flag;
        const char* budget;
    };
    // Reads partition i's features in that order, each mandatory or 0 when
    // absent, and checks its start.
    void ReadPartition(uint32_t i, const PartitionFields& fields, bool mandatory);

    // Error 553 "Invalid setting for "<name>": <value> (<why>)".
    void Refuse(const std::string& name, uint32_t value, const char* why,
                std::source_location where = std::source_location::current());
    // Error 553 for a value read from the image at `offset`.
    void RefuseImageValue(const char* what, uint32_t value, uint64_t offset,
                          std::source_location where = std::source_location::current()) const;

    // Error 553 "Partition Address exceeds device size." for a used
    // partition's start past the device end.
    void CheckPartitionStart(uint32_t i) const;
    // A used partition ends inside the part; a code partition (one below
    // the code partition count) also below the blocks the scheme programs.
    void CheckPartitionSizes();
    // The file-system area holds its logical blocks in its regions' room,
    // its logical blocks (pattern images included) lie below the blocks the
    // scheme programs, and its regions inside the part; each refusal names
    // the setting or image value of L, or of the regions.
    using Refusal = std::function<void(const char* why)>;
    void CheckRegions(const Refusal& refuseBlocks, const Refusal& refuseRegions) const;
    // Error 552 unless a page holds what the spare layout reads and writes.
    void RequirePageRoom() const;
    // The maps, the page buffers and the per-DUT region counts.
    void AllocateBuffers();
    // The end of the last used code partition, or 0.
    uint32_t CodeEnd() const;
    // Selection 1: excludes blocks first to end - 1 (clipped to the device).
    void ExcludeBlocks(uint32_t first, uint32_t end);

    // `count` little-endian 32-bit image values from `offset`, the bytes
    // put into plain order first.
    std::vector<uint32_t> ImageValues(uint64_t offset, uint32_t count) const;
    uint32_t ImageValue(uint64_t offset) const { return ImageValues(offset, 1)[0]; }

    // Power-up: clears the record of DUTs failed by the placement.
    void BeginPlacement() { m_failed = 0; }
    // Fails DUT dut once in a power-up; true when the host said stop.
    bool Fail(uint32_t dut, const char* message);
    // DUT dut failed in this power-up's placement.
    bool Failed(uint32_t dut) const { return (m_failed >> dut & 1) != 0; }
    // The file-system area's listed bad blocks on each DUT against the room
    // its regions leave after its logical blocks; true on a stop.
    bool CheckFsBadBlocks();
    // DUT dut's map of the code area as `walk` lays it out.
    void PlaceCode(uint32_t dut, const CodeWalk& walk);
    // A DUT whose budgeted partition lo - 1 to hi - 1 outgrows its budget
    // (overlapping the next partition) fails; true on a stop.
    bool CheckBudgets(uint32_t dut, const CodeWalk& walk);
    // Every block of the code partitions placed below `limit`, else the DUT
    // fails; true on a stop.
    bool RequireCodePlaced(uint32_t dut, uint32_t limit);
    // The region placement of the file-system area with the placement
    // values; true on a stop.
    bool PlaceFs(uint32_t dut, const std::vector<uint32_t>& values);
    // The highest device block that a code partition's block took, or 0.
    uint32_t CodeReach(uint32_t dut) const;
    uint32_t FsStart() const { return m_regions.logicalStart; }
    // The first of the pattern images, F + L.
    uint32_t PatternStart() const { return m_regions.logicalStart + m_regions.logicalBlocks; }
    // The map of DUT dut for logical block b; kNoBlock past the device.
    uint32_t Phys(uint32_t dut, uint32_t logical) const;
    // Answers whether DUT dut lists `block`.
    bool IsListed(uint32_t dut, uint32_t block) const { return CountListed(dut, block, block) != 0; }

    enum class Spare { None, Normal, Header };
    // Each DUT's page: a copy of `source` (main and spare) in plain byte
    // order, patched by `patch` (which answers a header page's value), its
    // spare area as asked, then in bus order; handed out in DATA_MODE_SET.
    void ServePatched(const uint8_t* source, Spare spare, const std::function<uint32_t(uint8_t*, uint32_t)>& patch,
                      DATA_MODE_E& mode, unsigned char** data);
    // The socket's block numbers for a page being built.
    MtkLayout::BlockOf BlocksOf(uint32_t dut) const;

    // A developer's trace for a logical block without a place.
    virtual void UnmappedTrace(uint32_t logical, uint32_t dut);

    uint32_t m_firstNumber;
    Partition m_part[kPartitions];
    uint32_t m_partitionCount = kPartitions;
    uint32_t m_codeParts = 0; // n: the partitions below it are code partitions
    bool m_fsArea = false;
    // P, R, F (the device's block count when there is no file-system area)
    // and L.
    MtkLayout::Regions m_regions;
    MtkLayout::SpareLayout m_spare;
    BlockMaps m_dwBlockMap{m_prog_api_p};
    SocketPages m_pages{*this};
    std::vector<uint32_t> m_badInRegion[4];

private:
    uint8_t m_failed = 0;
};
