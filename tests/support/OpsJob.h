// A job on the simulated programmer for the device operations: the test
// part's records with an image of their geometry, started on the standard
// FPGA (register path) or the accelerated one (sequencer path), with the
// host's image operations over windows of that image.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/StdNandRig.h"

enum class OpsPath { Registers, Sequencer };

std::string PathName(OpsPath path);

class OpsJob {
public:
    // The parts take the tests' short busy times unless `datasheetTiming`.
    explicit OpsJob(OpsPath path, NandRecords records = NandRecords::LargePage8(), bool datasheetTiming = false);

    // Features, Initialize and PowerUp; a test failure when either reports
    // an error.
    void Start(uint32_t scheme, const std::map<std::string, uint32_t>& features = {});

    // The user's file holds image blocks [0, blocks) of `image` as it
    // stands: the host gets that file with the records' whole image range,
    // and `image` is erased past the file as the host's range is.
    void FileOfBlocks(uint32_t blocks);

    // A window over image blocks [first, first + count) (sectors of the
    // records' table).
    ImagePageInfo Window(uint32_t first, uint32_t count);
    ImagePageInfo Window(std::vector<uint8_t>& buffer, uint32_t first, uint32_t count);
    sim::OperationOutcome Program(uint32_t first, uint32_t count);
    sim::OperationOutcome Verify(uint32_t first, uint32_t count);
    sim::OperationOutcome BlankCheck();
    sim::OperationOutcome Erase();
    // Reads into `buffer` (the window's bytes) from DUT dut (1 to 4).
    sim::OperationOutcome Read(unsigned dut, std::vector<uint8_t>& buffer, uint32_t first, uint32_t count);

    // Raw bytes of an image page (main then spare) and of a part's page.
    std::vector<uint8_t> ImagePage(uint32_t block, uint32_t page) const;
    std::vector<uint8_t> PartPage(unsigned dut, uint32_t block, uint32_t page);
    // The device block that holds logical block `logical` on a socket with
    // these factory bad blocks when bad blocks are skipped.
    static uint32_t SkipPlace(uint32_t logical, const std::set<uint32_t>& bad);
    // Whether image blocks [first, first + count) lie byte for byte on DUT
    // dut where skipping these bad blocks puts them.
    ::testing::AssertionResult SkipPlaced(unsigned dut, uint32_t first, uint32_t count, const std::set<uint32_t>& bad);
    // Sockets 1 to 4 that the host failed.
    std::set<uint32_t> FailedSockets() const;
    // What the parts' datasheets forbid and the programmer's own notes.
    std::vector<std::string> Violations();

    uint32_t PageBytes() const { return m_pageBytes; }
    uint32_t PagesPerBlock() const { return rig.records.params.PagesPerBlock; }

    OpsPath path;
    StdNandRig rig;
    std::vector<uint8_t> image;

private:
    static sim::ProgrammerConfig Config(OpsPath path);
    uint64_t SectorStart(uint32_t sector) const;

    uint32_t m_pageBytes;
};
