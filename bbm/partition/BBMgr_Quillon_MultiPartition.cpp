#include "bbm/partition/BBMgr_Quillon_MultiPartition.h"

#include <algorithm>
#include <string>

#include "include/ProgAPI.h"
#include "include/ose.h"

namespace {
constexpr const char* kOsStartFeature = "RMP: OS Image Parition Physical Block starts";
} // namespace

BBMgr_QuillonMP::BBMgr_QuillonMP(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset)
    : BadBlockMgr(params, bbmark_offset)
{
    dbgprintf("BBMgr_QuillonMP: contruct\n");
}

BadBlockMgr* BBMgr_QuillonMP::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_QuillonMP>(params, 0);
}

uint32_t BBMgr_QuillonMP::Feature(const char* name, const char* missing)
{
    uint32_t value = 0;
    if (m_prog_api_p->SpecialFeatureGet(name, &value) == 0)
        ReportError(553, missing);
    return value;
}

// The OS-image partition must lie after the tokens partition and inside the
// device, so that no reserve or place wraps past block 0 or the device end.
void BBMgr_QuillonMP::Initialize()
{
    BadBlockMgr::Initialize();
    m_dwBootCodeMaxBB =
        Feature("RMP: BootCode Parition MaxBB", "Missed Special Feature 'RMP: BootCode Parition MaxBB'");
    m_dwTokensMaxBB = Feature("RMP: Tokens Parition MaxBB", "Missed Special Feature 'RMP: Tokens Parition MaxBB'");
    m_dwTokensPhyStartBlock = Feature("RMP: Tokens Parition Physical Block starts",
                                      "Missed RMP: Tokens Parition Physical Block starts'");
    m_dwOSImagePhyStartBlock = Feature(kOsStartFeature, "Missed RMP: OS Image Parition Physical Block starts'");
    if (m_dwBootCodeMaxBB > m_dwTokensPhyStartBlock)
        ReportError(553, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
    if (m_dwTokensMaxBB >= m_dwOSImagePhyStartBlock - m_dwTokensPhyStartBlock)
        ReportError(553, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
    if (m_dwOSImagePhyStartBlock < m_dwTokensPhyStartBlock || m_dwOSImagePhyStartBlock > m_dev_blocks)
        ReportError(553, Text("Invalid setting for \"%s\": %u (from the tokens partition's start %u to the "
                              "device's %u blocks)",
                              kOsStartFeature, static_cast<unsigned>(m_dwOSImagePhyStartBlock),
                              static_cast<unsigned>(m_dwTokensPhyStartBlock), static_cast<unsigned>(m_dev_blocks))
                             .c_str());
    for (uint32_t b = m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB; b < m_dwTokensPhyStartBlock; ++b)
        m_prog_api_p->BlockFlagSet(1, b, 0);
    for (uint32_t b = m_dwOSImagePhyStartBlock - m_dwTokensMaxBB; b < m_dwOSImagePhyStartBlock; ++b)
        m_prog_api_p->BlockFlagSet(1, b, 0);
    m_prog_api_p->BlockFlagsApply();
    dbgprintf("BBMgr_QuillonMP::Initialize ()\n");
    dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", static_cast<int>(m_dwBootCodeMaxBB),
              static_cast<int>(m_dwTokensMaxBB), static_cast<int>(m_dwTokensPhyStartBlock),
              static_cast<int>(m_dwOSImagePhyStartBlock));
}

// Reserves above the bad-block limit leave the OS-image partition none.
uint32_t BBMgr_QuillonMP::NumBlocksProgGet()
{
    const uint64_t partitionReserves = uint64_t{m_dwBootCodeMaxBB} + m_dwTokensMaxBB;
    const uint32_t osReserve = m_blk_bad_max > partitionReserves ? m_blk_bad_max - static_cast<uint32_t>(partitionReserves) : 0;
    const uint32_t room = m_dev_blocks - std::min(osReserve, m_dev_blocks);
    return std::min(m_image_blocks, room);
}

uint32_t BBMgr_QuillonMP::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

bool BBMgr_QuillonMP::InReserve(uint32_t logical) const
{
    const bool boot = logical < m_dwTokensPhyStartBlock && logical >= m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB;
    const bool tokens = logical < m_dwOSImagePhyStartBlock && logical >= m_dwOSImagePhyStartBlock - m_dwTokensMaxBB;
    return boot || tokens;
}

void BBMgr_QuillonMP::BlockNumTranslate(uint32_t logical, uint32_t* phys)
{
    if (InReserve(logical)) {
        const uint32_t spare = HighestGoodOnAll(m_dev_blocks);
        std::fill_n(phys, 4, spare != kNoBlock && spare >= NumBlocksProgGet() ? spare : kNoBlock);
        return;
    }
    const uint32_t start = logical < m_dwTokensPhyStartBlock    ? 0
                           : logical < m_dwOSImagePhyStartBlock ? m_dwTokensPhyStartBlock
                                                                : m_dwOSImagePhyStartBlock;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        phys[dut] = SkipFrom(dut, logical, start);
        if (phys[dut] >= m_dev_blocks)
            phys[dut] = kNoBlock;
    }
}

// At most one message per socket for the boot-code or tokens partition; a
// socket whose OS image does not fit before the device end fails too.
bool BBMgr_QuillonMP::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify())
        return true;
    bool stop = false;
    uint8_t failed = 0;
    for (uint32_t dut = 0; dut < 4; ++dut) {
        const uint32_t boot = m_dwTokensPhyStartBlock != 0 ? CountListed(dut, 0, m_dwTokensPhyStartBlock - 1) : 0;
        const uint32_t tokens = m_dwOSImagePhyStartBlock != m_dwTokensPhyStartBlock
                                    ? CountListed(dut, m_dwTokensPhyStartBlock, m_dwOSImagePhyStartBlock - 1)
                                    : 0;
        const int socket = static_cast<int>(SocketNumChange(dut + 1));
        std::string message;
        if (boot > m_dwBootCodeMaxBB)
            message = Text("There are too many bad blocks#%d in bootcode partition on DUT%d \n", static_cast<int>(boot),
                           socket)
                          .c_str();
        else if (tokens > m_dwTokensMaxBB)
            message = Text("There are too many bad blocks#%d in tokens partition on DUT%d \n",
                           static_cast<int>(tokens), socket)
                          .c_str();
        if (message.empty())
            continue;
        failed |= static_cast<uint8_t>(1u << dut);
        if (FailSocket(dut, message.c_str()))
            stop = true;
    }
    const auto osImage = [this](uint32_t, uint32_t dut) {
        return std::string(Text("There are too many bad blocks#%d in OS image partition on DUT%d \n",
                                static_cast<int>(CountListed(dut, m_dwOSImagePhyStartBlock, m_dev_blocks - 1)),
                                static_cast<int>(SocketNumChange(dut + 1)))
                               .c_str());
    };
    return FailUnplacedBlocks(osImage, failed) || stop;
}

BBMgr_QuillonMP::~BBMgr_QuillonMP()
{
    dbgprintf("BBMgr_QuillonMP: dtor\n");
}

bool BBMgr_QuillonMP::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Quillon MultiPartition", 0x5D,
                                                "..\\BBMgr_Quillon_MultiPartition.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
