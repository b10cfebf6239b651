/*
 * Turns raw evidence of a failed job into a sentence for the user. PartCause works alone, on the
 * last status word a DUT returned and the miscompare that went with it. The other three form a
 * chain: ImageMarkFound takes block and page from the event log, ImagePageMarked looks that page
 * up in the host's image, and ImageMarkCause words the answer. They share no state, and an empty
 * result means that the evidence shows no such cause.
 */
#include "tools/runner/FailureCause.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "tools/runner/ModuleText.h"

namespace runner {
namespace {

constexpr uint16_t kNotProtected = 0x80;  // status bit 7: 0 while the part is write protected
constexpr const char* kMarkLine = "Datafile has invalid bad block mark: blk=";

} // namespace

std::string PartCause(const sim::MiscompareRecord& m, const sim::MiscompareContext& context, unsigned dut,
                      uint16_t readyBit)
{
    // DUTs count from 1 and the array from 0, so `dut` must not be 0. Without a status word
    // nothing can be told.
    const std::optional<uint16_t> status = context.lastWords[dut - 1];
    if (!status)
        return "";
    const bool ready = (*status & readyBit) != 0;
    // The busy wait reports value 0 after its status polls; an erase
    // reports the ready-and-passed status it compared with. A program's
    // status may come from the sequencer, which the DUT's word does not
    // show, and other operations compare data, not status.
    const bool busyWait = m.value == 0 && m.op == AlgorithmTypes::READ;
    // With a ready bit of 0x40 an erase compares with 0xC0. A status of 0x80 then means never
    // ready, 0x40 means write protected, and 0xC1 gives no cause.
    const bool eraseStatus = m.op == AlgorithmTypes::ERASE && m.value == (readyBit | kNotProtected);
    // Readiness is judged first: a busy part whose bit 7 is also clear is reported as not ready.
    if ((busyWait || eraseStatus) && !ready)
        return "the part never became ready";
    if (eraseStatus && !(*status & kNotProtected))
        return "the part is write protected (status)";
    return "";
}

std::optional<ImageMark> ImageMarkFound(const std::vector<std::string>& entries, size_t from)
{
    // A `from` at or past the end finds nothing. An entry may hold several lines, and each is
    // searched.
    for (size_t i = from; i < entries.size(); ++i) {
        std::istringstream lines(entries[i]);
        for (std::string line; std::getline(lines, line);) {
            // The text may stand anywhere in the line. Both numbers must parse, or the search goes
            // on with the next line.
            const size_t at = line.find(kMarkLine);
            unsigned block = 0, page = 0;
            if (at != std::string::npos && std::sscanf(line.c_str() + at, "Datafile has invalid bad block mark: "
                                                                          "blk=%u, page=%u",
                                                       &block, &page) == 2)
                return ImageMark{Trimmed(line), block, page};
        }
    }
    return std::nullopt;
}

bool ImagePageMarked(const std::vector<uint8_t>& image, const sim::NandGeometry& geometry, const ImageMark& mark,
                     const StdNand* nand)
{
    // With 64 pages of 2112 bytes to a block, block 2 page 3 starts at (128 + 3) * 2112 = 276672.
    // The product is formed in size_t, so that it does not wrap at 32 bits.
    const size_t at = (size_t{mark.block} * geometry.pagesPerBlock + mark.page) * geometry.PageBytes();
    if (at + geometry.PageBytes() > image.size())
        return false;
    const uint8_t* spare = image.data() + at + geometry.mainBytes;
    // The whole spare area counts unless the part is known and uses the plain mark position.
    size_t first = 0, count = geometry.spareBytes;
    if (nand && !nand->m_bb_mgr_p->HasSpecialBBmark()) {
        const size_t wordBytes = nand->m_DataWidth / 8;
        // The mark offset counts data words: on a 16-bit part offset 1 means spare bytes 2 and 3.
        first = size_t{nand->m_BadBlkmarkOffset} * wordBytes;
        count = wordBytes;
    }
    // The range is cut to the spare area; an offset beyond it leaves no bytes to test, so the
    // answer is false.
    const size_t end = std::min<size_t>(first + count, geometry.spareBytes);
    return std::any_of(spare + std::min(first, end), spare + end, [](uint8_t b) { return b != 0xFF; });
}

std::string ImageMarkCause(const ImageMark& mark, bool imagePageMarked, const std::string& error)
{
    std::string cause = "the image, not the parts, is at fault: the module's check of the data to program found "
                        "a bad-block mark in page " +
                        std::to_string(mark.page) + " of image block " + std::to_string(mark.block) + " (\"" +
                        mark.line + "\") and ended with " + error;
    if (!imagePageMarked)
        cause += "; the image's own page carries no mark there: the mark is in a page the scheme generated; "
                 "\"Check BB Marker In DataFile\" = 0 turns the check off";
    return cause;
}

} // namespace runner
