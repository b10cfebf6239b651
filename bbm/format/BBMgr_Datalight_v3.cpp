#include "bbm/format/BBMgr_Datalight_v3.h"

#include <algorithm>

#include "bbm/EccGen.h"
#include "include/ose.h"

BadBlockMgr* BBMgrDatalight_v3::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgrDatalight_v3>(params, 0);
}

BBMgrDatalight_v3::~BBMgrDatalight_v3()
{
    dbgprintf("BBMgrDatalight_v3: dtor\n");
}

uint32_t BBMgrDatalight_v3::MapSocket(uint32_t dut, uint32_t* map)
{
    const uint32_t higher = BlockMapGenerate(static_cast<int>(dut), map, true);
    return higher == kNoBlock ? kNoBlock : higher - 1;
}

uint32_t BBMgrDatalight_v3::BlockMapGenerate(int dut, uint32_t* map, bool from_top)
{
    const auto d = static_cast<uint32_t>(dut);
    BB_LIST_ENTRY* list = m_bad_blk_list[d].get();
    const uint32_t listed = m_bad_blk_listed[d];
    const uint32_t last = m_last_block;
    std::fill_n(map, MapEntries(), kFreeEntry);

    for (uint32_t i = listed; i-- > 0 && list[i].block >= m_rba_start;) {
        map[last - list[i].block] = kBadReservedEntry;
        PostEvent("RBA area bad blocks - Skt:%X Index:%X", static_cast<unsigned>(d),
                  static_cast<unsigned>(last - list[i].block));
    }

    uint32_t higher = kNoBlock;
    for (uint32_t k = 0; k + 2 < m_rba_blocks; ++k)
        if (map[k] == kFreeEntry && map[k + 1] == kFreeEntry) {
            map[k] = map[k + 1] = kBmpEntry;
            higher = last - k;
            break;
        }
    if (higher == kNoBlock)
        return kNoBlock;

    // A candidate below the reserved area has no entry: the socket cannot be served.
    uint32_t c = from_top ? last : higher - 2;
    for (uint32_t j = 0; j < listed && list[j].block < m_rba_start; ++j) {
        while (c >= m_rba_start && map[last - c] != kFreeEntry)
            --c;
        if (c < m_rba_start)
            return kNoBlock;
        list[j].value = c;
        map[last - c] = ReplacementEntry(list[j].block);
        --c;
    }
    return higher;
}

uint32_t BBMgrDatalight_v3::DclEccGenerate(const unsigned char* data, unsigned int length)
{
    const HammingParities parities = ParitiesOfBytes(data, length);
    // Address bits 3 up are the byte index, 0 to 2 the bit within the byte.
    uint32_t lines = 0;
    for (unsigned nibble = 0; nibble < 4; ++nibble)
        lines |= (~parities.Pairs(3 + 4 * nibble, 4) & 0xFF) << (8 * nibble);
    return lines << 6 | (~parities.Pairs(0, 3) & 0x3F);
}

bool BBMgrDatalight_v3::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Datalight FlashFX Pro 3.0", 0x4C, "..\\BBMgr_Datalight_v3.cpp",
                                                &Construct};
    return AnswerQuery(kScheme, question, answer);
}
