/*
 * Runs whole jobs on a small generated image and compares the dump files they leave with the pages
 * that image should produce. RunJob writes the inputs and the job file into the caller's folder,
 * calls the runner in-process and returns a JobRun. The Expect functions then read that JobRun's
 * parsed report and open its dumps afresh for each page, so the output folder must still exist
 * when they run. Expected pages come from ImagePage and actual ones from DevicePage, and both give
 * 0xFF where their source ends.
 */
#include "tests/support/ShortImageJob.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tools/runner/Cli.h"

namespace shortimage {

namespace fs = std::filesystem;

std::string MainImage(uint32_t blocks)
{
    std::string image;
    image.reserve(size_t{blocks} * kPages * kMainBytes);
    // The remainder modulo 251 is at most 250, so no image byte can pass for an erased 0xFF. Byte
    // 3 of page 2 in block 1 is 37 + 22 + 9 + 1 = 69.
    for (uint32_t b = 0; b < blocks; ++b)
        for (uint32_t p = 0; p < kPages; ++p)
            for (uint32_t i = 0; i < kMainBytes; ++i)
                image += static_cast<char>((b * 37 + p * 11 + i * 3 + 1) % 251);
    return image;
}

PageBytes ImagePage(const std::string& mainImage, uint32_t linearPage)
{
    PageBytes page(kPageBytes, 0xFF);
    const size_t at = size_t{linearPage} * kMainBytes;
    // A page that starts inside the image copies kMainBytes in full, so the image must be a whole
    // number of pages. With one block (131072 bytes), page 63 starts at 129024 and is copied; page
    // 64 starts at 131072 and stays erased.
    if (at < mainImage.size())
        std::copy_n(mainImage.begin() + static_cast<long>(at), kMainBytes, page.begin());
    return page;
}

PageBytes JobRun::DevicePage(unsigned socket, uint32_t block, uint32_t page) const
{
    std::ifstream dump(output / ("socket" + std::to_string(socket) + ".dump"), std::ios::binary);
    PageBytes bytes(kPageBytes, 0xFF);
    // The dump holds raw pages, spare bytes included, from block 0 on: block 1, page 2 starts at
    // 66 * 2112 = 139392.
    dump.seekg(static_cast<std::streamoff>((uint64_t{block} * kPages + page) * kPageBytes));
    dump.read(reinterpret_cast<char*>(bytes.data()), kPageBytes);
    // A short read may have overwritten part of the buffer, so the whole page is set back to
    // erased.
    if (dump.gcount() != kPageBytes)
        std::fill(bytes.begin(), bytes.end(), 0xFF);
    return bytes;
}

const nlohmann::json& JobRun::Socket(unsigned socket) const
{
    // Socket numbers start at 1, the report's array at 0. If the run left no report, at() throws.
    return report.at("sockets").at(socket - 1);
}

JobRun RunJob(const testsupport::TempFolder& folder, const std::string& mainImage, const std::string& fpga,
              uint32_t scheme, const std::string& features, const std::vector<SocketSetup>& sockets)
{
    folder.Write("image.bin", mainImage);
    std::ostringstream job;
    job << "image = \"image.bin\"\nimage_layout = \"main\"\nfpga = \"" << fpga << "\"\nsockets = [";
    for (size_t s = 0; s < sockets.size(); ++s)
        job << (s ? ", " : "") << s + 1;
    // The [features] table is opened last here, so `features` must consist of whole key lines, as
    // Feature makes them; they have to precede the [socket.N] headers, which start new tables.
    job << "]\noperations = [\"erase\", \"program\", \"verify\"]\n\n[features]\n"
        << Feature("Bad block handling type", scheme) << features;
    for (size_t s = 0; s < sockets.size(); ++s) {
        const std::string number = std::to_string(s + 1);
        job << "\n[socket." << number << "]\nbad_blocks = [";
        for (size_t i = 0; i < sockets[s].bad.size(); ++i)
            job << (i ? ", " : "") << sockets[s].bad[i];
        job << "]\n";
        if (!sockets[s].preload.empty())
            job << "preload = \"" << folder.Write("socket" + number + ".preload", sockets[s].preload).string()
                << "\"\n";
    }
    JobRun run;
    run.output = folder / "out";
    std::ostringstream out, err;
    run.status = runner::CliMain({folder.Write("job.toml", job.str()).string(), "--quiet", "--output",
                                  run.output.string()},
                                 out, err);
    run.err = err.str();
    std::ifstream report(run.output / "report.json");
    // Without a report file the JSON stays null, and the caller still gets the status and the
    // error text.
    if (report)
        run.report = nlohmann::json::parse(report);
    return run;
}

void ExpectPassedWithBlocksBeyondImage(const JobRun& run, unsigned socket, const std::vector<uint32_t>& beyond)
{
    const nlohmann::json& s = run.Socket(socket);
    EXPECT_TRUE(s.at("passed").get<bool>()) << s;
    EXPECT_EQ(s.at("blocks_beyond_image").get<std::vector<uint32_t>>(), beyond) << s;
}

void ExpectImagePages(const JobRun& run, unsigned socket, const std::string& mainImage, uint32_t block,
                      uint32_t firstImagePage)
{
    // ASSERT_EQ leaves only this function, so the first wrong page ends this block's check while
    // ExpectImageBlocks goes on to the next block.
    for (uint32_t page = 0; page < kPages; ++page)
        ASSERT_EQ(run.DevicePage(socket, block, page), ImagePage(mainImage, firstImagePage + page))
            << "socket " << socket << " device block " << block << " page " << page;
}

void ExpectImageBlocks(const JobRun& run, unsigned socket, const std::string& mainImage,
                       const std::vector<uint32_t>& deviceBlocks)
{
    // The list must name one device block for each image block, or nothing is compared.
    ASSERT_EQ(deviceBlocks.size() * kPages * kMainBytes, mainImage.size());
    for (uint32_t logical = 0; logical < deviceBlocks.size(); ++logical) {
        SCOPED_TRACE("image block " + std::to_string(logical));
        ExpectImagePages(run, socket, mainImage, deviceBlocks[logical], logical * kPages);
    }
}

void ExpectBytesAt(const JobRun& run, unsigned socket, uint32_t block, uint32_t page, uint32_t offset,
                   const PageBytes& bytes)
{
    const PageBytes raw = run.DevicePage(socket, block, page);
    // The range is taken unchecked: offset plus the number of bytes must not exceed kPageBytes.
    EXPECT_EQ(PageBytes(raw.begin() + offset, raw.begin() + offset + static_cast<long>(bytes.size())), bytes)
        << "socket " << socket << " device block " << block << " page " << page << " offset " << offset;
}

void ExpectErasedFrom(const JobRun& run, unsigned socket, uint32_t block, uint32_t from)
{
    for (uint32_t page = from; page < kPages; ++page)
        EXPECT_EQ(run.DevicePage(socket, block, page), PageBytes(kPageBytes, 0xFF))
            << "socket " << socket << " device block " << block << " page " << page;
}

std::string Feature(const std::string& name, uint32_t value)
{
    return "\"" + name + "\" = " + std::to_string(value) + "\n";
}

} // namespace shortimage
