// The placement of a partition scheme: on every DUT, the logical blocks of
// each used partition, in index order, take the partition's good blocks
// from its Start on, skipping the DUT's listed bad blocks; a later
// partition's entries replace an earlier one's where they overlap. A DUT on
// which a partition has more listed bad blocks than spare blocks, or whose
// partition leaves an image block without a device block, is failed.
#pragma once

#include <cstdint>
#include <functional>

#include "bbm/partition/BlockMaps.h"
#include "bbm/partition/PartitionTable.h"
#include "bbm/partition/SchemeServices.h"

class PartitionWalk {
public:
    struct Rules {
        // The scheme's socket message for a partition without room, with
        // the partition index and the socket number.
        const char* notEnough = "Not enough blocks in partition %d on DUT%d \n";
        // Error 32 for a used partition whose End is not inside the device,
        // and for one whose Start is negative as a signed value.
        const char* endAssert = "assert failed: endPart<m_dev_blocks";
        const char* startAssert = "assert failed: logBlock>=0";
        // Skip every listed block from the partition's first candidate block
        // on (membership in the whole list), not only those from Start on.
        bool skipFromFirstCandidate = false;
        // The device block of a placed position, for schemes that place in
        // another numbering; none: the position is the device block.
        std::function<uint32_t(uint32_t position)> toDevice;
        // A scheme's own test of a DUT after each partition's room test;
        // answers true when the host said stop.
        std::function<bool(uint32_t dut)> afterRoomTest;
        // A place past the partition's End is no place (kNone): no block
        // leaves its partition for the next one's.
        bool withinPartition = false;
        // Logical blocks `pairs.first` to `pairs.last` (an even count), in a
        // partition that holds them all, are placed two at a time by the
        // pair rule (PairFrom), the walk going on from the pair's end. For
        // partitions whose image blocks start at their Start, placed in
        // device numbering.
        struct Span {
            uint32_t first = 1;
            uint32_t last = 0;
        } pairs;
    };

    // The pair rule: from `from` on, in steps of two, the first place P such
    // that neither P nor P + 1 is listed (`listed(b)`).
    static uint32_t PairFrom(uint32_t from, const std::function<bool(uint32_t block)>& listed);

    PartitionWalk(SchemeServices& s, PartitionTable& table, BlockMaps& maps, Rules rules);

    // Every DUT's map from scratch over the used partitions; answers true
    // when the host said stop at a socket failure.
    bool MapAll();

    // The steps, for schemes that add a rule of their own.
    // Every entry of DUT dut's map kNone, its counters 0.
    void Clear(uint32_t dut);
    // The used partitions from index `first` on, on DUT dut.
    bool MapPartitions(uint32_t dut, uint32_t first);
    // Fails DUT dut once for the first image block of partition i that has
    // no device block: one that the partition's placement did not reach (at
    // or past `reached`, the logical block after its last), or that it
    // placed past the device end, unless `intended` says the scheme means
    // that hole. Answers true on a stop.
    bool CheckPlaced(uint32_t dut, uint32_t i, uint32_t reached,
                     const std::function<bool(uint32_t)>& intended = {});
    // The DUTs that this walk failed (bit d for DUT d).
    uint8_t FailedMask() const { return m_failed; }

private:
    bool MapPartition(uint32_t dut, uint32_t i);
    uint32_t Place(uint32_t dut, const PartitionTable::Partition& p, uint32_t logical) const;
    bool HoldsPairs(const PartitionTable::Partition& p) const;
    void WalkWithPairs(uint32_t dut, const PartitionTable::Partition& p);
    uint32_t Bounded(const PartitionTable::Partition& p, uint32_t place) const;
    bool FailNotEnough(uint32_t dut, uint32_t i);
    static int Socket(uint32_t dut);

    SchemeServices& m_s;
    PartitionTable& m_table;
    BlockMaps& m_maps;
    Rules m_rules;
    uint8_t m_failed = 0;
};
