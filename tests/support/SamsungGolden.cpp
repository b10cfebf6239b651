#include "tests/support/SamsungGolden.h"

#include <algorithm>

namespace SamsungGolden {

namespace {

using PcbRef::Page;

bool Bad(const Socket& s, uint32_t b)
{
    return std::find(s.bad.begin(), s.bad.end(), b) != s.bad.end();
}

uint32_t LockedFrom(const Config& setup)
{
    return setup.scheme == kXsr ? 8 : 0;
}

bool SixBlocks(const Config& setup)
{
    return setup.PcbBlocks() == 6;
}

std::vector<PcbRef::MapEntry> Entries(const Socket& s, uint32_t first, uint32_t end)
{
    std::vector<PcbRef::MapEntry> entries;
    for (uint32_t b : s.bad)
        if (b >= first && b < end)
            entries.push_back({b, s.replacement.at(b)});
    return entries;
}

// Kind k's page buffer: its main area, its spare bytes, its bus order.
Page Kind(const Config& setup, const Socket& s, unsigned kind)
{
    const PcbRef::Geometry& g = setup.geometry;
    Page page = PcbRef::Blank(g.PageBytes());
    const bool gbbm22 = setup.scheme == kGbbm22 || setup.scheme == kCorvell;
    const uint32_t mapSectors = gbbm22 ? g.mainBytes / 512 : 1;
    switch (kind) {
    case 0:
        PcbRef::Header(page, "ULOCKPCH", SixBlocks(setup) ? s.pcbs[3] : s.pcbs[1]);
        break;
    case 1:
        PcbRef::PartitionPage(page, setup.scheme == kXsr ? 0x00010000 : 0x00011000, setup.partitions);
        break;
    case 2:
        PcbRef::Header(page, "LOCKPCHD",
                       gbbm22 || setup.scheme == kXsr ? s.pcbs[5] : setup.scheme == kPia ? s.pcbs[4] : s.pcbs[2]);
        break;
    case 3:
        PcbRef::MapTable(page, mapSectors, Entries(s, setup.S, setup.R), setup.R);
        break;
    case 4:
        PcbRef::MapTable(page, mapSectors, Entries(s, LockedFrom(setup), setup.S), setup.R);
        break;
    case 5:
        // The second header copy of GBBM v2.2; an empty map sector elsewhere.
        if (gbbm22)
            PcbRef::Header(page, "ULOCKPCH", s.pcbs[2]);
        else
            PcbRef::MapTable(page, 1, {}, setup.R);
        break;
    case 6:
        PcbRef::EpiaPage(page, setup.epiaId, setup.epiaSize, setup.epia1, setup.epia2);
        break;
    }
    if (setup.SmallPages()) {
        const bool narrowRule = !g.bus16 || setup.scheme == kGbbm2Upcb;
        const long ppb = setup.pagesPerBlock;
        const long addresses[7] = {long(setup.R) * ppb, -2, long(setup.devBlocks - 1) * ppb, long(setup.R) * ppb + 2,
                                   -1, -1, -1};
        if (narrowRule && kind != 1)
            PcbRef::SmallSpare(page, g.mainBytes, addresses[kind]);
        else if (g.bus16 && setup.scheme != kGbbm2 && !narrowRule)
            page[g.mainBytes + 5] = page[g.mainBytes + 21] = 0xFE;
    } else {
        PcbRef::LargeSpare(page, g.mainBytes);
        if (setup.scheme == kXsr) {
            const auto code = PcbRef::XsrCode(page.data(), g.bus16);
            std::copy(code.begin(), code.end(), page.begin() + g.mainBytes + 8);
        } else if (setup.scheme == kPia) {
            const auto code = PcbRef::PiaCode(page.data());
            std::copy(code.begin(), code.end(), page.begin() + g.mainBytes + 8);
        }
    }
    if (g.Exchanges())
        PcbRef::Swap(page);
    return page;
}

// A 512-word page of a 16-bit part: the first 512 bytes twice, then its own spare.
Page Doubled(const Page& buffer)
{
    Page page = buffer;
    std::copy_n(buffer.begin(), 512, page.begin() + 512);
    return page;
}

Page GbbmSmall(const Config& setup, const Socket& s, uint32_t k, uint32_t p)
{
    const Page blank = PcbRef::Blank(setup.geometry.PageBytes());
    if (!setup.geometry.bus16) {
        if (k == 2)
            return p < 2 ? Kind(setup, s, 0) : p < 4 ? blank : Kind(setup, s, 3);
        if (k == 4)
            return p < 2 ? Kind(setup, s, 2) : p < 4 ? Kind(setup, s, 1) : Kind(setup, s, 4);
        return blank;
    }
    if (k == 2)
        return p == 0 ? Doubled(Kind(setup, s, 0)) : p == 2 || p == 3 ? Doubled(Kind(setup, s, 3)) : blank;
    if (k == 4)
        return p == 0   ? Doubled(Kind(setup, s, 2))
               : p == 1 ? Doubled(Kind(setup, s, 1))
               : p < 4  ? Doubled(Kind(setup, s, 4))
                        : blank;
    return blank;
}

Page Gbbm22Large(const Config& setup, const Socket& s, uint32_t k, uint32_t p)
{
    Page page = PcbRef::Blank(setup.geometry.PageBytes());
    const bool wide = setup.geometry.mainBytes == 2048 && !setup.geometry.bus16;
    const bool upcb = k == 2 || (k == 3 && wide);
    if (p == 0 && upcb) {
        PcbRef::PutCodedPair(page, 0, Kind(setup, s, k == 2 ? 0 : 5));
        if (wide)
            PcbRef::PutCodedPair(page, 1, Kind(setup, s, 6));
    } else if (p == 0 && k == 4) {
        PcbRef::PutCodedPair(page, 0, Kind(setup, s, 2));
        PcbRef::PutCodedPair(page, 1, Kind(setup, s, 1));
    } else if (p == 1 && (upcb || k == 4)) {
        const Page map = Kind(setup, s, k == 4 ? 4 : 3);
        PcbRef::PutCodedPair(page, 0, map, 0);
        PcbRef::PutCodedPair(page, 1, map, 512);
    }
    return page;
}

// The map page of a large page: the map, then an empty map sector (the
// first four bytes of the map in bus order, then FF) with the map's own
// groups (GBBM2) or the empty sector's own spare (XSR, PIA).
Page MapPage(const Config& setup, const Socket& s, unsigned mapKind)
{
    Page page = PcbRef::Blank(setup.geometry.PageBytes());
    const Page map = Kind(setup, s, mapKind);
    PcbRef::PutPair(page, 0, map);
    Page empty = setup.scheme == kGbbm2 || setup.scheme == kGbbm2Upcb ? map : Kind(setup, s, 5);
    std::fill(empty.begin() + 4, empty.begin() + setup.geometry.mainBytes, 0xFF);
    PcbRef::PutPair(page, 1, empty);
    return page;
}

Page XsrLarge(const Config& setup, const Socket& s, uint32_t k, uint32_t p)
{
    Page page = PcbRef::Blank(setup.geometry.PageBytes());
    if ((k != 2 && k != 4) || p > 1)
        return page;
    if (p == 1)
        return MapPage(setup, s, k == 2 ? 3 : 4);
    PcbRef::PutPair(page, 0, Kind(setup, s, k == 2 ? 0 : 2));
    if (k == 4)
        PcbRef::PutPair(page, 1, Kind(setup, s, 1));
    return page;
}

Page Gbbm2Small(const Config& setup, const Socket& s, uint32_t k, uint32_t p, const ImagePages& image)
{
    const Page blank = PcbRef::Blank(setup.geometry.PageBytes());
    if (k == 0)
        return p < 2 ? Kind(setup, s, 0) : p < 4 ? blank : Kind(setup, s, 3);
    if (k == 2)
        return p < 2 ? Kind(setup, s, 2) : p < 4 ? image(setup.UserBlocks() + 2, p) : Kind(setup, s, 4);
    return blank;
}

Page Gbbm2Large(const Config& setup, const Socket& s, uint32_t k, uint32_t p, const ImagePages& image)
{
    Page page = PcbRef::Blank(setup.geometry.PageBytes());
    if ((k != 0 && k != 2) || p > 1)
        return page;
    if (p == 1)
        return MapPage(setup, s, k == 0 ? 3 : 4);
    if (k == 2)
        page = image(setup.UserBlocks() + 2, 0);
    PcbRef::PutPair(page, 0, Kind(setup, s, k == 0 ? 0 : 2));
    return page;
}

Page UpcbLarge(const Config& setup, const Socket& s, uint32_t k, uint32_t p, const ImagePages& image)
{
    if (p > 1)
        return PcbRef::Blank(setup.geometry.PageBytes());
    if (p == 1)
        return MapPage(setup, s, k == 2 ? 4 : 3);
    const uint32_t n = setup.UserBlocks();
    Page page = k == 2 && setup.lpcbLocation == 1 ? image(setup.devBlocks - 1, 0) : image(n + k, 0);
    PcbRef::PutPair(page, 0, Kind(setup, s, k == 2 ? 2 : 0));
    if (k == 1) {
        for (uint32_t at : {10u, 522u}) {
            PcbRef::PutLe16(page, at, s.pcbs[0] & 0xFFFF);
            if (setup.geometry.Exchanges())
                std::swap(page[at], page[at + 1]);
        }
    }
    return page;
}

} // namespace

std::map<std::string, uint32_t> Config::Features() const
{
    std::map<std::string, uint32_t> f{
        {"Unlocked area: Start block", S},
        {"RBA area: Number of blocks", M},
        {"RBA area: Start block", R},
    };
    if (scheme != kXsr)
        f["UBA area: Start block"] = U;
    else
        f["BootCode SizeBlock"] = B;
    if (scheme == kGbbm2 || scheme == kGbbm2Upcb) {
        f["OS: Start block"] = 3;
        f["OS: Number of blocks"] = 4;
    }
    if (scheme == kGbbm2Upcb)
        f["LPCB location in image file"] = lpcbLocation;
    if (scheme == kGbbm22 || scheme == kCorvell) {
        f["NumOfPartEntry"] = static_cast<uint32_t>(partitions.size());
        f["EPIAID"] = epiaId;
        f["EPIASize"] = epiaSize;
    }
    if (scheme == kGbbm22 || scheme == kCorvell || scheme == kXsr || scheme == kPia) {
        for (size_t i = 0; i < partitions.size(); ++i) {
            const std::string p = "Partition " + std::to_string(i + 1) + " ";
            f[p + "ID"] = partitions[i].id;
            f[p + "Attribute"] = partitions[i].attribute;
            f[p + "Start"] = partitions[i].start;
            f[p + "Length"] = partitions[i].length;
        }
        if (scheme != kGbbm22 && scheme != kCorvell)
            f["Partition Table Format start size"] = 0;
    }
    return f;
}

Socket Place(const Config& setup, const std::vector<uint32_t>& bad)
{
    Socket s;
    s.bad = bad;
    std::sort(s.bad.begin(), s.bad.end());
    const uint32_t lower = setup.PcbBlocks() - setup.UpperPcbBlocks();
    std::vector<uint32_t> lowers;
    uint32_t down = setup.devBlocks;
    auto nextDown = [&] {
        do
            --down;
        while (Bad(s, down));
        return down;
    };
    uint32_t up = setup.R;
    auto nextUp = [&] {
        while (Bad(s, up))
            ++up;
        return up++;
    };
    for (uint32_t k = 0; k < lower; ++k)
        lowers.push_back(nextDown());
    for (uint32_t k = 0; k < setup.UpperPcbBlocks(); ++k)
        s.pcbs.push_back(nextUp());
    s.pcbs.insert(s.pcbs.end(), lowers.begin(), lowers.end());
    for (uint32_t b : s.bad) {
        if (b < LockedFrom(setup))
            continue;
        s.replacement[b] = b < setup.S ? nextDown() : b < setup.R ? nextUp() : b;
    }
    return s;
}

uint32_t UserBlock(const Config& setup, const Socket& s, uint32_t logical)
{
    if (setup.scheme == kXsr && logical < 8) {
        // The (logical + 1)-th block of the boot area not listed bad, block 0 counted good.
        uint32_t good = 0;
        for (uint32_t b = 0;; ++b)
            if ((b == 0 || !Bad(s, b)) && good++ == logical)
                return b;
    }
    const uint32_t block = (setup.scheme == kXsr ? 0 : setup.U) + logical;
    return Bad(s, block) ? s.replacement.at(block) : block;
}

PcbRef::Page PcbPage(const Config& setup, const Socket& s, uint32_t k, uint32_t p, const ImagePages& image)
{
    switch (setup.scheme) {
    case kGbbm22:
    case kCorvell:
        return setup.SmallPages() ? GbbmSmall(setup, s, k, p) : Gbbm22Large(setup, s, k, p);
    case kXsr:
    case kPia:
        return setup.SmallPages() ? GbbmSmall(setup, s, k, p) : XsrLarge(setup, s, k, p);
    case kGbbm2:
        return setup.SmallPages() ? Gbbm2Small(setup, s, k, p, image) : Gbbm2Large(setup, s, k, p, image);
    default:
        return setup.SmallPages() ? Gbbm2Small(setup, s, k, p, image) : UpcbLarge(setup, s, k, p, image);
    }
}

} // namespace SamsungGolden
