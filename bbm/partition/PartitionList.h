// Base of the schemes that place a whole-device image into up to 16
// partitions given in blocks by special features: image block b is meant
// for device block b, and on every socket each partition's image blocks
// take its good blocks from its Start on. The host selection, set once at
// initialisation, decides what is programmed. The schemes differ in their
// feature names, their selection, their mark program and their messages.
//
// For the schemes built on it: m_table holds the partitions (Start, End,
// Length, Size, per-DUT bad counts, gaps); m_dwBlockMap[d][L] is the device
// block of logical block L on DUT d, BlockMaps::kNone outside every used
// partition (the last logical blocks of a partition with bad blocks, never
// selected, map past its End); m_markProgram is the special-mark program.
#pragma once

#include <vector>

#include "bbm/MarkProgram.h"
#include "bbm/partition/BBMgr_Qualcomm.h"
#include "bbm/partition/BlockMaps.h"
#include "bbm/partition/PartitionTable.h"
#include "bbm/partition/PartitionWalk.h"

class PartitionList : public BBMgr_Qualcomm {
public:
    using BBMgr_Qualcomm::BBMgr_Qualcomm;

    // phys[d] = entry `logical` of DUT d's map, for the four DUTs, active or
    // not; `logical` lies below the device block count.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    using BBMgr_Qualcomm::BlockNumTranslate;
    // The whole device: logical block L is image block L.
    uint32_t NumBlocksProgGet() override;
    // The base's checks; when they pass, the maps of every DUT. Nonzero when
    // the host said stop at any socket failure.
    bool BadBlocksReadNotify() override;
    // The mark program, offered once built.
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;

    bool IsPartitionUsed(uint32_t i) const { return m_table.IsPartitionUsed(i); }

protected:
    static constexpr uint32_t kPartitions = 16;
    static constexpr PartitionTable::Naming kQmpNames{"QMP Partition", 1};

    // BadBlockMgr::Initialize, the partitions read and checked, the gap
    // selection (PartitionSelection::TakeOutGaps) and the maps.
    void InitializeWithGaps(const PartitionTable::Naming& naming, bool applyEach);
    // Builds every DUT's map and fails the sockets that a partition does
    // not fit, and those on which a selected block that holds image data
    // has no place; answers true when the host said stop.
    bool MapBlocks();
    bool MapBlocks(SchemeServices services, const PartitionWalk::Rules& rules);
    // The socket message for a partition without room.
    virtual const char* NotEnoughMessage() const;

    // Unless built: the program of `length` codes that the mark settings
    // give (MarkProgram::SettingCodes), ended in its last code. An Offset
    // that the scan could not reach is error 553 naming the setting.
    void BuildSettingProgram(uint32_t length);
    // Unless built: a program of `length` codes with `byte_codes` on an
    // 8-bit bus and `word_codes` on a 16-bit bus.
    void BuildFixedProgram(uint32_t length, const std::vector<MarkProgram::Code>& byte_codes,
                           const std::vector<MarkProgram::Code>& word_codes);
    // Unless built: the seven codes AND, skip 4, AND, end (words 0 and 5 of
    // the spare area) in a buffer of nine.
    void BuildWords0And5Program();

    PartitionTable m_table;
    MarkProgram m_markProgram{m_prog_api_p};
    BlockMaps m_dwBlockMap{m_prog_api_p};
};
