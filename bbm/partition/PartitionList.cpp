#include "bbm/partition/PartitionList.h"

#include "bbm/partition/PartitionSelection.h"

void PartitionList::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    m_dwBlockMap.Translate(logical, phys);
}

uint32_t PartitionList::NumBlocksProgGet()
{
    return m_dev_blocks;
}

bool PartitionList::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    return MapBlocks();
}

bool PartitionList::HasSpecialBBmark()
{
    return m_markProgram.Built();
}

uint16_t* PartitionList::GetSpecialBBmark()
{
    return m_markProgram.Codes();
}

void PartitionList::InitializeWithGaps(const PartitionTable::Naming& naming, bool applyEach)
{
    BadBlockMgr::Initialize();
    SchemeServices services = Services();
    m_table.Read(services, naming, kPartitions);
    m_table.RequireConsecutive(services);
    PartitionSelection::TakeOutGaps(*m_prog_api_p, m_dev_blocks, m_table, applyEach);
    m_dwBlockMap.Allocate(services);
}

bool PartitionList::MapBlocks()
{
    PartitionWalk::Rules rules;
    rules.notEnough = NotEnoughMessage();
    return MapBlocks(Services(), rules);
}

// With no partition in use the selection keeps every block, and none has
// a place: a socket is failed for image data there as for data that a
// partition cannot hold.
bool PartitionList::MapBlocks(SchemeServices services, const PartitionWalk::Rules& rules)
{
    PartitionWalk walk(services, m_table, m_dwBlockMap, rules);
    const bool stop = walk.MapAll();
    const auto unplaced = [this](uint32_t logical, uint32_t dut) {
        return m_table.UnplacedLine(logical, SocketNumChange(dut + 1));
    };
    return FailUnplacedBlocks(unplaced, walk.FailedMask()) || stop;
}

const char* PartitionList::NotEnoughMessage() const
{
    return "Not enough blocks in partition %d on DUT%d \n";
}

void PartitionList::BuildSettingProgram(uint32_t length)
{
    SettingMarkProgramBuild(m_markProgram, length);
}

void PartitionList::BuildFixedProgram(uint32_t length, const std::vector<MarkProgram::Code>& byte_codes,
                                      const std::vector<MarkProgram::Code>& word_codes)
{
    if (m_markProgram.Built())
        return;
    if (m_dev_word_size == 1)
        m_markProgram.Build(length, byte_codes);
    else if (m_dev_word_size == 2)
        m_markProgram.Build(length, word_codes);
    else
        BusWidthError();
}

void PartitionList::BuildWords0And5Program()
{
    BuildFixedProgram(9, {{0, SPMARK_AND_LOW}, {5, SPMARK_AND_LOW}, {6, SPMARK_END}},
                      {{0, SPMARK_AND_WORD}, {5, SPMARK_AND_WORD}, {6, SPMARK_END}});
}
