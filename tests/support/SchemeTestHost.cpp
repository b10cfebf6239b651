/*
 * Sets up a mocked host API with default answers and a register file as the bus, and registers
 * both as the platform services. Features are looked up in a map that a test fills, while events
 * and miscompares are collected for it to read. The defaults are in place before
 * LM_Phapi::Initialize runs.
 */
#include "tests/support/SchemeTestHost.h"

#include "platform/Bus.h"
#include "platform/LM_Phapi.h"
#include "sim/RegisterFile.h"
#include "sim/ose/DebugOutput.h"

using testing::_;

namespace {

// The controller as the platform services find it: the FPGA on chip select
// 3, and the host's socket status register.
constexpr uint32_t kImmr = 0xFF000000;
constexpr uint32_t kStatusRegister = 0x40000006;

// One register file serves all hosts of the process, and each access writes the two controller
// values again, so a test cannot leave them changed for the next.
sim::RegisterFile& Programmer()
{
    static sim::RegisterFile registers;
    registers.SprSet(638, kImmr);
    registers.Write32(kImmr + 0x118, 0xFA400000);
    return registers;
}

} // namespace

SchemeTestHost::SchemeTestHost()
{
    api.ThrowOnErrorReport();
    // An unknown feature answers 0 and leaves *value untouched. ON_CALL sets defaults only, so a
    // test can still override them with its own expectations.
    ON_CALL(api, SpecialFeatureGet(_, _)).WillByDefault([this](const char* name, uint32_t* value) {
        const auto found = features.find(name);
        if (found == features.end())
            return 0;
        *value = found->second;
        return 1;
    });
    ON_CALL(api, EventLogPost(_)).WillByDefault([this](const char* text) { event_log.emplace_back(text); });
    ON_CALL(api, MiscompareReport(_, _, _, _))
        .WillByDefault([this](AlgorithmTypes::DEV_OP_E op, uint8_t mask, uint32_t address, uint16_t value) {
            miscompares.push_back({op, mask, address, value});
            return miscompare_answer;
        });
    ON_CALL(api, BufAlloc(_)).WillByDefault([](uint32_t bytes) { return ::operator new(bytes); });
    ON_CALL(api, BufFree(_)).WillByDefault([](void* memory) { ::operator delete(memory); });
    ON_CALL(api, HwRegAddrGet(6)).WillByDefault(testing::Return(kStatusRegister));
    Bus::Install(&Programmer());
    LM_Phapi::LMRegisterAPI(&api);
    LM_Phapi::Initialize();
    SetActiveDuts(0xF);
    sim::DebugOutput::Clear();
}

SchemeTestHost::~SchemeTestHost()
{
    // Leaves the platform services without a pointer to this host's mock.
    LM_Phapi::LMRegisterAPI(nullptr);
}

void SchemeTestHost::SetActiveDuts(uint16_t mask)
{
    // The DUT bits sit in the top four bits of the register: mask 0x5 is written as 0x5000, and
    // mask bits above bit 3 are cut off by the cast.
    Programmer().Write16(kStatusRegister, static_cast<uint16_t>(mask << 12));
}

BadBlockMgr::BB_SCHEME_PARAMS SchemeTestHost::Params()
{
    BadBlockMgr::BB_SCHEME_PARAMS params{};
    params.dev_blocks = 64;
    params.image_blocks = 32;
    params.pages_per_block = 4;
    params.blk_bad_max = 2;
    params.page_size = 16;
    params.spare_size = 4;
    params.prog_api_p = &api;
    params.data_width = 8;
    return params;
}
