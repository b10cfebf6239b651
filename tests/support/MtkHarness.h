// A MediaTek scheme on the simulated host: image fields written in the
// part's bus order, the page each socket receives, and the page a test
// expects there, worked out from the image page and the structures' fields.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "tests/support/MtkReference.h"
#include "tests/support/SchemeHarness.h"

class MtkHarness {
public:
    explicit MtkHarness(Geometry g);

    // Little-endian values into the image at `offset`, in bus order.
    void PutValues(uint64_t offset, const std::vector<uint32_t>& values);
    // The image byte offset of a block, and of a main-area address.
    uint64_t BlockOffset(uint32_t block) const;
    uint64_t MainOffset(uint64_t address) const;
    // A 16-bit part whose host does not swap the image.
    bool Swapped();
    uint32_t MainBytes() const { return h.geometry.pageWords * h.geometry.width / 8; }

    // What DUT dut receives for a page; `patched` tells whether the page
    // was built per socket.
    MtkReference::Bytes Page(BadBlockMgr& scheme, uint32_t block, uint32_t page, unsigned dut, bool* patched = nullptr);
    MtkReference::Bytes Image(uint32_t block, uint32_t page) const;
    // The image page (or `source`) with these fields and spare layout.
    MtkReference::Bytes Expected(uint32_t block, uint32_t page, const std::function<void(MtkReference::Bytes&)>& fields,
                                 const std::optional<MtkReference::Spare>& spare);
    MtkReference::Bytes ExpectedFrom(const MtkReference::Bytes& source,
                                     const std::function<void(MtkReference::Bytes&)>& fields,
                                     const std::optional<MtkReference::Spare>& spare);

    SchemeHarness h;
};

// The blocks bad on DUT dut (0 to 3).
std::set<uint32_t> BadOf(const BadBlocks& bad, unsigned dut);
// The logical-th good block from block 0.
uint32_t SkipPlace(const std::set<uint32_t>& bad, uint32_t logical);
// A map as the structures read it: 0xFFFFFFFF for a block it does not hold.
MtkReference::PhysOf PhysIn(const std::map<uint32_t, uint32_t>& map);

// Spare layouts: of an ordinary page, and of a header page with its value.
MtkReference::Spare NormalSpare(bool large = true, bool version2 = false);
MtkReference::Spare HeaderSpare(uint32_t value, bool large = true, bool version2 = false, unsigned sectors = 2,
                                bool writeValue = true);
