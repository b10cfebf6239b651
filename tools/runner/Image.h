// The job's image as the host holds it: main and spare bytes of every page,
// page after page, in whole blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/nand/NandPart.h"
#include "tools/runner/Job.h"

namespace runner {

// Reads the job's image file (or generates the demo image), converts a
// main-only image to main and spare pages and pads it with 0xFF to whole
// blocks. The file's size is checked before it is read, and it is read into
// the image's own buffer with one read. A missing, unreadable, empty or too
// large image, or one that is not a regular file, is a JobError.
std::vector<uint8_t> ImageLoad(const Job& job, const sim::NandGeometry& geometry);

// An image of `blocks` blocks in which every page differs from every other:
// its main area carries its block and page number, its spare area is 0xFF
// so that no block looks bad.
std::vector<uint8_t> DemoImage(uint32_t blocks, const sim::NandGeometry& geometry);

} // namespace runner
