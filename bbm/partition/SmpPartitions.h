// The design of the SMP partition schemes: a whole-device image (image
// block b meant for device block b) in "SMP Partition" partitions whose
// Start, End and Length are counted in pages, their number from "SMP
// Partition Number". On every socket each partition's image blocks take its
// good blocks from its Start on; a place past the partition's End is no
// place. The host selection, set once at initialisation, decides what is
// programmed. A socket is failed when a partition has more bad blocks than
// spare blocks, or when a block the host selected that holds image data
// has no place on it (a block outside every partition, one that its
// partition cannot hold).
//
// For the schemes built on it: m_table holds the partitions in blocks,
// m_dwBlockMap[d][L] is the device block of logical block L on DUT d
// (BlockMaps::kNone where there is none), m_markProgram the special-mark
// program when a scheme builds one.
#pragma once

#include "bbm/MarkProgram.h"
#include "bbm/partition/BlockMaps.h"
#include "bbm/partition/PartitionSkip.h"
#include "bbm/partition/PartitionTable.h"
#include "bbm/partition/PartitionWalk.h"

class SmpPartitions : public PartitionSkip {
public:
    using PartitionSkip::PartitionSkip;

    // phys[d] = entry `logical` of DUT d's map, for the four DUTs.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    using PartitionSkip::BlockNumTranslate;
    // The whole device.
    uint32_t NumBlocksProgGet() override;
    // The base's checks; when they pass, the maps. Nonzero when the host
    // said stop at a socket failure.
    bool BadBlocksReadNotify() override;
    // The mark program, offered once built.
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;

protected:
    static constexpr const char* kNumberFeature = "SMP Partition Number";
    static constexpr uint32_t kMarkCodes = 64;

    // Reads "SMP Partition Number" (`least` to `most`) and the partitions;
    // a Start past its End, a Length above its partition's size or a
    // partition that overlaps an earlier one is error 553 naming the setting.
    void ReadPartitions(uint32_t most, uint32_t least = 0);
    // The padding of every partition and every block outside them out of
    // the selection, one apply, the maps, and the 64-code mark program of
    // the mark settings.
    void SelectWithGapsAndMark();
    // One apply of the selection, then the maps.
    void ApplyAndAllocateMaps();
    // The placement rules; a scheme adds its own.
    virtual PartitionWalk::Rules WalkRules() const;

    PartitionTable m_table;
    BlockMaps m_dwBlockMap{m_prog_api_p};
    MarkProgram m_markProgram{m_prog_api_p};
    uint32_t m_dwPartNumber = 0;

private:
    void RequireSeparatePartitions(SchemeServices& s) const;
    bool MapBlocks();
};
