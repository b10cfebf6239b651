/*
 * Registers a simulated host and programmer as the platform services, builds schemes from a
 * geometry and makes the calls that the algorithm would make to them. Construction parameters,
 * page sizes and the image all derive from the same geometry, so it should be settled before the
 * first scheme or window is made. The good-block counts at the end use no scheme, which lets them
 * check a scheme's translations.
 */
#include "tests/support/SchemeHarness.h"

#include <algorithm>

#include "platform/Bus.h"
#include "platform/LM_Phapi.h"

SchemeHarness::SchemeHarness(Geometry geometry_) : geometry(geometry_)
{
    Bus::Install(&programmer.Bus());
    LM_Phapi::LMRegisterAPI(&host);
    LM_Phapi::Initialize();
}

SchemeHarness::~SchemeHarness()
{
    // The registered pointer refers to this object's host, so it is cleared before the host is
    // destroyed.
    LM_Phapi::LMRegisterAPI(nullptr);
}

void SchemeHarness::Features(const std::map<std::string, uint32_t>& features)
{
    for (const auto& [name, value] : features)
        host.FeatureSet(name, value);
}

std::vector<MiscompareCall> SchemeHarness::Miscompares() const
{
    std::vector<MiscompareCall> calls;
    for (const sim::MiscompareRecord& r : host.Miscompares())
        calls.push_back({r.op, r.dutMask, r.address, r.value});
    return calls;
}

BadBlockMgr::BB_SCHEME_PARAMS SchemeHarness::Params()
{
    BadBlockMgr::BB_SCHEME_PARAMS params{};
    params.dev_blocks = geometry.devBlocks;
    params.image_blocks = geometry.imageBlocks;
    params.pages_per_block = geometry.pagesPerBlock;
    params.blk_bad_max = geometry.maxBad;
    params.page_size = geometry.pageWords;
    params.spare_size = geometry.spareWords;
    // The scheme receives the address of this harness's host, so the harness has to outlive it.
    params.prog_api_p = &host;
    params.data_width = geometry.width;
    return params;
}

SchemePtr SchemeHarness::Construct(BadBlockMgr* (*construct)(BadBlockMgr::BB_SCHEME_PARAMS*))
{
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    return SchemePtr(construct(&params));
}

SchemePtr SchemeHarness::ConstructById(uint32_t id)
{
    // The ID stays set on the host after the call and also applies to later constructions that
    // read the feature.
    host.FeatureSet(BadBlockMgr::m_spec_func_BB_type, id);
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    return SchemePtr(BadBlockMgr::Construct(&params, nullptr));
}

SchemePtr SchemeHarness::Make(BadBlockMgr* (*construct)(BadBlockMgr::BB_SCHEME_PARAMS*))
{
    SchemePtr scheme = Construct(construct);
    scheme->Initialize();
    return scheme;
}

bool SchemeHarness::PowerUp(BadBlockMgr& scheme, const BadBlocks& bad)
{
    scheme.NewDevicesNotify();
    // A request to stop is only remembered, so the remaining blocks are still reported.
    bool stop = false;
    for (const auto& [block, mask] : bad)
        if (scheme.ReportBadBlock(mask, block) != 0)
            stop = true;
    // The notification stands left of the || so that it is made even when stop is already true.
    return scheme.BadBlocksReadNotify() || stop;
}

std::array<uint32_t, 4> SchemeHarness::Translate(BadBlockMgr& scheme, uint32_t logical)
{
    std::array<uint32_t, 4> phys{};
    scheme.BlockNumTranslate(logical, phys.data());
    return phys;
}

uint32_t SchemeHarness::PageBytes() const
{
    // 2048 + 64 words of width 8 and 1024 + 32 words of width 16 both give 2112 bytes.
    return (geometry.pageWords + geometry.spareWords) * (geometry.width / 8);
}

ImagePageInfo SchemeHarness::Window()
{
    if (image.empty()) {
        image.resize(size_t{geometry.imageBlocks} * geometry.pagesPerBlock * PageBytes());
        // i * 7 alone repeats every 256 bytes; the shifted term changes the pattern every 2048
        // bytes, so byte 0 is 0 and byte 2048 is 1.
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<uint8_t>((i * 7) ^ (i >> 11));
    }
    ImagePageInfo info{};
    info.bufferStart = image.data();
    // Points at the last byte itself, not one past it.
    info.lastValid = image.data() + image.size() - 1;
    info.imageOffset = 0;
    info.firstBlock = 0;
    info.blockCount = geometry.imageBlocks;
    return info;
}

void SchemeHarness::ImageRange(const std::vector<uint32_t>& dataBlocks)
{
    const size_t blockBytes = size_t{geometry.pagesPerBlock} * PageBytes();
    std::vector<uint8_t> file;
    for (uint32_t block : dataBlocks) {
        // The file only grows, and new bytes start erased, so the order of the blocks does not
        // matter: {2} gives two erased blocks and then one of data.
        file.resize(std::max(file.size(), (block + 1) * blockBytes), 0xFF);
        std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(block * blockBytes), blockBytes, 0x5A);
    }
    // The file ends after the highest data block, so the full image size is passed separately.
    host.ImageSet(std::move(file), uint64_t{geometry.imageBlocks} * blockBytes);
}

const uint8_t* SchemeHarness::ImagePage(uint32_t block, uint32_t page) const
{
    // Window must have been called before, as the image is empty until then.
    return image.data() + (size_t{block} * geometry.pagesPerBlock + page) * PageBytes();
}

uint32_t NthGoodBlock(const std::vector<uint32_t>& bad, uint32_t logical, uint32_t start)
{
    if (logical < start)
        return logical;
    uint32_t good = 0;
    // With bad = {3}, start 2 and logical 4, blocks 2 and 4 are counted, 3 is skipped and 5 is the
    // answer. There is no upper limit, so the result may lie beyond the device.
    for (uint32_t block = start;; ++block) {
        if (std::find(bad.begin(), bad.end(), block) != bad.end())
            continue;
        if (good == logical - start)
            return block;
        ++good;
    }
}

uint32_t GoodFromTop(const std::vector<uint32_t>& bad, uint32_t k, uint32_t blocks)
{
    // The test comes before the decrement, so the body sees blocks - 1 down to 0. Only good blocks
    // reach --k: with bad = {63}, k = 2 and 64 blocks the answer is 61. k = 0 finds none.
    for (uint32_t block = blocks; k > 0 && block-- > 0;)
        if (std::find(bad.begin(), bad.end(), block) == bad.end() && --k == 0)
            return block;
    return 0xFFFFFFFF;
}
