// What the module carries for the OSE load-module loader and the host, and
// its entry points for the load-module start-up.
#pragma once

#include <array>
#include <cstdint>

#include "include/ose.h"

// The load-module configuration record: marker, text-area size, text length,
// two reserved words, the record's own address (set by the loader when it
// relocates the module), 12 reserved bytes, the title and the text area.
// Big-endian.
constexpr uint32_t kLmConfigurationBytes = 4164;
constexpr uint32_t kLmConfigurationSelfOffset = 20;
constexpr uint32_t kLmConfigurationTextOffset = 68;
extern std::array<uint8_t, kLmConfigurationBytes> lm_configuration;

// The algorithm signature block: a 40-byte title, then 1000 bytes of text.
constexpr uint32_t kAlgoSignatureBytes = 1040;
extern const std::array<uint8_t, kAlgoSignatureBytes> algo_signature;

// The module's one static process and the global that receives its id.
extern const OSE_STATIC_PROCESS lm_alg_main_process;
extern PROCESS lm_alg_main_pid;

// Runs the module's static initialisers in their defined order: the
// platform services' first, then the bad-block scheme registrations.
void LmStaticInitialisers();
