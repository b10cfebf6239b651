// Checks on recorded sequences: event-log lines, debug lines, calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Whether `wanted` occur in `seen` in this order (others may lie between).
::testing::AssertionResult InOrder(const std::vector<std::string>& seen, const std::vector<std::string>& wanted);

// The lines of a text, each with its line feed.
std::vector<std::string> Lines(const std::string& text);
