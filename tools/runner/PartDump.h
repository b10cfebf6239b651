// A part's contents in the dump layout: main and spare bytes of every page,
// page after page from block 0, as nanddump writes a whole part with its
// spare areas. The runner writes the parts so after a job and loads them so
// before one.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "sim/nand/NandPart.h"
#include "tools/runner/InputFile.h"

namespace runner {

// The blocks from block 0 up to the part's last block that holds anything
// but erased bytes and factory marks.
uint32_t UsedBlocks(const sim::NandPart& part);

// Writes the part's first `blocks` blocks: a prefix of the whole part's dump.
void DumpBlocks(const sim::NandPart& part, uint32_t blocks, std::ostream& out);

// Refuses, as a JobError, a dump to load that is not whole pages or is
// larger than a part of geometry `g`.
void PreloadCheck(const InputFile& in, const sim::NandGeometry& g);

// Loads a checked dump into the part, page by page from block 0.
void Preload(sim::NandPart& part, InputFile& in);

} // namespace runner
