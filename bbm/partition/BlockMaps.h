// The per-DUT block maps of a partition scheme: for each logical block the
// device block that carries it on that DUT, or kNone. Four host buffers of
// one entry per device block, taken once at initialisation, rebuilt by the
// scheme at every power-up and given back with the object.
#pragma once

#include <cstdint>

#include "bbm/partition/SchemeServices.h"

class BlockMaps {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFF;

    explicit BlockMaps(FlashProgAPI* host) : m_host(host) {}
    ~BlockMaps();
    BlockMaps(const BlockMaps&) = delete;
    BlockMaps& operator=(const BlockMaps&) = delete;

    // Takes the maps not taken yet, each entry kNone; without host memory,
    // error 553 "No Enough memory allocated\n".
    void Allocate(SchemeServices& s);
    // The same for maps of `blocks` entries; false when the host has no
    // memory, for schemes that report that themselves.
    bool Allocate(uint32_t blocks);
    // DUT dut's map: `maps[dut][logical]`.
    uint32_t* operator[](uint32_t dut) const { return m_maps[dut]; }
    // Sets every entry of DUT dut's map to kNone.
    void Clear(uint32_t dut);
    // phys[d] = entry `logical` of DUT d's map, for the four DUTs.
    void Translate(uint32_t logical, uint32_t* phys) const;

private:
    FlashProgAPI* m_host;
    uint32_t m_blocks = 0;
    uint32_t* m_maps[4] = {};
};
