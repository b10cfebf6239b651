#include "bbm/skip/MlcPageSkip.h"

void MlcPageSkip::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char** data,
                              ImagePageInfo& info)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_GANG;
    if (block == 0 && Block0PageLeftOut(page))
        for (unsigned d = 0; d < 4; ++d)
            data[d] = nullptr;
}

bool MlcPageSkip4To9::Block0PageLeftOut(uint32_t page) const
{
    return (page >= 4 && page <= 9) || page == 126 || page == 127;
}
