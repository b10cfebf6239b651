#include "tools/runner/ModuleText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace runner {
namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool Digit(const std::string& text, size_t i)
{
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

// The numbers after a token: one, or a list of them after "socket(s):".
std::vector<uint32_t> NumbersAt(const std::string& lower, size_t i)
{
    std::vector<uint32_t> numbers;
    if (lower.compare(i, 3, "(s)") == 0)
        i += 3;
    while (true) {
        while (i < lower.size() && lower[i] != '\0' && std::strchr(" \t:=#", lower[i]))
            ++i;
        uint32_t n = 0;
        const size_t digits = i;
        while (Digit(lower, i) && n < 100)
            n = n * 10 + static_cast<uint32_t>(lower[i++] - '0');
        if (i == digits || Digit(lower, i))
            break;
        numbers.push_back(n);
        if (lower.compare(i, 1, ",") != 0)
            break;
        ++i;
    }
    return numbers;
}

void AddSocket(std::set<uint32_t>& sockets, uint32_t n)
{
    if (n >= 1 && n <= 4)
        sockets.insert(n);
}

// The first miscompare posted after entry `entry`.
const SocketFailure* FailureAfter(const std::vector<SocketFailure>& failures, size_t entry)
{
    for (const SocketFailure& f : failures)
        if (f.afterEntries > entry)
            return &f;
    return nullptr;
}

// The socket of the miscompare after the entry that DUT n can mean, when
// exactly one can.
std::set<uint32_t> TiedSockets(const std::set<uint32_t>& duts, const SocketFailure* failure)
{
    std::set<uint32_t> tied;
    if (!failure)
        return tied;
    for (uint32_t n : duts) {
        std::set<uint32_t> meant;
        for (uint32_t socket : failure->sockets)
            if (socket == n || socket == 5 - n)
                meant.insert(socket);
        if (meant.size() == 1)
            tied.insert(*meant.begin());
    }
    return tied;
}

} // namespace

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

SocketNames SocketNamesOf(const std::string& text)
{
    const std::string lower = Lower(text);
    SocketNames names;
    for (const char* token : {"skt", "socket", "dut"}) {
        for (size_t at = lower.find(token); at != std::string::npos; at = lower.find(token, at + 1)) {
            const size_t end = at + std::strlen(token);
            if (token[0] != 'd') {
                for (uint32_t n : NumbersAt(lower, end))
                    AddSocket(names.sockets, n);
            } else if (lower.compare(end, 1, "#") == 0) {
                for (uint32_t i : NumbersAt(lower, end + 1))
                    if (i < 4)
                        names.sockets.insert(4 - i);
            } else {
                for (uint32_t n : NumbersAt(lower, end))
                    AddSocket(names.duts, n);
            }
        }
    }
    return names;
}

AttributedTexts AttributeEventLog(const std::vector<std::string>& entries, const std::vector<SocketFailure>& failures)
{
    AttributedTexts texts;
    for (size_t entry = 0; entry < entries.size(); ++entry) {
        std::istringstream lines(entries[entry]);
        for (std::string line; std::getline(lines, line);) {
            const SocketNames names = SocketNamesOf(line);
            std::set<uint32_t> sockets = names.sockets;
            const std::set<uint32_t> tied = TiedSockets(names.duts, FailureAfter(failures, entry));
            sockets.insert(tied.begin(), tied.end());
            for (uint32_t socket : sockets)
                texts.bySocket[socket].push_back(Trimmed(line));
            if (tied.size() < names.duts.size())
                texts.unclaimed.push_back(Trimmed(line));
        }
    }
    return texts;
}

} // namespace runner
