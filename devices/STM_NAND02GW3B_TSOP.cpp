#include "devices/STM_NAND02GW3B_TSOP.h"

#include <array>

#include "devices/Adapters.h"
#include "nand/StdNand.h"

using namespace STM_NAND02GW3B_TSOP;

// ---- Socket adapters ---------------------------------------------------------

const uint32_t Adapters::kTsop48Adapter = 1048;
const uint32_t Adapters::kLegacyAdapters[kLegacyAdapterCount] = {
    1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012,
    1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, kTsop48Adapter,
};
const uint32_t Adapters::kSeOnA9Adapter = 1012;
const uint32_t Adapters::kNoA19Adapter = 1017;

bool Adapters::IsLegacy(uint32_t adapter)
{
    for (uint32_t legacy : kLegacyAdapters)
        if (legacy == adapter)
            return true;
    return false;
}

// ---- Records -----------------------------------------------------------------

DEVPARMS _parms = DEVPARMS::Make({
    .host0 = 1,
    .adapterNumber = Adapters::kTsop48Adapter,
    .host8 = 100,
    .host9 = 0,
    .makerId = 0x0020,
    .deviceId = 0x00DA,
    .dataWidthBits = 8,
    .host15 = 0,
    .host16 = 0x10,
    .host17 = 0x80,
    .host18 = 0,
    .numSectors = kBlocks,
    .pinCount = kPins,
    .supply1Level = 330,
    .supply2Level = 800,
    .supply3Level = 300,
    .host32 = 0,
    .erasePollCount = 3000,
    .progPollCount = 750,
    .host44 = 3,
    .bbmarkPosition = DEVPARMS::kBbmarkGiven | 0,  // spare byte 0
    .nandFlagsA = NandFlagsA::NAND_LARGE_PAGE_READ,
    .nandFlagsB = NandFlagsB::NAND_RESET_BEFORE_PROGRAM,
    .nandFlagsC = 0,  // one die, marks in pages 0 and 1
});

namespace {

// Package pin k + 1 of the x8 TSOP48 package; unlisted pins are not connected.
struct PinEntry {
    uint32_t pin;
    uint32_t signal;
    uint32_t kind;
};

constexpr PinEntry kConnected[] = {
    {7, DEVPINS::kReadyBusy, DEVPINS::kKindControl},
    {8, PIN_A7, DEVPINS::kKindStrobeOrData},                   // RE
    {9, 0x10000 | PIN_A0, DEVPINS::kKindControl},              // CE
    {12, DEVPINS::kSupply1, DEVPINS::kKindSupply},
    {13, DEVPINS::kGround, DEVPINS::kKindGround},
    {16, PIN_A4, DEVPINS::kKindControl},                       // CLE
    {17, PIN_A5, DEVPINS::kKindControl},                       // ALE
    {18, PIN_A6, DEVPINS::kKindStrobeOrData},                  // WE
    {19, DEVPINS::kWriteProtect, DEVPINS::kKindControl},
    {29, DEVPINS::kDataLine0 + 0, DEVPINS::kKindStrobeOrData},
    {30, DEVPINS::kDataLine0 + 1, DEVPINS::kKindStrobeOrData},
    {31, DEVPINS::kDataLine0 + 2, DEVPINS::kKindStrobeOrData},
    {32, DEVPINS::kDataLine0 + 3, DEVPINS::kKindStrobeOrData},
    {36, DEVPINS::kGround, DEVPINS::kKindGround},
    {37, DEVPINS::kSupply1, DEVPINS::kKindSupply},
    {41, DEVPINS::kDataLine0 + 4, DEVPINS::kKindStrobeOrData},
    {42, DEVPINS::kDataLine0 + 5, DEVPINS::kKindStrobeOrData},
    {43, DEVPINS::kDataLine0 + 6, DEVPINS::kKindStrobeOrData},
    {44, DEVPINS::kDataLine0 + 7, DEVPINS::kKindStrobeOrData},
};

constexpr std::array<DEVPINS, kPins> PinTable()
{
    std::array<DEVPINS, kPins> table{};
    for (DEVPINS& entry : table)
        entry = DEVPINS::Make(DEVPINS::kNotConnected, DEVPINS::kKindNone);
    for (const PinEntry& entry : kConnected)
        table[entry.pin - 1] = DEVPINS::Make(entry.signal, entry.kind);
    return table;
}

// Sector i is block i with its spare areas.
constexpr std::array<DEVSECTORS, kBlocks> SectorTable()
{
    std::array<DEVSECTORS, kBlocks> table{};
    for (uint32_t i = 0; i < kBlocks; i++)
        table[i] = DEVSECTORS::Make(i * kSectorBytes, i * kSectorBytes + kSectorBytes - 1);
    return table;
}

} // namespace

constinit std::array<DEVPINS, kPins> _pins = PinTable();
constinit std::array<DEVSECTORS, kBlocks> _sects = SectorTable();

constinit StdNandParamsPins alg_params = {
    .DevBlocks = kBlocks,
    .ImageBlocks = kBlocks,
    .PagesPerBlock = kPagesPerBlock,
    .BlkBadMax = 40,
    .MainBytesPerPage = kMainBytes,
    .SpareBytesPerPage = kSpareBytes,
    .AleStyle = 3,  // two column and three row cycles
    .ReadTimeout = 30,
    .ResetTimeout = 500,
    .PinWE = PIN_A6,
    .PinOE = PIN_A7,
    .PinALE = PIN_A5,
    .PinCLE = PIN_A4,
    .PinCE = PIN_DUT_CE,
    .PinSE = PIN_A9,
    .BBSchemeFeature = nullptr,  // "Bad block handling type"
    .BlockSelectOffset = 0,
    .Reserved68 = 0,
    .WaitStates = 0,
    .Reserved70 = {0, 0},
};

// ---- Factory -----------------------------------------------------------------

TWAlgorithm* AlgoCreate()
{
    return StdNand::CreateObj(&_parms, _pins.data(), _sects.data(), &alg_params, 0, 0, 0, 0, 0, false);
}
