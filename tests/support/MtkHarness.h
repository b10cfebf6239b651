// A MediaTek scheme on the simulated host: image fields written in the
// part's bus order, the page each socket receives, and the page a test
// expects there, worked out from the image page and the structures' fields.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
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

// One partition of IDs 99 and 157 (flag: MFlag or MRFlag; budget: Max
// blocks, which holds L for the FS partition of ID 157).
struct MtkPart {
    uint32_t start;
    uint32_t size;
    uint32_t code;
    uint32_t flag;
    uint32_t budget = 0;
};
// Their mandatory features; partitions after `parts` not used.
std::map<std::string, uint32_t> MtkFeatures(const std::vector<MtkPart>& parts, bool fdm45, uint32_t version = 1,
                                            uint32_t featureSet = 1);

// One partition of ID 178, and its features with the scheme's settings.
struct KrlPart {
    uint32_t start;
    uint32_t size;
    uint32_t attribute = 0;
    uint32_t budget = 0;
};
std::map<std::string, uint32_t> KrlFeatures(const std::vector<KrlPart>& parts, std::map<std::string, uint32_t> settings);

// Budgeted partitions lo to hi - 1 of `parts`, each on the good blocks
// from its predecessor's budget end (the predecessor's first device block
// plus its budget), or from the block after the predecessor's last.
template <class PartKind>
void PlaceBudgets(const std::set<uint32_t>& bad, const std::vector<PartKind>& parts, unsigned lo, unsigned hi,
                  std::map<uint32_t, uint32_t>& map)
{
    for (unsigned j = lo; j < hi; ++j) {
        const PartKind& previous = parts[j - 1];
        uint32_t from = previous.budget ? map.at(previous.start) + previous.budget
                                        : map.at(previous.start + previous.size - 1) + 1;
        for (uint32_t b = parts[j].start; b < parts[j].start + parts[j].size; ++b) {
            while (bad.count(from))
                ++from;
            map[b] = from++;
        }
    }
}

// The format 1, FMD version 5 layout of the tests: 5 code partitions from
// block 4 (partition 3 right after partition 2, partition 3 with a budget,
// partition 4 with its block table from page 1), the file system from block
// 40 in two regions, the block list naming block k at index k.
namespace KrlFmd5Layout {
constexpr uint32_t kFs = 40;
constexpr uint32_t kRegionStart[2] = {40, 48};
const std::vector<KrlPart>& Partitions();
const MtkReference::Fmd5Region& Region(unsigned r);
// Header words (bytes 0 to 47) and entries of a region, as the image holds them.
std::vector<uint32_t> RegionWords(const MtkReference::Fmd5Region& region);
// The list's values from main-area byte listAt on: an unused word, then k.
std::vector<uint32_t> List(uint32_t entries);
std::map<std::string, uint32_t> Settings(uint32_t listAt);
// The ex-header from the image's 128 bytes in plain order: the list indexes
// of partition 1's blocks 7 to 11 at bytes 32 + 8t and of block 11 at 108.
MtkReference::Bytes ExHeader(MtkReference::Bytes image, const MtkReference::PhysOf& index);
// The boot header of block 4 with the XOR of the ex-header's 32 words in
// bytes 24 to 27 of every record.
void BootFields(MtkReference::Bytes& page, const MtkReference::PhysOf& phys, const MtkReference::Bytes& exHeader);
// The code partitions on a socket with these bad blocks: device blocks, and
// the list index each took.
void CodePlacement(const std::set<uint32_t>& bad, std::map<uint32_t, uint32_t>& phys,
                   std::map<uint32_t, uint32_t>& index);
} // namespace KrlFmd5Layout
