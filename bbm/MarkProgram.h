// A special-mark program for the power-up scan (codes of
// BadBlockMgr::SPMARK_E, one per bus word of the mark area) held in a host
// buffer: offered to the scan only once built, so that without host memory
// the scan keeps its own mark test, and given back with its holder.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class FlashProgAPI;

class MarkProgram {
public:
    // One code and the position of the bus word it judges.
    struct Code {
        uint32_t position;
        uint16_t code;
    };

    // What "Special BB Mark Valid", "Bad Block Marker Offset" and "Bad Block
    // Mark Masks" ask for; each is optional and 0 when absent.
    struct Settings {
        static constexpr const char* kValidFeature = "Special BB Mark Valid";
        static constexpr const char* kOffsetFeature = "Bad Block Marker Offset";
        static constexpr const char* kMasksFeature = "Bad Block Mark Masks";

        uint32_t valid = 0;
        uint32_t offset = 0;
        uint32_t masks = 0;

        static Settings Read(FlashProgAPI& host);
    };

    explicit MarkProgram(FlashProgAPI* host) : m_host(host) {}
    ~MarkProgram();
    MarkProgram(const MarkProgram&) = delete;
    MarkProgram& operator=(const MarkProgram&) = delete;

    bool Built() const { return m_codes != nullptr; }
    // The program; null until built.
    uint16_t* Codes() const { return m_codes; }
    // The buffer itself, for schemes that take it from the host and set
    // its codes one by one.
    uint16_t*& Buffer() { return m_codes; }

    // Takes `length` codes from the host: `codes` at their positions, which
    // the caller has checked against `length`, SPMARK_SKIP elsewhere. Without
    // host memory the program stays unbuilt.
    void Build(uint32_t length, const std::vector<Code>& codes);

    // The AND code that "Bad Block Mark Masks" chooses for a 16-bit word:
    // 0 the whole word, 1 its low byte, 2 its high byte; none for other values.
    static std::optional<uint16_t> MaskedCode(uint32_t masks);

    // The AND codes that the mark settings give on a bus of `word_bytes`
    // (1 or 2) with `page_words` main-area words: word 0, word 5 when the
    // main area is 512 bytes, and the Offset word when Valid is set. On an
    // 8-bit bus each compares its byte; on a 16-bit bus the whole word, or
    // with Valid set the byte that Masks chooses (other values keep the word).
    static std::vector<Code> SettingCodes(const Settings& settings, uint32_t word_bytes, uint32_t page_words);

    // How many leading positions a program of `length` codes can judge on a
    // part with `spare_words` words of spare area: its last code ends it,
    // and the scan reads no word past the spare area.
    static uint32_t Reach(uint32_t length, uint32_t spare_words);

private:
    FlashProgAPI* m_host;
    uint16_t* m_codes = nullptr;
};
