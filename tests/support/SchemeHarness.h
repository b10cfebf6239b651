// Drives a bad-block scheme as the algorithm does, on the simulated host and
// a programmer without parts: construction from a geometry, initialisation,
// the power-up hand-off of a bad-block table, translations and page supply
// from an image in memory.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bbm/BadBlockMgr.h"
#include "sim/host/Host.h"
#include "sim/host/PlainProgrammer.h"

using sim::HostError;

// A miscompare report without the host's answer.
struct MiscompareCall {
    AlgorithmTypes::DEV_OP_E op;
    uint8_t dutMask;
    uint32_t address;
    uint16_t value;
    bool operator==(const MiscompareCall&) const = default;
};

struct Geometry {
    uint32_t devBlocks = 1024;
    uint32_t imageBlocks = 100;
    uint32_t pagesPerBlock = 64;
    uint32_t maxBad = 20;
    uint32_t pageWords = 2048;
    uint32_t spareWords = 64;
    uint8_t width = 8;
};

// Block -> DUT mask of the sockets on which it is bad.
using BadBlocks = std::map<uint32_t, uint8_t>;

struct SchemeDeleter {
    void operator()(BadBlockMgr* scheme) const { scheme->DeleteObj(); }
};
using SchemePtr = std::unique_ptr<BadBlockMgr, SchemeDeleter>;

class SchemeHarness {
public:
    explicit SchemeHarness(Geometry geometry = {});
    ~SchemeHarness();

    sim::PlainProgrammer programmer;
    sim::Host host{programmer};
    Geometry geometry;

    void Features(const std::map<std::string, uint32_t>& features);
    std::vector<MiscompareCall> Miscompares() const;

    SchemePtr Construct(BadBlockMgr* (*construct)(BadBlockMgr::BB_SCHEME_PARAMS*));
    // Construction as the algorithm does it: the registered scheme whose ID
    // the feature "Bad block handling type" holds (set here to `id`).
    SchemePtr ConstructById(uint32_t id);
    // Construct and Initialize.
    SchemePtr Make(BadBlockMgr* (*construct)(BadBlockMgr::BB_SCHEME_PARAMS*));

    // The hand-off after a scan: NewDevicesNotify, ReportBadBlock in ascending
    // block order, BadBlocksReadNotify. Answers true when a step asked to stop.
    bool PowerUp(BadBlockMgr& scheme, const BadBlocks& bad);

    static std::array<uint32_t, 4> Translate(BadBlockMgr& scheme, uint32_t logical);
    // The construction record of the geometry.
    BadBlockMgr::BB_SCHEME_PARAMS Params();

    uint32_t PageBytes() const;
    // The window over an image of the geometry's size whose bytes are a
    // function of their position (made at the first call).
    ImagePageInfo Window();
    std::vector<uint8_t> image;
    const uint8_t* ImagePage(uint32_t block, uint32_t page) const;

    // Gives the host an image range over the geometry's image blocks in
    // which the blocks `dataBlocks` hold data (no byte 0xFF) and every
    // other block is erased.
    void ImageRange(const std::vector<uint32_t>& dataBlocks = {});
};

// The error report that `action` ends with; a test failure when it ends
// without one.
template <class Action>
sim::ErrorRecord ReportedBy(Action action)
{
    try {
        action();
    } catch (const HostError& error) {
        return error.record;
    }
    ADD_FAILURE() << "no error was reported";
    return {};
}

// The place of `logical` on a socket with the given bad blocks, counted as the
// logical-th good block from `start` (an independent count).
uint32_t NthGoodBlock(const std::vector<uint32_t>& bad, uint32_t logical, uint32_t start = 0);

// The k-th good block counted down from block `blocks` - 1 (k = 1 for the
// highest) on a socket with the given bad blocks, 0xFFFFFFFF when there is
// none (an independent count).
uint32_t GoodFromTop(const std::vector<uint32_t>& bad, uint32_t k, uint32_t blocks);
