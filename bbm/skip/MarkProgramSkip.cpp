#include "bbm/skip/MarkProgramSkip.h"

bool MarkProgramSkip::HasSpecialBBmark()
{
    return m_markProgram.Built();
}

uint16_t* MarkProgramSkip::GetSpecialBBmark()
{
    return m_markProgram.Codes();
}
