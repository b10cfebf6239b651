// Device records of small NAND parts for tests, each with the geometry of
// the simulated part that matches it: a large-page 8-bit part like this
// build's but with few blocks, a part of two dies, 16-bit parts with small
// and large pages, and a part with OTP pages.
#pragma once

#include <cstdint>
#include <vector>

#include "include/DevRecords.h"
#include "sim/nand/NandPart.h"

struct NandRecords {
    DEVPARMS parms;
    std::vector<DEVPINS> pins;
    std::vector<DEVSECTORS> sectors;
    StdNandParamsPins params;
    std::vector<NandDieInfo> dies;  // empty: the algorithm builds the one-die table
    std::vector<NAND_OTP_ENTRY> otpEntries;
    NAND_OTP_Info otp;
    sim::NandGeometry geometry;

    NAND_OTP_Info* Otp()
    {
        otp.OtpEntries = otpEntries.data();
        return otpEntries.empty() ? nullptr : &otp;
    }
    NandDieInfo* Dies() { return dies.empty() ? nullptr : dies.data(); }

    // 8-bit, 2048 + 64 bytes per page like this build, 64 blocks of 4 pages.
    static NandRecords LargePage8(const DevParmsFields& changes = Base8());
    // As LargePage8 with two dies of 32 blocks, the second expected to answer
    // `secondDieId`; with `subtractStartBlock` die blocks count from each
    // die's first block.
    static NandRecords TwoDies(uint16_t secondDieId = 0xDA, bool subtractStartBlock = false,
                               uint32_t flagsB = NandFlagsB::NAND_RESET_BEFORE_PROGRAM);
    // 16-bit bus, 256 + 8 words per page, 32 blocks of 4 pages, small-page
    // reads, one column and three row cycles.
    static NandRecords SmallPage16();
    // 16-bit bus, `mainWords` + mainWords / 32 words per page (1024 + 32 like
    // a NAND02GW3B4, or 512 + 16), 32 blocks (or `blocks`) of 4 pages,
    // large-page reads, two column and three row cycles.
    static NandRecords LargePage16(uint32_t mainWords = 1024, uint32_t blocks = 32);
    // As LargePage8 with two OTP pages after the main array.
    static NandRecords WithOtp();
    // As LargePage8 with another number of blocks (all in the image), pages
    // per block and page size.
    static NandRecords Sized(uint32_t blocks, uint32_t pagesPerBlock, uint32_t mainBytes = 2048,
                             uint32_t spareBytes = 64);

    // The parameter fields of LargePage8.
    static DevParmsFields Base8();

private:
    // Blocks (all in the image), pages per block and page size of both the
    // record and the part; the sectors follow.
    void Resize(uint32_t blocks, uint32_t pagesPerBlock, uint32_t mainBytes, uint32_t spareBytes);
    void BuildSectors();
};
