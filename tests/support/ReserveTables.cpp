#include "tests/support/ReserveTables.h"

#include <algorithm>
#include <utility>

bool Listed(const std::vector<uint32_t>& bad, uint32_t block)
{
    return std::find(bad.begin(), bad.end(), block) != bad.end();
}

void SwapPairs(uint8_t* bytes, std::size_t n)
{
    for (std::size_t i = 0; i + 1 < n; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

// One candidate down per entry, past the bad ones.
std::vector<Relocation> Relocations(const std::vector<uint32_t>& bad, uint32_t top, uint32_t reserved)
{
    std::vector<Relocation> out;
    uint32_t candidate = top;
    for (uint32_t b : bad) {
        do
            --candidate;
        while (Listed(bad, candidate));
        out.push_back({b, b >= top - reserved ? 0xFFFFu : candidate});
    }
    return out;
}

Bytes NrTableBytes(const std::vector<Relocation>& entries, uint32_t reserved)
{
    Bytes t(4 * reserved + 4, 0xFF);
    t[0] = 0x4E;
    t[1] = 0x52;
    t[2] = static_cast<uint8_t>(entries.size());
    t[3] = static_cast<uint8_t>(entries.size() >> 8);
    for (std::size_t j = 0; j < entries.size(); ++j) {
        t[4 + 4 * j] = static_cast<uint8_t>(entries[j].bad);
        t[5 + 4 * j] = static_cast<uint8_t>(entries[j].bad >> 8);
        t[6 + 4 * j] = static_cast<uint8_t>(entries[j].replacement);
        t[7 + 4 * j] = static_cast<uint8_t>(entries[j].replacement >> 8);
    }
    return t;
}

Fixup FixupReference(const std::vector<uint32_t>& bad, uint32_t devBlocks, uint32_t maxBad)
{
    Fixup f{devBlocks - 1, 0, std::vector<uint32_t>(devBlocks, 0xFFFF)};
    while (Listed(bad, f.table)) {
        ++f.count;
        --f.table;
        if (f.table <= devBlocks - 1 - maxBad - 1)
            break;
    }
    if (f.count >= maxBad)
        return f;
    uint32_t m = f.table - 1;
    for (uint32_t a = 0; a < devBlocks; ++a) {
        if (!Listed(bad, a))
            continue;
        ++f.count;
        while (Listed(bad, m) && f.count <= maxBad) {
            --m;
            ++f.count;
        }
        f.slots[a] = m--;
    }
    return f;
}

Bytes FixupPages(const Fixup& f, uint32_t mainSlots, uint32_t spareSlots, uint32_t pages, const Bytes& spareTemplate)
{
    const uint32_t pageBytes = 2 * (mainSlots + spareSlots);
    Bytes t(size_t{pages} * pageBytes, 0xFF);
    std::vector<uint32_t> values = {f.count};
    values.insert(values.end(), f.slots.begin(), f.slots.end());
    for (uint32_t i = 0; i < values.size(); ++i) {
        const uint32_t at = (i / mainSlots) * pageBytes + 2 * (i % mainSlots);
        t[at] = static_cast<uint8_t>(values[i]);
        t[at + 1] = static_cast<uint8_t>(values[i] >> 8);
    }
    for (uint32_t p = 0; (p + 1) * mainSlots <= values.size(); ++p) {
        uint8_t* page = t.data() + size_t{p} * pageBytes;
        std::copy(spareTemplate.begin(), spareTemplate.end(), page + 2 * mainSlots);
        const Code3 code = SamsungWordsReference(page);
        std::copy(code.begin(), code.end(), page + 2 * mainSlots + 8);
    }
    return t;
}

BadBlocks On(uint8_t duts, const std::vector<uint32_t>& blocks)
{
    BadBlocks bad;
    for (uint32_t b : blocks)
        bad[b] = duts;
    return bad;
}

sim::ErrorRecord InitializeError(const Geometry& geometry, const std::map<std::string, uint32_t>& features,
                                 BadBlockMgr* (*construct)(BadBlockMgr::BB_SCHEME_PARAMS*))
{
    SchemeHarness h(geometry);
    h.Features(features);
    SchemePtr scheme = h.Construct(construct);
    return ReportedBy([&] { scheme->Initialize(); });
}

std::vector<uint16_t> ScanWords(const Bytes& page, bool wide)
{
    std::vector<uint16_t> words;
    if (!wide)
        for (uint8_t b : page)
            words.push_back(static_cast<uint16_t>(0xFF00 | b));
    else
        for (std::size_t i = 0; i + 1 < page.size(); i += 2)
            words.push_back(static_cast<uint16_t>(page[i] << 8 | page[i + 1]));
    return words;
}

Bytes PoolMapSector2(const std::vector<uint32_t>& bad, uint32_t devBlocks, uint32_t maxBad, uint32_t pageBytes)
{
    const uint32_t p0 = devBlocks - maxBad - 2;
    Bytes s(pageBytes, 0xFF);
    const uint8_t signature[] = {0x0E, 0xC7, 0xB3, 0x5D, 0x01, 0, 0, 0, 0, 0, 0, 0};
    std::copy(std::begin(signature), std::end(signature), s.begin());
    for (uint32_t u = 0; u <= maxBad + 1; ++u)
        s[12 + 4 * u + 3] = 0x00;
    uint32_t maps = 0;
    for (uint32_t b = p0; maps < 2; ++b)
        if (!Listed(bad, b)) {
            s[12 + 4 * (b - p0)] = 0xFC;
            ++maps;
        }
    uint32_t k = 0;
    for (uint32_t b : bad) {
        if (b >= p0) {
            s[12 + 4 * (b - p0)] = 0xF9;
            continue;
        }
        const uint32_t r = GoodFromTop(bad, ++k, devBlocks);
        s[12 + 4 * (r - p0)] = static_cast<uint8_t>(b);
        s[13 + 4 * (r - p0)] = static_cast<uint8_t>(b >> 8);
        s[14 + 4 * (r - p0)] = static_cast<uint8_t>(b >> 16);
    }
    std::fill(s.begin() + 492, s.begin() + 508, 0x00);
    uint32_t sum = 0;
    for (uint32_t at = 0; at < 508; at += 4)
        sum += s[at] | s[at + 1] << 8 | s[at + 2] << 16 | uint32_t{s[at + 3]} << 24;
    for (unsigned i = 0; i < 4; ++i)
        s[508 + i] = static_cast<uint8_t>(sum >> (8 * i));
    return s;
}

Bytes PoolMapSector1(Bytes s)
{
    s[4] = 0;
    uint32_t sum = s[508] | s[509] << 8 | s[510] << 16 | uint32_t{s[511]} << 24;
    --sum;
    for (unsigned i = 0; i < 4; ++i)
        s[508 + i] = static_cast<uint8_t>(sum >> (8 * i));
    return s;
}
