// Base of the i.MX skip schemes whose last image blocks sit at the end of
// every socket: image blocks below D - M (M the most bad blocks allowed)
// skip the socket's bad blocks from block 0, and the last few image blocks
// (the tail) take the last good blocks, image block D - k the k-th counted
// down from the device end. Image blocks in between have no place.
#pragma once

#include "bbm/partition/BlockMaps.h"
#include "bbm/partition/PartitionSkip.h"

class TailPlacedSkip : public PartitionSkip {
public:
    TailPlacedSkip(const BB_SCHEME_PARAMS& params, uint32_t bbmark_offset, uint32_t tailBlocks);

    // The maps built at the last power-up, for the four DUTs.
    void BlockNumTranslate(uint32_t logical, uint32_t* phys) override;
    using PartitionSkip::BlockNumTranslate;
    // The whole device.
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;

protected:
    // Takes the maps; error 553 when a socket with the most allowed bad
    // blocks leaves no image block before the tail.
    void AllocateMaps();
    // DUT dut's map from scratch. Answers whether every tail block has a
    // place; a socket without one is failed, and `stop` becomes true when
    // the host said stop.
    bool MapDut(unsigned dut, bool& stop);

    BlockMaps m_pdwBlockMap{m_prog_api_p};

private:
    uint32_t m_tailBlocks;
};
