// Texts of the module as the report quotes them: the event-log lines and
// error texts that the module writes, and which socket each one is about.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace runner {

// The text without the line ends it carries.
std::string Trimmed(std::string text);

// The sockets (1 to 4) a text names as the module names them. "Skt2",
// "skt=2", "socket(s): 1, 2, " and StdNand's "Dut#i" (i = DUT - 1, socket
// 4 - i) name sockets outright. "DUTn" is the socket number in some texts
// and the DUT number (socket 5 - n) in others: the text alone cannot say
// which, so those numbers are kept apart.
struct SocketNames {
    std::set<uint32_t> sockets;
    std::set<uint32_t> duts;
};
SocketNames SocketNamesOf(const std::string& text);

// A miscompare as the attribution of texts sees it: how many event-log
// entries were posted before it, and the sockets it failed.
struct SocketFailure {
    size_t afterEntries;
    std::vector<uint32_t> sockets;
};

// The lines of the event log by the socket they are about. A line that
// names "DUTn" is about the socket of the miscompare that follows it (a
// socket that cannot be served posts its line, then the miscompare with its
// mask) when that socket is socket n or socket 5 - n; a line that no
// socket's miscompare ties so is unclaimed, never filed under a guess.
struct AttributedTexts {
    std::map<uint32_t, std::vector<std::string>> bySocket;
    std::vector<std::string> unclaimed;
};
AttributedTexts AttributeEventLog(const std::vector<std::string>& entries, const std::vector<SocketFailure>& failures);

} // namespace runner
