#include "bbm/partition/BBMgr_Skip_MPF_OMAP.h"

#include "include/ose.h"

BadBlockMgr* BBMgr_Skip_MPF_OMAP::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructScheme<BBMgr_Skip_MPF_OMAP>(params, 0);
}

// By main-area bytes; other page sizes take one code per spare byte.
uint32_t BBMgr_Skip_MPF_OMAP::MarkCodes() const
{
    switch (m_mainarea_sz_bytes) {
    case 512:
        return 16;
    case 2048:
        return 64;
    case 4096:
        return 224;
    }
    return m_spare_sz_bytes;
}

const char* BBMgr_Skip_MPF_OMAP::NotEnoughMessage() const
{
    return "Not enough blocks in partition %d on SKT %d \n";
}

BBMgr_Skip_MPF_OMAP::~BBMgr_Skip_MPF_OMAP()
{
    dbgprintf("BBMgr_Skip_MPF_OMAP: dtor\n");
}

bool BBMgr_Skip_MPF_OMAP::QueryBBScheme(BB_SUPPORT_QUERY_E question, void** answer)
{
    static constexpr BB_SCHEME_IDENTITY kScheme{"Qualcomm Multiple Partition style", 0xD9,
                                                "..\\BBMgr_Skip_MPF_OMAP.cpp", &Construct};
    return AnswerQuery(kScheme, question, answer);
}
