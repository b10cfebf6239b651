/*
 * Builds the load module's configuration record entirely at compile time and places it in its own
 * section. A zeroed array receives three big-endian words, then the title and the text, and
 * becomes the initial value of a writable global.
 */
#include <string_view>

#include "include/ByteOrder.h"
#include "lm/LoadModule.h"

namespace {

constexpr uint32_t kMarker = 0x2BAD4ADA;
constexpr uint32_t kTextAreaBytes = 4096;
constexpr uint32_t kTitleOffset = 36;

constexpr std::string_view kTitle = "OSE load module";
constexpr std::string_view kText =
    "OSE_LM_IDENTITY=7A0E5B2D\n"
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
    "OSE_LM_POOL_SIZE=0x8000\n"
    "OSE_LM_SUPERVISOR_MODE=YES\n"
    "OSE_LM_MAIN_NAME=7A0E5B2D\n"
    "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
    "OSE_LM_MAIN_PRIORITY=20\n";
// The size leaves out the literal's closing zero, so offset 8 holds 00 00 01 0E.
static_assert(kText.size() == 270);
static_assert(kLmConfigurationTextOffset + kTextAreaBytes == kLmConfigurationBytes);

constexpr std::array<uint8_t, kLmConfigurationBytes> ConfigurationRecord()
{
    // Zeroing first gives the reserved words and unused tails their value.
    std::array<uint8_t, kLmConfigurationBytes> record{};
    ByteOrder::StoreBe32(&record[0], kMarker);
    ByteOrder::StoreBe32(&record[4], kTextAreaBytes);
    ByteOrder::StoreBe32(&record[8], static_cast<uint32_t>(kText.size()));
    // +12, +16 reserved; +20 the record's address, set at load; +24 reserved.
    for (size_t i = 0; i < kTitle.size(); ++i)
        record[kTitleOffset + i] = static_cast<uint8_t>(kTitle[i]);
    for (size_t i = 0; i < kText.size(); ++i)
        record[kLmConfigurationTextOffset + i] = static_cast<uint8_t>(kText[i]);
    return record;
}

} // namespace

// Not const, because the loader writes the record's own address into it.
__attribute__((section(".lm_configuration"), used)) alignas(4)
constinit std::array<uint8_t, kLmConfigurationBytes> lm_configuration = ConfigurationRecord();
