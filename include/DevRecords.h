// The compiled-in device records. The host reads DEVPARMS, DEVPINS,
// DEVSECTORS and DEVSECTORGROUPS, so those are held as big-endian byte
// images with the host's layout on every build; typed accessors read and
// write their fields. The records only the module reads are plain structs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/ByteOrder.h"
#include "include/PinNames.h"

// DEVPARMS option words.
namespace NandFlagsA {
constexpr uint32_t NAND_LARGE_PAGE_READ = 0x1;
constexpr uint32_t NAND_MASK_IRQ_DATA_WRITE = 0x10;
constexpr uint32_t NAND_MASK_IRQ_ADDRESS = 0x100;
constexpr uint32_t NAND_PROG_STATUS_IMMEDIATE = 0x1000;
constexpr uint32_t NAND_CE_PULSE_AFTER_CMD = 0x10000;
constexpr uint32_t NAND_READY_BIT_GIVEN = 0x800000;
constexpr uint32_t NAND_READY_BIT_MASK = 0x700000; // bits 20-22: number of the ready bit
constexpr unsigned NAND_READY_BIT_SHIFT = 20;
} // namespace NandFlagsA

namespace NandFlagsB {
constexpr uint32_t NAND_RESET_BEFORE_PROGRAM = 0x1;
constexpr uint32_t NAND_RESET_AFTER_ID_READ = 0x2;
constexpr uint32_t NAND_RESET_BEFORE_READ = 0x4;
constexpr uint32_t NAND_NO_RESET_AFTER_ERASE = 0x8;
constexpr uint32_t NAND_RESET_AFTER_VERIFY_BLOCK = 0x10;
constexpr uint32_t NAND_FPGA_FF_BEFORE_DUT_SWITCH = 0x20;
constexpr uint32_t NAND_RESET_BETWEEN_BBMARK_READS = 0x40;
constexpr uint32_t NAND_BUSY_POLL_DELAY_MASK = 0xF00; // n: 50 * 2^n - 50 us
constexpr unsigned NAND_BUSY_POLL_DELAY_SHIFT = 8;
} // namespace NandFlagsB

namespace NandFlagsC {
constexpr uint32_t NAND_ERASE_USING_BBM = 0x1;
constexpr uint32_t NAND_REISSUE_STATUS_CMD = 0x2;
constexpr uint32_t NAND_FORCE_STD_MODE = 0x4;
constexpr uint32_t NAND_BBMARK_LAST_PAGE = 0x10;
constexpr uint32_t NAND_BBMARK_SECOND_LAST_PAGE = 0x20;
constexpr uint32_t NAND_BBMARK_FIRST_PAGE = 0x40;
constexpr uint32_t NAND_DIE_COUNT_MASK = 0xF00; // dies - 1
constexpr unsigned NAND_DIE_COUNT_SHIFT = 8;
constexpr uint32_t SUBTRACT_STARTBLK = 0x1000;
constexpr uint32_t NAND_MASK_IRQ_VERIFY_ADDRESS = 0x40000000;
constexpr uint32_t NAND_SUPPLY_ORDER_REVERSED = 0x80000000;
} // namespace NandFlagsC

// The values of a DEVPARMS record, for building one. Host fields are kept
// as given; the module does not read them.
struct DevParmsFields {
    uint32_t host0 = 0;
    uint32_t adapterNumber = 0;
    uint8_t host8 = 0;
    uint8_t host9 = 0;
    uint16_t makerId = 0;
    uint16_t deviceId = 0;
    uint8_t dataWidthBits = 8;
    uint8_t host15 = 0;
    uint8_t host16 = 0;
    uint8_t host17 = 0;
    uint16_t host18 = 0;
    uint32_t numSectors = 0;
    uint16_t pinCount = 0;
    uint16_t supply1Level = 0;
    uint16_t supply2Level = 0;
    uint16_t supply3Level = 0;
    uint32_t host32 = 0;
    uint32_t erasePollCount = 0;
    uint32_t progPollCount = 0;
    uint32_t host44 = 0;
    uint32_t bbmarkPosition = 0;
    uint32_t nandFlagsA = 0;
    uint32_t nandFlagsB = 0;
    uint32_t nandFlagsC = 0;
};

// Device parameter record, 84 bytes, big-endian.
struct DEVPARMS {
    static constexpr size_t kSize = 84;
    static constexpr size_t kAdapterNumber = 4, kMakerId = 10, kDeviceId = 12, kDataWidthBits = 14,
                            kNumSectors = 20, kPinCount = 24, kSupply1 = 26, kSupply2 = 28, kSupply3 = 30,
                            kErasePollCount = 36, kProgPollCount = 40, kBbmarkPosition = 48,
                            kNandFlagsA = 52, kNandFlagsB = 56, kNandFlagsC = 60;
    static constexpr uint32_t kBbmarkGiven = 0x8000; // m_bbmark_position: bits 0-7 hold the offset

    uint8_t bytes[kSize];

    static constexpr DEVPARMS Make(const DevParmsFields& f)
    {
        using namespace ByteOrder;
        DEVPARMS r{};
        StoreBe32(r.bytes + 0, f.host0);
        StoreBe32(r.bytes + kAdapterNumber, f.adapterNumber);
        r.bytes[8] = f.host8;
        r.bytes[9] = f.host9;
        StoreBe16(r.bytes + kMakerId, f.makerId);
        StoreBe16(r.bytes + kDeviceId, f.deviceId);
        r.bytes[kDataWidthBits] = f.dataWidthBits;
        r.bytes[15] = f.host15;
        r.bytes[16] = f.host16;
        r.bytes[17] = f.host17;
        StoreBe16(r.bytes + 18, f.host18);
        StoreBe32(r.bytes + kNumSectors, f.numSectors);
        StoreBe16(r.bytes + kPinCount, f.pinCount);
        StoreBe16(r.bytes + kSupply1, f.supply1Level);
        StoreBe16(r.bytes + kSupply2, f.supply2Level);
        StoreBe16(r.bytes + kSupply3, f.supply3Level);
        StoreBe32(r.bytes + 32, f.host32);
        StoreBe32(r.bytes + kErasePollCount, f.erasePollCount);
        StoreBe32(r.bytes + kProgPollCount, f.progPollCount);
        StoreBe32(r.bytes + 44, f.host44);
        StoreBe32(r.bytes + kBbmarkPosition, f.bbmarkPosition);
        StoreBe32(r.bytes + kNandFlagsA, f.nandFlagsA);
        StoreBe32(r.bytes + kNandFlagsB, f.nandFlagsB);
        StoreBe32(r.bytes + kNandFlagsC, f.nandFlagsC);
        return r;
    }

    constexpr uint32_t AdapterNumber() const { return Be32(kAdapterNumber); }
    constexpr uint16_t MakerId() const { return Be16(kMakerId); }
    constexpr uint16_t DeviceId() const { return Be16(kDeviceId); }
    // The algorithm rewrites the device ID when it switches dies.
    constexpr void DeviceIdSet(uint16_t id) { ByteOrder::StoreBe16(bytes + kDeviceId, id); }
    constexpr uint8_t DataWidthBits() const { return bytes[kDataWidthBits]; }
    constexpr uint32_t NumSectors() const { return Be32(kNumSectors); }
    constexpr uint16_t PinCount() const { return Be16(kPinCount); }
    constexpr uint16_t Supply1Level() const { return Be16(kSupply1); }
    constexpr uint16_t Supply2Level() const { return Be16(kSupply2); }
    constexpr uint16_t Supply3Level() const { return Be16(kSupply3); }
    constexpr uint32_t ErasePollCount() const { return Be32(kErasePollCount); }
    constexpr uint32_t ProgPollCount() const { return Be32(kProgPollCount); }
    constexpr uint32_t BbmarkPosition() const { return Be32(kBbmarkPosition); }
    constexpr uint32_t NandFlagsA() const { return Be32(kNandFlagsA); }
    constexpr uint32_t NandFlagsB() const { return Be32(kNandFlagsB); }
    constexpr uint32_t NandFlagsC() const { return Be32(kNandFlagsC); }

private:
    constexpr uint16_t Be16(size_t at) const { return ByteOrder::LoadBe16(bytes + at); }
    constexpr uint32_t Be32(size_t at) const { return ByteOrder::LoadBe32(bytes + at); }
};
static_assert(sizeof(DEVPARMS) == DEVPARMS::kSize);

// One package pin: signal code and pin kind, 8 bytes, big-endian.
struct DEVPINS {
    static constexpr size_t kSize = 8;
    // Signal codes besides the programmer lines (PIN_NAME_E) and data lines.
    static constexpr uint32_t kDataLine0 = 0x20, kSupply1 = 0x01, kGround = 0x03, kWriteProtect = 0x0C,
                              kReadyBusy = 0x0F, kNotConnected = 0x1F;
    // Pin kinds.
    static constexpr uint32_t kKindNone = 0, kKindControl = 1, kKindStrobeOrData = 4, kKindSupply = 10,
                              kKindGround = 11;

    uint8_t bytes[kSize];

    static constexpr DEVPINS Make(uint32_t signal, uint32_t kind)
    {
        DEVPINS r{};
        ByteOrder::StoreBe32(r.bytes, signal);
        ByteOrder::StoreBe32(r.bytes + 4, kind);
        return r;
    }
    constexpr uint32_t Signal() const { return ByteOrder::LoadBe32(bytes); }
    constexpr uint32_t Kind() const { return ByteOrder::LoadBe32(bytes + 4); }
};
static_assert(sizeof(DEVPINS) == DEVPINS::kSize);

// One sector (a block with its spare areas): image addresses of its first
// and last byte, 8 bytes, big-endian.
struct DEVSECTORS {
    static constexpr size_t kSize = 8;

    uint8_t bytes[kSize];

    static constexpr DEVSECTORS Make(uint32_t first, uint32_t last)
    {
        DEVSECTORS r{};
        ByteOrder::StoreBe32(r.bytes, first);
        ByteOrder::StoreBe32(r.bytes + 4, last);
        return r;
    }
    constexpr uint32_t First() const { return ByteOrder::LoadBe32(bytes); }
    constexpr uint32_t Last() const { return ByteOrder::LoadBe32(bytes + 4); }
    constexpr uint32_t Size() const { return Last() - First() + 1; }
};
static_assert(sizeof(DEVSECTORS) == DEVSECTORS::kSize);

// Where a sector lies in the image; size 0 past the table's end.
struct SectorSpan {
    uint64_t start;
    uint32_t size;
    constexpr bool operator==(const SectorSpan&) const = default;
};

// A run of equal sectors for 64-bit images: 64-bit start (high word
// first), sector size, sector count; 16 bytes, big-endian. A list ends at
// the first group whose count or size is 0.
struct DEVSECTORGROUPS {
    static constexpr size_t kSize = 16;

    uint8_t bytes[kSize];

    static constexpr DEVSECTORGROUPS Make(uint64_t start, uint32_t sectorSize, uint32_t sectorCount)
    {
        DEVSECTORGROUPS r{};
        ByteOrder::StoreBe32(r.bytes, static_cast<uint32_t>(start >> 32));
        ByteOrder::StoreBe32(r.bytes + 4, static_cast<uint32_t>(start));
        ByteOrder::StoreBe32(r.bytes + 8, sectorSize);
        ByteOrder::StoreBe32(r.bytes + 12, sectorCount);
        return r;
    }
    constexpr uint64_t Start() const
    {
        return (uint64_t{ByteOrder::LoadBe32(bytes)} << 32) | ByteOrder::LoadBe32(bytes + 4);
    }
    constexpr uint32_t SectorSize() const { return ByteOrder::LoadBe32(bytes + 8); }
    constexpr uint32_t SectorCount() const { return ByteOrder::LoadBe32(bytes + 12); }
    constexpr bool EndsList() const { return SectorCount() == 0 || SectorSize() == 0; }

    // Sector n of the list that starts at `groups`.
    static constexpr SectorSpan Locate(const DEVSECTORGROUPS* groups, uint64_t n)
    {
        uint64_t before = 0;
        for (const DEVSECTORGROUPS* g = groups; !g->EndsList(); ++g) {
            if (n < before + g->SectorCount())
                return {g->Start() + (n - before) * g->SectorSize(), g->SectorSize()};
            before += g->SectorCount();
        }
        return {0, 0};
    }
};
static_assert(sizeof(DEVSECTORGROUPS) == DEVSECTORGROUPS::kSize);

// 64-bit parameter record of the host: the module keeps and hands back the
// pointer only.
struct DEVPARMS_64;

// NAND construction record (72 bytes on the 32-bit target).
struct StdNandParamsPins {
    uint32_t DevBlocks;
    uint32_t ImageBlocks;
    uint32_t PagesPerBlock;
    uint32_t BlkBadMax;         // most bad blocks allowed per DUT
    uint32_t MainBytesPerPage;
    uint32_t SpareBytesPerPage;
    uint32_t AleStyle;          // 0: 3 address cycles; 1, 2, 4: 4; 3, 5, 6, 7: 5; above 7 invalid
    uint32_t ReadTimeout;       // busy-wait limit of page reads
    uint32_t ResetTimeout;      // busy-wait limit of resets
    PIN_NAME_E PinWE;
    PIN_NAME_E PinOE;           // read enable
    PIN_NAME_E PinALE;
    PIN_NAME_E PinCLE;
    PIN_NAME_E PinCE;
    PIN_NAME_E PinSE;
    const char* BBSchemeFeature; // null: "Bad block handling type"
    uint32_t BlockSelectOffset;  // added to a block when asking the host whether it is selected
    uint8_t Reserved68;
    uint8_t WaitStates;          // sequencer wait states, 0-7
    uint8_t Reserved70[2];
};

// The older construction record: the first nine fields only.
struct StdNandParams {
    uint32_t DevBlocks;
    uint32_t ImageBlocks;
    uint32_t PagesPerBlock;
    uint32_t BlkBadMax;
    uint32_t MainBytesPerPage;
    uint32_t SpareBytesPerPage;
    uint32_t AleStyle;
    uint32_t ReadTimeout;
    uint32_t ResetTimeout;
};
static_assert(sizeof(StdNandParams) == 36);

// Maps one image sector to an OTP page.
struct NAND_OTP_ENTRY {
    uint32_t SectorIndex;
    uint32_t Block;
    uint32_t Page;
    uint32_t Column;
};
static_assert(sizeof(NAND_OTP_ENTRY) == 16);

struct NAND_OTP_Info {
    static constexpr uint8_t kMaxCmdLength = 14;
    static constexpr uint8_t kConfirmRead = 0x1;    // read confirm after the address of read, verify, blank check
    static constexpr uint8_t kConfirmProgram = 0x2; // program confirm after the data of a program

    uint32_t OtpEntryCount;
    uint8_t OtpCmdLength;
    uint8_t OtpCmdBytes[kMaxCmdLength]; // the first OtpCmdLength go out with CLE before each OTP page operation
    uint8_t OtpConfirmFlags;
    uint8_t OtpReadConfirmCmd;
    uint8_t OtpProgConfirmCmd;
    uint8_t OtpReserved[14];
    const NAND_OTP_ENTRY* OtpEntries;
};

// One record per die.
struct NandDieInfo {
    uint32_t ChipValue; // low 16 bits: the device ID while the die is selected
    PIN_NAME_E PinCE;
    uint32_t FirstBlock;
    uint32_t LastBlock;
    uint32_t Words[4];  // kept as given
};
static_assert(sizeof(NandDieInfo) == 32);

// Sequencer parameters that the algorithm hands to the FPGA driver.
struct NAND_API_PARMS {
    uint32_t PageSize;      // main + spare of a page
    uint32_t NumAddrBytes;  // 3, 4 or 5
    uint32_t DataWidth;     // 8 or 16
    uint32_t WaitStates;
    uint8_t TwoByteReadCmd; // 1: large-page read commands
    uint8_t Reserved[3];
    uint32_t uSdelayBusyPoll;
};
static_assert(sizeof(NAND_API_PARMS) == 24);

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(StdNandParamsPins) == 72);
static_assert(offsetof(StdNandParamsPins, BBSchemeFeature) == 60);
static_assert(offsetof(StdNandParamsPins, WaitStates) == 69);
static_assert(offsetof(NAND_OTP_Info, OtpEntries) == 36);
static_assert(sizeof(NAND_OTP_Info) == 40);
#endif
