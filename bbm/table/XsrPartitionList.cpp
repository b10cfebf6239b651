#include "bbm/table/XsrPartitionList.h"

#include <algorithm>
#include <cstdio>

#include "include/ProgAPI.h"

namespace {

constexpr const char* kFields[] = {"ID", "Attribute", "Start", "Length"};

// An open list's feature. Its missing-parameter report unwinds on the host
// (or returns false in the module's own process): either way the list ends
// there. Any other failure, with the feature present, goes on unwinding.
bool ReadOpenFeature(BadBlockMgr& scheme, FlashProgAPI& host, const char* name, uint32_t* value,
                     std::source_location where)
{
    try {
        return scheme.SFValueGetPrivate(name, value, where);
    } catch (...) {
        uint32_t present = 0;
        if (host.SpecialFeatureGet(name, &present) != 0)
            throw;
        return false;
    }
}

} // namespace

bool XsrPartitionList::ReadPartition(BadBlockMgr& scheme, FlashProgAPI* host, uint32_t n, std::source_location where)
{
    PcbPages::PartitionEntry& settings = m_settings[n - 1];
    uint32_t* values[] = {&settings.id, &settings.attribute, &settings.start, &settings.length};
    for (unsigned field = 0; field < 4; ++field) {
        char name[40];
        std::snprintf(name, sizeof name, "Partition %u %s", static_cast<unsigned>(n), kFields[field]);
        if (host == nullptr)
            scheme.SFValueGetPrivate(name, values[field], where);
        else if (!ReadOpenFeature(scheme, *host, name, values[field], where))
            return false;
    }
    return true;
}

void XsrPartitionList::ReadCounted(BadBlockMgr& scheme, uint32_t count, std::source_location where)
{
    m_complete = std::min(count, PcbPages::kMaxPartitions);
    for (uint32_t n = 1; n <= m_complete; ++n)
        ReadPartition(scheme, nullptr, n, where);
}

uint32_t XsrPartitionList::ReadOpen(BadBlockMgr& scheme, FlashProgAPI& host, std::source_location where)
{
    for (m_complete = 0; m_complete < PcbPages::kMaxPartitions; ++m_complete) {
        if (ReadPartition(scheme, &host, m_complete + 1, where))
            continue;
        // With no complete partition the line shows partition 0 as zeros.
        const PcbPages::PartitionEntry last = m_complete > 0 ? m_settings[m_complete - 1] : PcbPages::PartitionEntry{};
        char line[200];
        std::snprintf(line, sizeof line, "Partition info number is %d \n", static_cast<int>(m_complete));
        host.EventLogPost(line);
        std::snprintf(line, sizeof line,
                      "Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n",
                      static_cast<int>(m_complete), static_cast<unsigned>(last.id),
                      static_cast<unsigned>(last.attribute), static_cast<unsigned>(last.start),
                      static_cast<unsigned>(last.length));
        host.EventLogPost(line);
        break;
    }
    return m_complete;
}

void XsrPartitionList::TableEntries(BadBlockMgr& scheme, uint32_t count, uint32_t block_main_bytes,
                                    PcbPages::PartitionEntry* entries, std::source_location where) const
{
    for (uint32_t i = 0; i < count && i < m_complete; ++i) {
        uint32_t in_bytes = 0;
        scheme.SFValueGetPrivate(m_spec_func_format, &in_bytes, where);
        const PcbPages::PartitionEntry& s = m_settings[i];
        entries[i] = s;
        if (in_bytes != 0) {
            entries[i].start = s.start / block_main_bytes;
            entries[i].length = s.length / block_main_bytes;
        }
    }
}
