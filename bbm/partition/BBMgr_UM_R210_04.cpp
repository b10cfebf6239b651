#include "bbm/partition/BBMgr_UM_R210_04.h"

#include "include/ose.h"

namespace {
constexpr uint32_t kRequiredGoodBlock = 7;
} // namespace

BadBlockMgr* BBMgr_UM_R210_04::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_UM_R210_04>(params, 0);
}

uint32_t BBMgr_UM_R210_04::MarkPositionPerCode() const
{
    return 1;
}

bool BBMgr_UM_R210_04::IsListed(uint32_t dut, uint32_t block) const
{
    return CountListed(dut, block, block) != 0;
}

bool BBMgr_UM_R210_04::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    SchemeServices services = Services();
    PartitionWalk::Rules rules;
    rules.skipFromFirstCandidate = true;
    rules.afterRoomTest = [this](uint32_t dut) {
        if (!IsListed(dut, kRequiredGoodBlock))
            return false;
        return FailSocket(dut, Text("Block#7 is bad on DUT%d \n", static_cast<int>(SocketNumChange(dut + 1))).c_str());
    };
    PartitionWalk walk(services, m_table, m_dwBlockMap, rules);
    bool stop = false;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        walk.Clear(dut);
        if (MapFirstPartition(walk, dut))
            stop = true;
        if (walk.MapPartitions(dut, 1))
            stop = true;
    }
    return stop;
}

// Logical block L goes to device block L - DOB, up to the block before the
// partition's End, and nowhere when that block is listed bad: the target
// leaves a bad block of the first partition without its data, so those holes
// do not fail the socket.
bool BBMgr_UM_R210_04::MapFirstPartition(PartitionWalk& walk, uint32_t dut)
{
    const PartitionTable::Partition& p = m_table[0];
    if (!p.Used())
        return false;
    for (uint32_t logical = p.start; logical < p.end; ++logical) {
        const uint32_t block = logical - m_dwDataOffsetBlocks;
        const bool placed = logical >= m_dwDataOffsetBlocks && !IsListed(dut, block);
        m_dwBlockMap[dut][logical] = placed ? block : BlockMaps::kNone;
    }
    return walk.CheckPlaced(dut, 0, p.end, [this, dut](uint32_t logical) {
        return IsListed(dut, logical - m_dwDataOffsetBlocks);
    });
}

BBMgr_UM_R210_04::~BBMgr_UM_R210_04()
{
    dbgprintf("BBMgr_UM_R210_04: dtor\n");
}

bool BBMgr_UM_R210_04::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Ulmaris R210 0.4", 0xB6, "..\\BBMgr_UM_R210_04.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
