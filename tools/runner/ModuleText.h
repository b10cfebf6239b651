// Texts of the module as the report quotes them: the event-log lines and
// error texts that the module writes, and which socket each one is about.
#pragma once

#include <cstdint>
#include <string>

namespace runner {

// The text without the line ends it carries.
std::string Trimmed(std::string text);

// Whether the text names the socket (1 to 4) as the module names sockets:
// "Skt2", "skt=2", "socket(s): 1, 2, " or "DUT3" (DUT d is socket 5 - d).
bool NamesSocket(const std::string& text, uint32_t socket);

} // namespace runner
