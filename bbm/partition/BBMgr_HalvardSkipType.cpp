#include "bbm/partition/BBMgr_HalvardSkipType.h"

#include "bbm/partition/PartitionWalk.h"
#include "include/ose.h"

namespace {
constexpr const char* kLengthFeature = "Halvard FileSystem Partition Length";
constexpr uint32_t kBootBlocks = 8;
constexpr uint32_t kBootImageBlocks = 4;
} // namespace

BBMgr_HalvardSkipType::BBMgr_HalvardSkipType(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : PartitionSkip(params, bbmark_offset)
{
    dbgprintf("BBMgr_HalvardSkipType: construct\n");
}

BadBlockMgr* BBMgr_HalvardSkipType::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_HalvardSkipType>(params, 0);
}

// The file system's image blocks follow the boot partition's four in the
// image. A socket may hold as many bad blocks in a partition as it has
// blocks beyond its image blocks: the lists hold at most "BB: max allowed"
// blocks, so that limit needs no test of its own.
void BBMgr_HalvardSkipType::Initialize()
{
    dbgprintf("*******StdNand was built at %s*******************\n", __TIME__);
    BadBlockMgr::Initialize();
    const uint32_t length = OptionalFeatureGet(kLengthFeature, m_dev_blocks - m_blk_bad_max - kBootBlocks);
    if (length > m_dev_blocks - kBootBlocks) {
        ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u)", kLengthFeature,
                              static_cast<unsigned>(length), static_cast<unsigned>(m_dev_blocks - kBootBlocks))
                             .c_str());
        return;
    }
    m_table.Clear();
    m_table.Add(0, kBootBlocks - 1, kBootImageBlocks, 0);
    m_table.Add(kBootBlocks, m_dev_blocks - 1, length, kBootImageBlocks);
    const uint32_t dataEnd = kBootImageBlocks + length;
    for (uint32_t block = 0; block < m_dev_blocks; ++block)
        m_prog_api_p->BlockFlagSet(1, block, block < dataEnd ? 1 : 0);
    m_prog_api_p->BlockFlagsApply();
    SchemeServices services = Services();
    m_dwBlockMap.Allocate(services);
    if (m_dev_word_size == 2)
        PostEvent("Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping "
                  "function under 16bit mode.\n");
}

void BBMgr_HalvardSkipType::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    m_dwBlockMap.Translate(logical, phys);
}

uint32_t BBMgr_HalvardSkipType::NumBlocksProgGet()
{
    return m_image_blocks < m_dev_blocks ? m_image_blocks : m_dev_blocks;
}

// The boot walk places logical blocks 0 to 7 from block 0; the file system
// then places logical blocks 4 onward from block 8, over the boot walk's 4
// to 7.
bool BBMgr_HalvardSkipType::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    SchemeServices services = Services();
    PartitionWalk::Rules rules;
    rules.notEnough = "Not enough blocks in partition %d on skt %d \n";
    rules.endAssert = "assert failed: endPart < m_dev_blocks";
    rules.startAssert = "assert failed: logBlock >= 0";
    return PartitionWalk(services, m_table, m_dwBlockMap, rules).MapAll();
}

BBMgr_HalvardSkipType::~BBMgr_HalvardSkipType()
{
    dbgprintf("BBMgr_HalvardSkipType: dtor\n");
}

bool BBMgr_HalvardSkipType::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Mixed style Multiple Partition", 0xCB,
                                                "..\\BBMgr_HalvardSkipType.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
