/*
 * Matches and splits recorded text, each in a single forward pass.
 */
#include "tests/support/InOrder.h"

#include <algorithm>

::testing::AssertionResult InOrder(const std::vector<std::string>& seen, const std::vector<std::string>& wanted)
{
    auto at = seen.begin();
    for (const std::string& w : wanted) {
        at = std::find(at, seen.end(), w);
        if (at == seen.end())
            return ::testing::AssertionFailure() << "missing or out of order: " << w;
        // Stepping past the match makes a repeated wanted string need a second occurrence.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Text after the last line feed is dropped; an empty line is kept as its line feed.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start + 1));
    return lines;
}
