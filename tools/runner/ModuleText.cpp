#include "tools/runner/ModuleText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace runner {

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

bool NamesSocket(const std::string& text, uint32_t socket)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* token : {"skt", "socket", "dut"}) {
        const bool dut = token[0] == 'd';
        for (size_t at = lower.find(token); at != std::string::npos; at = lower.find(token, at + 1)) {
            size_t i = at + std::strlen(token);
            if (lower.compare(i, 3, "(s)") == 0)
                i += 3;
            // One number, or a list of them after "socket(s):".
            while (true) {
                while (i < lower.size() && lower[i] != '\0' && std::strchr(" \t:=#", lower[i]))
                    ++i;
                uint32_t n = 0;
                const size_t digits = i;
                while (i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i])) && n < 100)
                    n = n * 10 + static_cast<uint32_t>(lower[i++] - '0');
                if (i == digits || (i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i]))))
                    break;
                if ((dut ? 5 - n : n) == socket)
                    return true;
                if (lower.compare(i, 1, ",") != 0)
                    break;
                ++i;
            }
        }
    }
    return false;
}

} // namespace runner
