/*
 * Lets a test write fields into a simulated host's image, fetch the page a scheme gives one
 * socket, and compute the page it should have given. All of this works on h.image, so PutValues
 * has to come before the calls that read pages. Expected pages are built by MtkReference from the
 * same image bytes, with callbacks that look blocks up in logical-to-device maps. The feature
 * builders turn partition lists into named settings, and KrlFmd5Layout holds one fixed layout with
 * its placement, whose ex-header must be finished before BootFields folds it into the boot page.
 */
#include "tests/support/MtkHarness.h"

MtkHarness::MtkHarness(Geometry g) : h(g)
{
    h.Window();
    h.host.ImageSet(h.image);
}

// The value 0x11223344 becomes 44 33 22 11, or 33 44 11 22 when Swapped() holds. The swap pairs
// bytes from the start of the values, so offset must be even on such a part. The copy has no
// bounds check: offset plus four bytes per value must fit in the image.
void MtkHarness::PutValues(uint64_t offset, const std::vector<uint32_t>& values)
{
    MtkReference::Bytes bytes;
    for (uint32_t v : values)
        for (unsigned i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    if (Swapped())
        MtkReference::SwapPairs(bytes);
    std::copy(bytes.begin(), bytes.end(), h.image.begin() + static_cast<std::ptrdiff_t>(offset));
    // The host is handed the image again after each write, as in the constructor.
    h.host.ImageSet(h.image);
}

uint64_t MtkHarness::BlockOffset(uint32_t block) const
{
    // Widened to 64 bits before multiplying, so large images do not wrap the offset.
    return uint64_t{block} * h.geometry.pagesPerBlock * h.PageBytes();
}

uint64_t MtkHarness::MainOffset(uint64_t address) const
{
    // Skips the spare area of each earlier page. With 2048 main bytes in a 2112-byte page, address
    // 5000 is byte 904 of page 2, at offset 2 * 2112 + 904 = 5128.
    return address / MainBytes() * h.PageBytes() + address % MainBytes();
}

bool MtkHarness::Swapped()
{
    // The host flag is asked only for a 16-bit part, and again on every call, so the answer
    // follows a change to the flag.
    return h.geometry.width == 16 && h.host.HostFlagGet(8) == 0;
}

MtkReference::Bytes MtkHarness::Page(BadBlockMgr& scheme, uint32_t block, uint32_t page, unsigned dut, bool* patched)
{
    ImagePageInfo info = h.Window();
    // Starts as the shared mode, so patched is true only when the scheme has changed it to
    // DATA_MODE_SET.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    unsigned char* data[4] = {};
    scheme.PageDataGet(block, page, mode, data, info);
    if (patched)
        *patched = mode == BadBlockMgr::DATA_MODE_SET;
    // Copies the page, so the result does not depend on the scheme's buffer later. dut must be 0
    // to 3 and its pointer filled in by the scheme.
    return MtkReference::Bytes(data[dut], data[dut] + h.PageBytes());
}

MtkReference::Bytes MtkHarness::Image(uint32_t block, uint32_t page) const
{
    const uint8_t* p = h.ImagePage(block, page);
    return MtkReference::Bytes(p, p + h.PageBytes());
}

MtkReference::Bytes MtkHarness::Expected(uint32_t block, uint32_t page,
                                         const std::function<void(MtkReference::Bytes&)>& fields,
                                         const std::optional<MtkReference::Spare>& spare)
{
    return ExpectedFrom(Image(block, page), fields, spare);
}

// source is in bus order, like the image, while the fields callback sees the page in plain order.
MtkReference::Bytes MtkHarness::ExpectedFrom(const MtkReference::Bytes& source,
                                             const std::function<void(MtkReference::Bytes&)>& fields,
                                             const std::optional<MtkReference::Spare>& spare)
{
    return MtkReference::Patched(source, MainBytes(), Swapped(), fields, spare);
}

// Mask 5 (binary 0101) marks a block bad on DUTs 0 and 2 only.
std::set<uint32_t> BadOf(const BadBlocks& bad, unsigned dut)
{
    std::set<uint32_t> blocks;
    for (const auto& [block, mask] : bad)
        if (mask >> dut & 1)
            blocks.insert(block);
    return blocks;
}

// With blocks 1 and 2 bad, logical 0 gives block 0 and logical 1 gives block 3. The set hands the
// bad blocks over in ascending order and without duplicates.
uint32_t SkipPlace(const std::set<uint32_t>& bad, uint32_t logical)
{
    return NthGoodBlock(std::vector<uint32_t>(bad.begin(), bad.end()), logical);
}

MtkReference::PhysOf PhysIn(const std::map<uint32_t, uint32_t>& map)
{
    // Holds the map by reference: the map must outlive the returned function, and entries added
    // later are seen.
    return [&map](uint32_t b) { return map.count(b) ? map.at(b) : 0xFFFFFFFFu; };
}

MtkReference::Spare NormalSpare(bool large, bool version2)
{
    MtkReference::Spare s;
    s.large = large;
    s.version2 = version2;
    return s;
}

MtkReference::Spare HeaderSpare(uint32_t value, bool large, bool version2, unsigned sectors, bool writeValue)
{
    MtkReference::Spare s = NormalSpare(large, version2);
    s.header = true;
    s.value = value;
    s.headerSectors = sectors;
    s.writeValue = writeValue;
    return s;
}

std::map<std::string, uint32_t> MtkFeatures(const std::vector<MtkPart>& parts, bool fdm45, uint32_t version,
                                            uint32_t featureSet)
{
    std::map<std::string, uint32_t> f;
    for (unsigned n = 1; n <= 16; ++n) {
        // All 16 slots are written, numbered from 1; unused ones get start 0xFFFFFFFF and size 0.
        // Parts beyond the sixteenth are ignored.
        const MtkPart p = n <= parts.size() ? parts[n - 1] : MtkPart{0xFFFFFFFF, 0, 1, 0};
        std::string prefix = "MTK Partition ";
        prefix += std::to_string(n);
        prefix += ' ';
        f[prefix + "Start"] = p.start;
        f[prefix + "Size"] = p.size;
        f[prefix + "CodeFlag"] = p.code;
        f[prefix + (fdm45 ? "MRFlag" : "MFlag")] = p.flag;
        if (fdm45)
            f[prefix + "Max blocks"] = p.budget;
    }
    if (fdm45) {
        f["Version"] = version;
        f["Feature set"] = featureSet;
    }
    return f;
}

// Numbers partitions from 0 and writes only those given, with their count in Max Partitions.
// settings is a copy, so the caller's map stays as it was.
std::map<std::string, uint32_t> KrlFeatures(const std::vector<KrlPart>& parts, std::map<std::string, uint32_t> settings)
{
    settings["Max Partitions"] = static_cast<uint32_t>(parts.size());
    for (unsigned i = 0; i < parts.size(); ++i) {
        std::string prefix = "MTK Partition ";
        prefix += std::to_string(i);
        prefix += ' ';
        settings[prefix + "Start"] = parts[i].start;
        settings[prefix + "Size"] = parts[i].size;
        settings[prefix + "Attribute"] = parts[i].attribute;
        settings[prefix + "Max Blks"] = parts[i].budget;
    }
    return settings;
}

namespace KrlFmd5Layout {

const std::vector<KrlPart>& Partitions()
{
    static const std::vector<KrlPart> parts = {{4, 3}, {7, 5}, {12, 4}, {16, 6, 0, 8}, {22, 4, 1 | 0x20}, {kFs, 15, 4}};
    return parts;
}

// The two regions fill the file system's 15 blocks: header blocks, one remap block and data blocks
// make 1 + 1 + 6 = 8 from block 40, then 2 + 1 + 4 = 7 from block 48. The entries before index
// reserved are the data blocks, the rest replacements. r must be 0 or 1.
const MtkReference::Fmd5Region& Region(unsigned r)
{
    static const MtkReference::Fmd5Region regions[2] = {
        {1, 2, 6, 6, 4096,
         {70 << 8, 71 << 8 | 1, 72 << 8, 73 << 8 | 1, 74 << 8, 75 << 8 | 1, 80 << 8 | 1, 81 << 8, 82 << 8 | 1, 83 << 8,
          84 << 8, 85 << 8}},
        {2, 1, 4, 4, 2048, {90 << 8, 91 << 8, 92 << 8, 93 << 8, 94 << 8, 95 << 8, 96 << 8, 97 << 8}},
    };
    return regions[r];
}

std::vector<uint32_t> RegionWords(const MtkReference::Fmd5Region& r)
{
    std::vector<uint32_t> words = {r.headerBlocks, r.groups, static_cast<uint32_t>(r.entries.size()), r.dataBlocks, 0,
                                   r.reserved,     0,        r.tableBytes, 0, 0, 0, 0};
    words.insert(words.end(), r.entries.begin(), r.entries.end());
    return words;
}

std::vector<uint32_t> List(uint32_t entries)
{
    // The leading word shifts the list, so index k sits at byte 4 * (k + 1).
    std::vector<uint32_t> list = {0};
    for (uint32_t k = 0; k < entries; ++k)
        list.push_back(k);
    return list;
}

std::map<std::string, uint32_t> Settings(uint32_t listAt)
{
    return KrlFeatures(Partitions(), {{"Feature set", 1},
                                      {"FMD Version", 0x500},
                                      {"Ex-Header Block", 9 << 16 | 8},
                                      {"Ex-Header Addr", 2040},
                                      {"Map Table Offset", listAt}});
}

MtkReference::Bytes ExHeader(MtkReference::Bytes ex, const MtkReference::PhysOf& index)
{
    for (unsigned t = 0; t < 5; ++t)
        MtkReference::PutLe32(ex, 32 + 8 * t, index(7 + t));
    // Block 11's index is stored twice: at byte 64 by the loop's last turn, and here.
    MtkReference::PutLe32(ex, 108, index(11));
    return ex;
}

void BootFields(MtkReference::Bytes& page, const MtkReference::PhysOf& phys, const MtkReference::Bytes& ex)
{
    MtkReference::BootFields(page, 4, 7, phys);
    uint32_t x = 0;
    for (unsigned at = 0; at < 128; at += 4)
        x ^= ex[at] | ex[at + 1] << 8 | ex[at + 2] << 16 | uint32_t{ex[at + 3]} << 24;
    // The XOR is folded into the bytes already there, so a second call on the same page would
    // cancel it.
    for (unsigned record = 0; record < 8; ++record)
        for (unsigned i = 0; i < 4; ++i)
            page[64 * record + 24 + i] ^= static_cast<uint8_t>(x >> (8 * i));
}

// Partition 0 by the skip; then the list from the entry after partition 0's
// last block, past bad blocks, 5 entries kept in front of partition 3, and
// partition 4 from partition 3's first index plus its budget.
void CodePlacement(const std::set<uint32_t>& bad, std::map<uint32_t, uint32_t>& phys, std::map<uint32_t, uint32_t>& index)
{
    const std::vector<KrlPart>& parts = Partitions();
    for (uint32_t b = 4; b < 7; ++b)
        phys[b] = SkipPlace(bad, b - 4);
    // Needs phys[6] from the loop above. Partition 0 gets no entry in index.
    uint32_t k = phys[6] + 1;
    for (unsigned j = 1; j <= 4; ++j) {
        // A budget fixes the next start whatever the predecessor used. With no bad blocks,
        // partition 3 takes 17 to 22 and its budget of 8 starts partition 4 at 25.
        if (j >= 2 && parts[j - 1].budget)
            k = index[parts[j - 1].start] + parts[j - 1].budget;
        // These entries are counted without a look at bad; bad blocks are skipped only when a
        // block is placed.
        if (j == 3)
            k += 5;
        for (uint32_t b = parts[j].start; b < parts[j].start + parts[j].size; ++b) {
            while (bad.count(k))
                ++k;
            // Index and device block are equal because List names block k at index k.
            phys[b] = k;
            index[b] = k++;
        }
    }
}

} // namespace KrlFmd5Layout
