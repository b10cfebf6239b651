/*
 * Builds device records together with the simulated chip geometry that must agree with them. Each
 * variant edits the fields from Base8, passes them to LargePage8 and then adjusts the result.
 * Resize keeps the parameters, sector list and geometry in step, and it needs parms set first
 * because the sector sizes depend on the data width. The 16-bit variants set the geometry's byte
 * sizes after Resize, which has put bus-word counts there.
 */
#include "tests/support/NandRecords.h"

#include "devices/Adapters.h"

DevParmsFields NandRecords::Base8()
{
    DevParmsFields f;
    f.host0 = 1;
    f.adapterNumber = Adapters::kTsop48Adapter;
    f.makerId = 0x20;
    f.deviceId = 0xDA;
    f.dataWidthBits = 8;
    // Matches the 64 blocks LargePage8 builds; a variant with another block count sets both.
    f.numSectors = 64;
    f.pinCount = 0;
    f.supply1Level = 330;
    f.supply2Level = 800;
    f.supply3Level = 300;
    f.erasePollCount = 3000;
    f.progPollCount = 750;
    f.bbmarkPosition = DEVPARMS::kBbmarkGiven;
    f.nandFlagsA = NandFlagsA::NAND_LARGE_PAGE_READ;
    f.nandFlagsB = NandFlagsB::NAND_RESET_BEFORE_PROGRAM;
    f.nandFlagsC = 0;
    return f;
}

// Overwrites the geometry's sizes, so changes to them must come after this call.
void NandRecords::Resize(uint32_t blocks, uint32_t pagesPerBlock, uint32_t mainBytes, uint32_t spareBytes)
{
    params.DevBlocks = blocks;
    params.ImageBlocks = blocks;
    params.PagesPerBlock = pagesPerBlock;
    params.MainBytesPerPage = mainBytes;
    params.SpareBytesPerPage = spareBytes;
    BuildSectors();
    geometry.blocks = blocks;
    geometry.pagesPerBlock = pagesPerBlock;
    geometry.mainBytes = mainBytes;
    geometry.spareBytes = spareBytes;
}

void NandRecords::BuildSectors()
{
    // Page sizes are in bus words. An 8-bit block of 4 pages of 2048 + 64 is 8448 bytes, so the
    // sectors run 0 to 8447, 8448 to 16895 and so on. The 16-bit small page gives 1056 words, or
    // 2112 bytes. The products are 32-bit, so the whole image must stay below 4 GB.
    const uint32_t words = params.PagesPerBlock * (params.MainBytesPerPage + params.SpareBytesPerPage);
    const uint32_t bytes = words * (parms.DataWidthBits() / 8);
    // Cleared because variants call Resize again after LargePage8 has already filled the list.
    sectors.clear();
    for (uint32_t i = 0; i < params.ImageBlocks; i++)
        sectors.push_back(DEVSECTORS::Make(i * bytes, i * bytes + bytes - 1));
}

NandRecords NandRecords::LargePage8(const DevParmsFields& fields)
{
    NandRecords r{};
    r.parms = DEVPARMS::Make(fields);
    r.params = StdNandParamsPins{};
    r.params.BlkBadMax = 4;
    r.params.AleStyle = 3;
    r.params.ReadTimeout = 30;
    r.params.ResetTimeout = 500;
    r.params.PinWE = PIN_A6;
    r.params.PinOE = PIN_A7;
    r.params.PinALE = PIN_A5;
    r.params.PinCLE = PIN_A4;
    r.params.PinCE = PIN_DUT_CE;
    r.params.PinSE = PIN_A9;
    r.geometry = sim::NandGeometry::NAND02GW3B();
    r.Resize(64, 4, 2048, 64);
    return r;
}

NandRecords NandRecords::TwoDies(uint16_t secondDieId, bool subtractStartBlock, uint32_t flagsB)
{
    DevParmsFields f = Base8();
    f.nandFlagsB = flagsB;
    f.nandFlagsC = (1u << NandFlagsC::NAND_DIE_COUNT_SHIFT) | (subtractStartBlock ? NandFlagsC::SUBTRACT_STARTBLK : 0);
    NandRecords r = LargePage8(f);
    // The dies split the 64 blocks evenly and share one chip enable pin, so they differ in block
    // range and, if the caller wants, in device ID.
    r.dies = {
        NandDieInfo{0xDA, PIN_DUT_CE, 0, 31, {}},
        NandDieInfo{secondDieId, PIN_DUT_CE, 32, 63, {}},
    };
    return r;
}

NandRecords NandRecords::SmallPage16()
{
    DevParmsFields f = Base8();
    f.dataWidthBits = 16;
    f.makerId = 0x20;
    f.deviceId = 0x5D;
    f.numSectors = 32;
    f.bbmarkPosition = 0;
    f.nandFlagsA = 0;
    f.nandFlagsB = 0;
    NandRecords r = LargePage8(f);
    r.Resize(32, 4, 256, 8);
    r.params.AleStyle = 1;
    // The part counts bytes, the record bus words.
    r.geometry.mainBytes = 512;
    r.geometry.spareBytes = 16;
    r.geometry.busWidth = 16;
    r.geometry.columnCycles = 1;
    r.geometry.rowCycles = 3;
    r.geometry.smallPage = true;
    r.geometry.id = {0x20, 0x5D};
    return r;
}

NandRecords NandRecords::LargePage16(uint32_t mainWords, uint32_t blocks)
{
    DevParmsFields f = Base8();
    f.dataWidthBits = 16;
    f.deviceId = 0xCA;
    f.numSectors = blocks;
    NandRecords r = LargePage8(f);
    // 1024 main words give 32 spare words, which the geometry below holds as 2048 and 64 bytes.
    r.Resize(blocks, 4, mainWords, mainWords / 32);
    // The part counts bytes, the record bus words.
    r.geometry.mainBytes = 2 * mainWords;
    r.geometry.spareBytes = mainWords / 16;
    r.geometry.busWidth = 16;
    r.geometry.id = {0x20, 0xCA};
    return r;
}

NandRecords NandRecords::Sized(uint32_t blocks, uint32_t pagesPerBlock, uint32_t mainBytes, uint32_t spareBytes)
{
    DevParmsFields f = Base8();
    f.numSectors = blocks;
    NandRecords r = LargePage8(f);
    r.Resize(blocks, pagesPerBlock, mainBytes, spareBytes);
    return r;
}

NandRecords NandRecords::WithOtp()
{
    NandRecords r = LargePage8();
    r.otpEntries = {
        NAND_OTP_ENTRY{64, 0, 0, 0},
        NAND_OTP_ENTRY{65, 0, 1, 0},
    };
    r.otp = NAND_OTP_Info{};
    // The count must match otpEntries, and the two command bytes must match geometry.otpEntry
    // below.
    r.otp.OtpEntryCount = 2;
    r.otp.OtpCmdLength = 2;
    r.otp.OtpCmdBytes[0] = 0x29;
    r.otp.OtpCmdBytes[1] = 0x17;
    r.otp.OtpConfirmFlags = NAND_OTP_Info::kConfirmRead | NAND_OTP_Info::kConfirmProgram;
    r.otp.OtpReadConfirmCmd = 0x30;
    r.otp.OtpProgConfirmCmd = 0x10;
    // Taken only once otpEntries is filled; replacing or growing the list later means setting this
    // pointer again.
    r.otp.OtpEntries = r.otpEntries.data();
    r.geometry.otpEntry = {0x29, 0x17};
    r.geometry.otpPages = 2;
    return r;
}
