#include "bbm/partition/SmpPartitions.h"

#include "bbm/partition/PartitionSelection.h"
#include "include/ProgAPI.h"

void SmpPartitions::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    m_dwBlockMap.Translate(logical, phys);
}

uint32_t SmpPartitions::NumBlocksProgGet()
{
    return m_dev_blocks;
}

bool SmpPartitions::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    return MapBlocks();
}

bool SmpPartitions::HasSpecialBBmark()
{
    return m_markProgram.Built();
}

uint16_t* SmpPartitions::GetSpecialBBmark()
{
    return m_markProgram.Codes();
}

void SmpPartitions::ReadPartitions(uint32_t most, uint32_t least)
{
    SchemeServices s = Services();
    SFValueGetPrivate(kNumberFeature, &m_dwPartNumber);
    if (m_dwPartNumber > most || m_dwPartNumber < least) {
        const std::string why = m_dwPartNumber > most ? Text("at most %u", static_cast<unsigned>(most)).c_str()
                                                      : Text("at least %u", static_cast<unsigned>(least)).c_str();
        PartitionTable::Refuse(s, kNumberFeature, m_dwPartNumber, why.c_str());
        return;
    }
    m_table.Read(s, {"SMP Partition", 1}, m_dwPartNumber, m_pages_per_block);
    for (uint32_t i = 0; i < m_table.Count(); ++i) {
        const PartitionTable::Partition& p = m_table[i];
        const PartitionTable::Field field = p.start > p.end ? PartitionTable::kStart : PartitionTable::kLength;
        if (p.start <= p.end && p.length <= p.size)
            continue;
        const std::string name = m_table.FeatureName(i, field);
        PartitionTable::Refuse(s, name, OptionalFeatureGet(name.c_str()),
                               field == PartitionTable::kStart ? "past the partition's End"
                                                               : "more blocks than the partition holds");
        return;
    }
    RequireSeparatePartitions(s);
}

// A partition that shares blocks with an earlier one would have both place
// image blocks on the shared blocks.
void SmpPartitions::RequireSeparatePartitions(SchemeServices& s) const
{
    for (uint32_t i = 0; i < m_table.Count(); ++i)
        for (uint32_t k = 0; k < i; ++k) {
            if (m_table[i].start > m_table[k].end || m_table[k].start > m_table[i].end)
                continue;
            const std::string name = m_table.FeatureName(i, PartitionTable::kStart);
            PartitionTable::Refuse(s, name, OptionalFeatureGet(name.c_str()),
                                   Text("its blocks overlap those of partition %u", static_cast<unsigned>(k + 1))
                                       .c_str());
            return;
        }
}

void SmpPartitions::SelectWithGapsAndMark()
{
    PartitionSelection::TakeOutPadding(*m_prog_api_p, m_table, 0);
    PartitionSelection::TakeOutOutside(*m_prog_api_p, m_dev_blocks, m_table);
    ApplyAndAllocateMaps();
    SettingMarkProgramBuild(m_markProgram, kMarkCodes);
}

void SmpPartitions::ApplyAndAllocateMaps()
{
    m_prog_api_p->BlockFlagsApply();
    SchemeServices s = Services();
    m_dwBlockMap.Allocate(s);
}

PartitionWalk::Rules SmpPartitions::WalkRules() const
{
    PartitionWalk::Rules rules;
    rules.withinPartition = true;
    return rules;
}

bool SmpPartitions::MapBlocks()
{
    SchemeServices s = Services();
    PartitionWalk walk(s, m_table, m_dwBlockMap, WalkRules());
    const bool stop = walk.MapAll();
    const auto unplaced = [this](uint32_t logical, uint32_t dut) {
        return m_table.UnplacedLine(logical, SocketNumChange(dut + 1));
    };
    return FailUnplacedBlocks(unplaced, walk.FailedMask()) || stop;
}
