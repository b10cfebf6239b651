// Base of the skip schemes that build a special-mark program for the
// bad-block scan. The program lives in a host buffer from Initialize to the
// destructor.
#pragma once

#include "bbm/MarkProgram.h"
#include "bbm/skip/SkipPlacement.h"

class MarkProgramSkip : public SkipPlacement {
public:
    using SkipPlacement::SkipPlacement;
    // Offered once built: without host memory the scan keeps its own mark test.
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;

protected:
    MarkProgram m_markProgram{m_prog_api_p};
    // The program's buffer, which the schemes take from the host and fill.
    uint16_t*& m_pSpecialBBmark = m_markProgram.Buffer();
};
