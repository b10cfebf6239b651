// The partitions of the XSR partition page, from the features "Partition n
// ID", "Partition n Attribute", "Partition n Start" and "Partition n Length"
// (n = 1 to 31): either a counted list, each feature mandatory, or an open
// list that ends at the first partition with a missing feature.
#pragma once

#include <cstdint>
#include <source_location>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "bbm/table/PcbPages.h"

class FlashProgAPI;

class XsrPartitionList {
public:
    static constexpr const char* m_spec_func_format = "Partition Table Format start size";

    XsrPartitionList() : m_settings(PcbPages::kMaxPartitions) {}

    // Partitions 1 to count (at most 31), every feature mandatory.
    void ReadCounted(BadBlockMgr& scheme, uint32_t count,
                     std::source_location where = std::source_location::current());
    // Partitions from 1 on, up to the first with a missing feature: its
    // missing-parameter report ends the list and nothing else. Posts the
    // number of complete partitions and the last one when the list ended
    // early. Answers the number of complete partitions.
    uint32_t ReadOpen(BadBlockMgr& scheme, FlashProgAPI& host,
                      std::source_location where = std::source_location::current());

    uint32_t Complete() const { return m_complete; }
    // The settings of partitions 1 to Complete(), as read.
    const PcbPages::PartitionEntry* Settings() const { return m_settings.data(); }
    // Entry i of the partition page from partition i + 1: starts and lengths
    // as they are when the mandatory format feature is 0, else byte counts
    // divided by the bytes of a block's main area. The feature is read once
    // per entry.
    void TableEntries(BadBlockMgr& scheme, uint32_t count, uint32_t block_main_bytes,
                      PcbPages::PartitionEntry* entries,
                      std::source_location where = std::source_location::current()) const;

private:
    // One partition's four features; false at the first missing one.
    bool ReadPartition(BadBlockMgr& scheme, FlashProgAPI* host, uint32_t n, std::source_location where);

    std::vector<PcbPages::PartitionEntry> m_settings;
    uint32_t m_complete = 0;
};
