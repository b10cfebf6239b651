// The layout checks of the schemes that keep a replacement area: the first
// check that fails ends the operation with its error.
#include "bbm/BadBlockMgr.h"

void BadBlockMgr::CheckReservedArea(const ReservedArea& area, uint32_t checks, std::source_location where) const
{
    // Sums in 64 bits: an area that wraps past block 2^32 lies beyond the part.
    const uint64_t u = area.uba_start;
    const uint64_t r = area.rba_start;
    const uint64_t rba_end = r + area.rba_blocks;
    const struct {
        uint32_t check;
        bool fails;
        const char* text;
    } rules[] = {
        {CHECK_IMAGE, m_image_blocks > m_dev_blocks, "Image blks exceed device blks"},
        {CHECK_UBA, u >= m_dev_blocks, "UBA area exceeds device size."},
        {CHECK_RBA, rba_end > m_dev_blocks, "RBA area exceeds device size."},
        {CHECK_RBA_AT_END, rba_end != m_dev_blocks, "RBA area is not at the end of the device"},
        {CHECK_UBA_IN_RBA, r <= u && u <= rba_end, "UBA start block is in RBA area."},
        {CHECK_SECOND_BELOW_UBA, area.second_start < u, "Start of second partition is below UBA start"},
        {CHECK_SECOND_IN_RBA, area.second_start >= r, "Start of second partition overlaps with RBA area"},
    };
    for (const auto& rule : rules)
        if ((checks & rule.check) != 0 && rule.fails) {
            ReportError(553, rule.text, where);
            return;
        }
}
