#include "bbm/skip/MarkProgramSkip.h"

bool MarkProgramSkip::HasSpecialBBmark()
{
    return m_pSpecialBBmark != nullptr;
}

uint16_t* MarkProgramSkip::GetSpecialBBmark()
{
    return m_pSpecialBBmark;
}

MarkProgramSkip::~MarkProgramSkip()
{
    HostBufFree(m_pSpecialBBmark);
}
