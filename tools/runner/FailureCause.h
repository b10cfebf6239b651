// Causes of a failure that no text of the module names, told from what the
// module reported: a part that never got ready or is write protected, seen
// in the status that failed its compare, and data to program whose
// bad-block mark the module's image check found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nand/StdNand.h"
#include "sim/host/Host.h"
#include "sim/nand/NandPart.h"

namespace runner {

// What the miscompare says of the part in DUT `dut` (1 to 4), from the
// status the DUT returned: "the part never became ready" for a busy wait
// that timed out (its miscompare carries value 0) or an erase whose status
// stayed busy, "the part is write protected (status)" for an erase whose
// status has the write-protect bit (7) clear. Empty when it says neither.
std::string PartCause(const sim::MiscompareRecord& m, const sim::MiscompareContext& context, unsigned dut,
                      uint16_t readyBit);

// The module's line on a bad-block mark in the data to program, and the
// image block and page it names.
struct ImageMark {
    std::string line;
    uint32_t block;
    uint32_t page;
};
// The first such line in the event-log entries from `from` on.
std::optional<ImageMark> ImageMarkFound(const std::vector<std::string>& entries, size_t from);

// Whether the image's own page at the mark's block and page carries a
// bad-block mark where the module checks it: the mark byte (word) of the
// spare area, or any spare byte where the scheme has mark positions of its
// own. A page beyond the image carries none.
bool ImagePageMarked(const std::vector<uint8_t>& image, const sim::NandGeometry& geometry, const ImageMark& mark,
                     const StdNand* nand);

// The job's reason for a stop at the module's image-mark check: the image,
// not the parts, is at fault. When the image's own page carries no mark
// there, the mark is in a page the scheme generated, and the feature that
// turns the check off is named.
std::string ImageMarkCause(const ImageMark& mark, bool imagePageMarked, const std::string& error);

} // namespace runner
