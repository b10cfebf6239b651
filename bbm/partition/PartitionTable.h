// The partitions of a partition scheme: per partition its first and last
// device block, the image blocks it holds and its size, read from three
// mandatory special features each, and the checks that keep the selection
// and the maps inside the device.
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "bbm/partition/SchemeServices.h"

class PartitionTable {
public:
    // A Start of this value: the partition is not used.
    static constexpr uint32_t kUnused = 0xFFFFFFFF;

    // The features of partition index i: "<prefix> <first + i> Start",
    // "... End" and "... Length", the number in decimal.
    struct Naming {
        const char* prefix;
        uint32_t first;
    };
    enum Field { kStart, kEnd, kLength };

    struct Partition {
        uint32_t start = kUnused;  // first device block
        uint32_t end = kUnused;    // last device block, included
        uint32_t length = 0;       // image blocks placed from Start on
        uint32_t size = 0;         // End - Start + 1, in 32-bit arithmetic
        // The logical block of the partition's first image block: Start,
        // unless the scheme's image carries its data elsewhere.
        uint32_t dataStart = kUnused;
        // Blocks that the gap selection took out before this partition.
        uint32_t gap = 0;
        // Per DUT, its listed bad blocks from Start to End (each mapping).
        uint32_t badCount[4] = {};

        bool Used() const { return start != kUnused; }
        // Blocks left for bad ones; wraps when Length exceeds the size.
        uint32_t Spare() const { return size - length; }
        // The logical block after the partition's image blocks.
        uint64_t DataEnd() const { return uint64_t{dataStart} + length; }
    };

    uint32_t Count() const { return static_cast<uint32_t>(m_partitions.size()); }
    Partition& operator[](uint32_t i) { return m_partitions[i]; }
    const Partition& operator[](uint32_t i) const { return m_partitions[i]; }
    bool IsPartitionUsed(uint32_t i) const { return m_partitions[i].Used(); }

    // Reads Start, End and Length of `count` partitions. A missing one is
    // error 553 "Missing parameter: %s"; an End past the device, error 553
    // "Partition End Address exceeds device size.", raised before the next
    // partition is read, as are the scheme's own checks of partition i.
    // With `pagesPerBlock` the values are pages: Start and End become the
    // blocks that hold them, Length the blocks that hold that many pages
    // (rounded up).
    void Read(SchemeServices& s, const Naming& naming, uint32_t count, uint32_t pagesPerBlock = 0,
              const std::function<void(uint32_t i)>& check = {});
    // Partitions that a scheme sets itself rather than reads: none, then
    // one after the other.
    void Clear() { m_partitions.clear(); }
    void Add(uint32_t start, uint32_t end, uint32_t length, uint32_t dataStart);
    // The feature name of one value of partition i.
    std::string FeatureName(uint32_t i, Field field) const;
    // "<prefix> <first + i> <field>", for schemes that read other values of
    // a partition, or name partitions that they read themselves.
    static std::string FeatureName(const Naming& naming, uint32_t i, const char* field);

    // Moves every used partition's image blocks `blocks` logical blocks up:
    // the image carries that many blocks before the device's first.
    void OffsetData(uint32_t blocks);
    // Error 553 for the first used partition whose image blocks do not lie
    // inside the device, naming its Start when it lies past the device end,
    // else its Length.
    void RequireDataInDevice(SchemeServices& s) const;
    // What the gap selection needs besides: the used partitions first, each
    // one's image blocks ending at or before the next one's Start. Error 553
    // naming the first Start that breaks it.
    void RequireConsecutive(SchemeServices& s) const;
    // Error 553 "Partition Start Address is invalid value." for a Start past
    // the device, "Partition Length is invalid value." for image blocks past
    // it, of used partition i.
    void CheckStartAndLength(SchemeServices& s, uint32_t i) const;

    // The socket line for image block `logical` without a place on socket
    // `socket`: it names the partition whose Start to End holds the block
    // (the last in index order, whose entries a walk writes last), or says
    // that the block lies outside every partition.
    std::string UnplacedLine(uint32_t logical, uint32_t socket) const;

    // Error 553 "Invalid setting for "<name>": <value> (<why>)".
    static void Refuse(SchemeServices& s, const std::string& name, uint32_t value, const char* why,
                       std::source_location where = std::source_location::current());

private:
    std::vector<Partition> m_partitions;
    Naming m_naming{"", 0};
};
