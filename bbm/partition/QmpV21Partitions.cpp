#include "bbm/partition/QmpV21Partitions.h"

#include "bbm/partition/PartitionSelection.h"

namespace {
constexpr const char* kMaxPartitionsFeature = "QMP Max Partitions";
constexpr const char* kDataOffsetFeature = "QMP Data Offset";
constexpr const char* kMarkPositionFeature = "BB Mark position";
constexpr uint32_t kMarkCodes = 64;
} // namespace

// Unused partitions hold no image blocks and leave nothing selected; a
// block that the host left out of the job stays out.
void QmpV21Partitions::Initialize()
{
    BadBlockMgr::Initialize();
    SFValueGetPrivate(kMaxPartitionsFeature, &m_dwMaxPartitions);
    if (m_dwMaxPartitions == 0) {
        ReportError(553, "Image Error: Number of Partitions set to 0.");
        return;
    }
    if (m_dwMaxPartitions > m_dev_blocks) {
        ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u)", kMaxPartitionsFeature,
                              static_cast<unsigned>(m_dwMaxPartitions), static_cast<unsigned>(m_dev_blocks))
                             .c_str());
        return;
    }
    ReadDataOffset();
    SchemeServices services = Services();
    m_table.Read(services, {"QMP Partition", 0}, m_dwMaxPartitions);
    m_table.OffsetData(m_dwDataOffsetBlocks);
    m_table.RequireDataInDevice(services);
    PartitionSelection::TakeOutAllButData(*m_prog_api_p, m_dev_blocks, m_table);
    m_prog_api_p->BlockFlagsApply();
    m_dwBlockMap.Allocate(services);
    BuildMarkProgram();
}

void QmpV21Partitions::ReadDataOffset()
{
    SFValueGetPrivate(kDataOffsetFeature, &m_dwDataOffset);
    const uint32_t blockWords = (m_page_size + m_spare_sz) * m_pages_per_block;
    if (m_dwDataOffset % blockWords != 0) {
        ReportError(553, "This algorithm only supports data beginning at a block offset.");
        return;
    }
    m_dwDataOffsetBlocks = m_dwDataOffset / blockWords;
}

// Word 5 on an 8-bit part of 512-byte pages, else word 0, and the word of
// "BB Mark position", each ANDed: the low byte on an 8-bit bus, the whole
// word on a 16-bit bus.
void QmpV21Partitions::BuildMarkProgram()
{
    if (m_markProgram.Built())
        return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        BusWidthError();
        return;
    }
    const uint32_t first = m_page_size == 512 && m_dev_word_size == 1 ? 5 : 0;
    const uint32_t position = OptionalFeatureGet(kMarkPositionFeature, first);
    const uint32_t perCode = MarkPositionPerCode();
    const uint32_t reach = MarkProgram::Reach(kMarkCodes, m_spare_sz);
    if (position / perCode >= reach) {
        ReportError(553, Text("Invalid setting for \"%s\": %u (at most %u)", kMarkPositionFeature,
                              static_cast<unsigned>(position), static_cast<unsigned>(reach * perCode - 1))
                             .c_str());
        return;
    }
    const uint16_t code = m_dev_word_size == 1 ? SPMARK_AND_LOW : SPMARK_AND_WORD;
    m_markProgram.Build(kMarkCodes, {{first, code}, {position / perCode, code}, {kMarkCodes - 1, SPMARK_END}});
}
