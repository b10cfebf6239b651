/*
 * Turns a simulated part into a dump stream and a dump file back into a part, both as whole pages
 * from block 0. UsedBlocks gives a block count that suits DumpBlocks, which cuts the part's own
 * full dump short. PreloadCheck has to come before Preload, which relies on whole pages that fit
 * the part.
 */
#include "tools/runner/PartDump.h"

#include <algorithm>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace runner {
namespace {

// Passes the first `limit` bytes written to it on to `target` and drops the
// rest, so that the part's own dump gives a prefix of itself.
class PrefixBuffer : public std::streambuf {
public:
    PrefixBuffer(std::streambuf* target, uint64_t limit) : m_target(target), m_left(limit) {}

protected:
    // Claims all n bytes even when some are dropped, because a short count would put the dumping
    // stream into a failed state. With 100 bytes left, a write of 2112 passes on 100 and still
    // returns 2112.
    std::streamsize xsputn(const char* bytes, std::streamsize n) override
    {
        const std::streamsize pass = static_cast<std::streamsize>(std::min<uint64_t>(static_cast<uint64_t>(n), m_left));
        if (pass > 0 && m_target->sputn(bytes, pass) != pass)
            return 0;
        m_left -= static_cast<uint64_t>(pass);
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

private:
    std::streambuf* m_target;
    uint64_t m_left;
};

} // namespace

// Scans down from the end and returns a count, not an index: when block 5 is the last in use, the
// result is 6.
uint32_t UsedBlocks(const sim::NandPart& part)
{
    const sim::NandGeometry& g = part.Geometry();
    for (uint32_t block = g.blocks; block > 0; --block)
        if (!part.BlockBlank(block - 1))
            return block;
    return 0;
}

void DumpBlocks(const sim::NandPart& part, uint32_t blocks, std::ostream& out)
{
    const sim::NandGeometry& g = part.Geometry();
    PrefixBuffer prefix(out.rdbuf(), uint64_t{blocks} * g.pagesPerBlock * g.PageBytes());
    std::ostream limited(&prefix);
    part.Dump(limited);
    // The prefix buffer writes to out's buffer directly, past out's own state, so a failure has to
    // be carried over.
    if (!limited)
        out.setstate(std::ios::badbit);
}

void PreloadCheck(const InputFile& in, const sim::NandGeometry& g)
{
    const uint64_t partBytes = uint64_t{g.Pages()} * g.PageBytes();
    if (in.Size() % g.PageBytes())
        in.Fail(std::to_string(in.Size()) + " bytes is not a whole number of " + std::to_string(g.PageBytes()) +
                "-byte pages (main and spare, as the dumps are)");
    if (in.Size() > partBytes)
        in.Fail("is larger than the part: " + std::to_string(in.Size()) + " bytes, at most " +
                std::to_string(partBytes));
}

void Preload(sim::NandPart& part, InputFile& in)
{
    const sim::NandGeometry& g = part.Geometry();
    std::vector<uint8_t> page(g.PageBytes());
    // With 64 pages per block, row 130 goes to block 2, page 2.
    for (uint64_t row = 0; row < in.Size() / g.PageBytes(); ++row) {
        in.Read(page.data(), page.size());
        part.PageLoad(static_cast<uint32_t>(row / g.pagesPerBlock), static_cast<uint32_t>(row % g.pagesPerBlock),
                      page.data());
    }
}

} // namespace runner
