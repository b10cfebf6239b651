/*
 * Renders a finished Report in two forms that read the same data and change none of it. ReportText
 * is for people: it shortens long lists of module texts, folds block numbers into runs and leaves
 * out sections that have nothing to say. ReportJson is for programs: it keeps the full lists and
 * writes null where a value does not exist. PlacementRuns prepares the placement that both forms
 * print, and BadBlockList writes the separate list for one socket. The small helpers at the top
 * serve the wording of the text form, except MatchName, which names the match in the JSON.
 */
#include "tools/runner/Report.h"

#include <cstdio>
#include <ostream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/runner/Job.h"

namespace runner {
namespace {

// Rounds to whole microseconds: 1234567 ns gives "1.235 ms". Even the largest 64-bit count fits
// the buffer.
std::string Milliseconds(uint64_t ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(ns) / 1e6);
    return text;
}

// The order of the tests matters: a skipped operation and one that ended by an error both lack a
// result, and would read as "done" if the result were looked at first.
std::string ResultText(const OperationReport& op)
{
    if (!op.run)
        return "not run";
    if (op.error)
        return "ended by an error";
    return op.result ? std::to_string(*op.result) : "done";
}

const char* StateName(SocketState::Kind kind)
{
    switch (kind) {
    case SocketState::Pass: return "pass";
    case SocketState::Fail: return "FAIL";
    case SocketState::NotServed: return "-";
    }
    return "?";
}

// Flag 8 speaks of the image's 16-bit words: an 8-bit part has none.
const char* WordsPreSwappedLine(const std::string& device)
{
    // A device that the lookup does not find gets the general line, since its bus width is unknown
    // here.
    const Device* found = DeviceFind(device);
    if (found && found->geometry.busWidth == 8)
        return "  host flag 8 set (16-bit words pre-swapped): no effect on an 8-bit part\n";
    return "  host flag 8 set: 16-bit words of the image are pre-swapped\n";
}

const char* MatchName(BlockPlace::Match match)
{
    switch (match) {
    case BlockPlace::Same: return "same";
    case BlockPlace::Differs: return "differs";
    case BlockPlace::NotProgrammed: return "not programmed";
    }
    return "?";
}

// Gives one entry per run, for example "0-9 -> 0-9, 10 not programmed (reason), 11-12 -> 12-13
// (differs)". The device range has the same length as the image range, because a run advances both
// together.
std::string PlacementText(const std::vector<Placement>& runs)
{
    std::ostringstream text;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Placement& p = runs[i];
        text << (i ? ", " : "") << Range(p.imageBlock, p.count);
        if (p.match == BlockPlace::NotProgrammed)
            text << " not programmed (" << p.reason << ")";
        else
            text << " -> " << Range(p.deviceBlock, p.count) << (p.match == BlockPlace::Differs ? " (differs)" : "");
    }
    return text.str();
}

std::string DumpText(const SocketReport& s)
{
    // Zero blocks has to be handled apart, because Range cannot express an empty range.
    if (s.dumpBlocks == 0)
        return s.dumpFile + " (empty: the part is erased)";
    return s.dumpFile + " (block" + (s.dumpBlocks == 1 ? " " : "s ") + Range(0, s.dumpBlocks) + ")";
}

// The module's texts about a socket that the text report quotes at most.
constexpr size_t kQuotedTexts = 12;

std::string Join(const std::vector<uint32_t>& values, const char* separator)
{
    std::ostringstream text;
    for (size_t i = 0; i < values.size(); ++i)
        text << (i ? separator : "") << values[i];
    return text.str();
}

// Ascending values as runs: "3, 7-9".
std::string Ranges(const std::vector<uint32_t>& values)
{
    std::ostringstream text;
    // Extends j while the next value is exactly one higher, then goes on behind the run. For 3, 7,
    // 8, 9 the first pass stops at once and gives "3"; the second runs j from index 1 to 3 and
    // gives "7-9". Unsorted values would not be lost, but would split into more runs.
    for (size_t i = 0; i < values.size();) {
        size_t j = i;
        while (j + 1 < values.size() && values[j + 1] == values[j] + 1)
            ++j;
        text << (i ? ", " : "") << Range(values[i], static_cast<uint32_t>(j - i + 1));
        i = j + 1;
    }
    return text.str();
}

std::string List(const std::vector<uint32_t>& values)
{
    return values.empty() ? "none" : Join(values, ", ");
}

} // namespace

// count has to be at least 1: with 0 the end would lie before the start, and for block 0 it would
// wrap to the largest 32-bit number.
std::string Range(uint32_t first, uint32_t count)
{
    return count == 1 ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(first + count - 1);
}

// A report without sockets has not passed, so a job that ended before it had any does not exit
// with status 0 by default.
bool Report::AllPassed() const
{
    for (const SocketReport& s : sockets)
        if (!s.passed)
            return false;
    return !sockets.empty();
}

// Walks the image blocks in order and either lengthens the last run or starts a new one. Blocks 0
// to 3 on device blocks 0, 1, 3, 4 with equal match and reason give two runs: image 0-1 on device
// 0-1, then image 2-3 on device 3-4, because 3 is not 0 + 2.
std::vector<Placement> PlacementRuns(const std::vector<BlockPlace>& places)
{
    std::vector<Placement> runs;
    for (uint32_t block = 0; block < places.size(); ++block) {
        const BlockPlace& place = places[block];
        if (!runs.empty()) {
            Placement& last = runs.back();
            const bool alike = last.match == place.match && last.reason == place.reason;
            // Blocks that were not programmed have no device block that could advance, so for them
            // the same reason is enough to join a run.
            const bool next = place.match == BlockPlace::NotProgrammed || place.deviceBlock == last.deviceBlock + last.count;
            if (alike && next) {
                ++last.count;
                continue;
            }
        }
        runs.push_back({block, place.deviceBlock, 1, place.match, place.reason});
    }
    return runs;
}

std::string ReportText(const Report& r)
{
    std::ostringstream out;
    out << "Job: " << r.job << "\n"
        << "Device " << r.device << ", " << r.fpga << " FPGA, image of " << r.imageBlocks << " blocks ("
        << r.imageBytes << " bytes)\n";
    // Gives the remark that follows a feature the module never asked for, or an empty string, so
    // both feature loops can append it without a test.
    auto unread = [&](const std::string& name) {
        const auto it = r.unreadFeatures.find(name);
        return it == r.unreadFeatures.end() ? std::string() : "   <- " + it->second;
    };
    for (const auto& [name, value] : r.features)
        out << "  \"" << name << "\" = " << value << unread(name) << "\n";
    for (const auto& [name, text] : r.textFeatures)
        out << "  \"" << name << "\" = \"" << text << "\"" << unread(name) << "\n";
    if (r.wordsPreSwapped)
        out << WordsPreSwappedLine(r.device);

    out << "\nOperations (result, simulated time, sockets):\n";
    for (const OperationReport& op : r.operations) {
        // snprintf cuts the row at 95 characters, so an overlong operation name costs columns but
        // cannot overrun the buffer.
        char head[96];
        std::snprintf(head, sizeof head, "  %-12s %-18s %12s ", op.name.c_str(), ResultText(op).c_str(),
                      op.run ? Milliseconds(op.simulatedNs).c_str() : "");
        out << head;
        for (const SocketState& s : op.sockets)
            out << "  " << s.socket << " " << StateName(s.kind);
        out << "\n";
        if (op.error)
            out << "      error: " << *op.error << "\n";
        // An operation's error may also be the reason its sockets failed. It is printed once
        // above, and only reasons that differ from it follow here; without an error, every failed
        // socket's reason is printed.
        for (const SocketState& s : op.sockets)
            if (s.kind == SocketState::Fail && s.reason != op.error)
                out << "      socket " << s.socket << ": " << s.reason << "\n";
    }

    if (!r.jobCauses.empty() || !r.unclaimedTexts.empty())
        out << "\nThe job:\n";
    for (const std::string& cause : r.jobCauses)
        out << "  " << cause << "\n";
    if (!r.unclaimedTexts.empty()) {
        out << "  the module's lines that name a DUT no socket's failure ties to (its whole event log: "
            << r.eventLogFile << "):\n";
        for (size_t i = 0; i < r.unclaimedTexts.size() && i < kQuotedTexts; ++i)
            out << "    " << r.unclaimedTexts[i] << "\n";
        if (r.unclaimedTexts.size() > kQuotedTexts)
            out << "    ... and " << r.unclaimedTexts.size() - kQuotedTexts << " more\n";
    }

    out << "\nSockets:\n";
    for (const SocketReport& s : r.sockets) {
        out << "  socket " << s.socket << ": " << (s.passed ? "PASS" : "FAIL");
        if (s.failure)
            out << " (" << s.failure->operation << ": " << s.failure->reason << ")";
        out << "\n      factory bad blocks: " << List(s.factoryBadBlocks) << "\n";
        // No line at all means the module made no scan, while "none" means it scanned and found
        // nothing.
        if (s.moduleBadBlocks)
            out << "      bad blocks the module found: " << List(*s.moduleBadBlocks) << "\n";
        if (!s.present)
            out << "      no part in the socket\n";
        if (!s.placement.empty())
            out << "      image blocks -> device blocks: " << PlacementText(s.placement) << "\n";
        if (!s.blocksBeyondImage.empty())
            out << "      written beyond the image (the scheme's own blocks): device block"
                << (s.blocksBeyondImage.size() == 1 ? " " : "s ") << Ranges(s.blocksBeyondImage) << "\n";
        // The module's texts are quoted for failed sockets only; those of a passed socket appear
        // in the JSON alone. Exactly one of this branch and the next applies to a failed socket,
        // so the reader is told when there is nothing to quote.
        if (!s.passed && s.moduleTexts.empty())
            out << "      the module names socket " << s.socket << " in none of its texts (its whole event log: "
                << r.eventLogFile << ")\n";
        if (!s.passed && !s.moduleTexts.empty()) {
            out << "      the module about socket " << s.socket << " (its whole event log: " << r.eventLogFile
                << "):\n";
            // Of 15 texts the first 12 are quoted, followed by "... and 3 more"; with exactly 12
            // the closing line is left out.
            for (size_t i = 0; i < s.moduleTexts.size() && i < kQuotedTexts; ++i)
                out << "        " << s.moduleTexts[i] << "\n";
            if (s.moduleTexts.size() > kQuotedTexts)
                out << "        ... and " << s.moduleTexts.size() - kQuotedTexts << " more\n";
        }
        if (!s.dumpFile.empty())
            out << "      dump: " << DumpText(s) << "\n";
    }

    if (!r.errors.empty()) {
        out << "\nError reports:\n";
        for (const ErrorReport& e : r.errors)
            out << "  " << e.operation << ": error " << e.code << " at " << e.file << " line " << e.line
                << (e.text.empty() ? "" : ": " + e.text) << "\n";
    }
    if (!r.miscompares.empty()) {
        out << "\nMiscompares:\n";
        for (const MiscompareReport& m : r.miscompares) {
            const std::string sockets = Join(m.sockets, ",");
            char value[16];
            std::snprintf(value, sizeof value, "0x%04X", m.value);
            out << "  " << m.operation << " (" << m.deviceOperation << "): socket " << sockets
                << (m.where.empty() ? "" : ", " + m.where) << ", value " << value << ", host answered "
                << (m.answer ? "go on" : "stop") << "\n";
        }
    }
    for (const std::string& note : r.notes)
        out << "Note: " << note << "\n";

    out << "\nSimulated programmer time: " << Milliseconds(r.simulatedNs) << "\n";
    if (!r.dumps.empty())
        out << "Dumps: " << r.dumps << "\n";
    if (!r.outputFolder.empty())
        out << "Output folder: " << r.outputFolder << "\n";
    std::vector<uint32_t> failed;
    for (const SocketReport& s : r.sockets)
        if (!s.passed)
            failed.push_back(s.socket);
    // Refusal is tested first, as in ExitStatus, so a refused job is not reported as an ordinary
    // pass or failure whatever its sockets say.
    if (r.refused)
        out << "RESULT: CANNOT RUN, the module refused the job: " << *r.refused << "\n";
    else if (failed.empty())
        out << "RESULT: PASS, all " << r.sockets.size() << " sockets passed\n";
    else
        out << "RESULT: FAIL, socket" << (failed.size() == 1 ? " " : "s ") << Join(failed, ", ") << " failed\n";
    return out.str();
}

// The set both sorts and removes duplicates, so a factory-bad block that the module's scan found
// again is listed once: factory 3, 9 and module 3, 12 give 3, 9, 12. Without a scan the factory
// blocks stand alone, and a part with no bad block gives an empty list.
void BadBlockList(const SocketReport& s, std::ostream& out)
{
    std::set<uint32_t> bad(s.factoryBadBlocks.begin(), s.factoryBadBlocks.end());
    if (s.moduleBadBlocks)
        bad.insert(s.moduleBadBlocks->begin(), s.moduleBadBlocks->end());
    for (uint32_t block : bad)
        out << block << "\n";
}

nlohmann::json ReportJson(const Report& r)
{
    using nlohmann::json;
    // Starts as an object so that a job without features gives {} and not null. Numeric and text
    // features share it, so if a name is in both lists the text wins, being written last.
    json features = json::object();
    for (const auto& [name, value] : r.features)
        features[name] = value;
    for (const auto& [name, text] : r.textFeatures)
        features[name] = text;

    // Created as an array for the same reason: with no operations the key holds [] and not null,
    // and a consumer can loop over it without a test.
    json operations = json::array();
    for (const OperationReport& op : r.operations) {
        json sockets = json::array();
        for (const SocketState& s : op.sockets) {
            json state = {{"socket", s.socket}, {"state", s.kind == SocketState::Pass ? "pass"
                                                           : s.kind == SocketState::Fail ? "fail"
                                                                                         : "not served"}};
            // The reason key exists only for a failed socket; the other two states leave it out
            // instead of writing null.
            if (s.kind == SocketState::Fail)
                state["reason"] = s.reason;
            sockets.push_back(state);
        }
        // Result and error are both null for a skipped operation and for one that ended without
        // giving a result, so "run" is what tells the two apart.
        operations.push_back({{"name", op.name},
                              {"run", op.run},
                              {"result", op.result ? json(*op.result) : json(nullptr)},
                              {"error", op.error ? json(*op.error) : json(nullptr)},
                              {"simulated_ns", op.simulatedNs},
                              {"sockets", sockets}});
    }

    json sockets = json::array();
    for (const SocketReport& s : r.sockets) {
        json placement = json::array();
        for (const Placement& p : s.placement) {
            // Turns the kNone marker into null, so that no consumer takes 0xFFFFFFFF for a block
            // number. Exactly one of device_block and reason is non-null in each entry.
            const bool programmed = p.match != BlockPlace::NotProgrammed;
            placement.push_back({{"image_block", p.imageBlock},
                                 {"device_block", programmed ? json(p.deviceBlock) : json(nullptr)},
                                 {"count", p.count},
                                 {"match", MatchName(p.match)},
                                 {"reason", programmed ? json(nullptr) : json(p.reason)}});
        }
        // module_bad_blocks keeps the difference between null, no scan made, and [], a scan that
        // found nothing. The texts go in whole, without the text report's limit.
        sockets.push_back({{"socket", s.socket},
                           {"present", s.present},
                           {"passed", s.passed},
                           {"failure", s.failure ? json{{"operation", s.failure->operation},
                                                        {"reason", s.failure->reason}}
                                                 : json(nullptr)},
                           {"factory_bad_blocks", s.factoryBadBlocks},
                           {"module_bad_blocks", s.moduleBadBlocks ? json(*s.moduleBadBlocks) : json(nullptr)},
                           {"placement", placement},
                           {"blocks_beyond_image", s.blocksBeyondImage},
                           {"module_texts", s.moduleTexts},
                           {"dump", s.dumpFile.empty() ? json(nullptr) : json(s.dumpFile)},
                           {"dump_blocks", s.dumpBlocks},
                           {"bad_blocks_file", s.badBlockFile}});
    }

    json miscompares = json::array();
    // The value stays a plain number here, where the text form prints it as four hex digits, and
    // block and page stand beside the worded place.
    for (const MiscompareReport& m : r.miscompares)
        miscompares.push_back({{"operation", m.operation},
                               {"device_operation", m.deviceOperation},
                               {"sockets", m.sockets},
                               {"block", m.block},
                               {"page", m.page},
                               {"value", m.value},
                               {"where", m.where},
                               {"answer", m.answer}});
    json errors = json::array();
    for (const ErrorReport& e : r.errors)
        errors.push_back(
            {{"operation", e.operation}, {"code", e.code}, {"file", e.file}, {"line", e.line}, {"text", e.text}});

    // EarlierRunRefused in OutputFolder.cpp reads "exit_status" and "refused" back from the saved
    // report and expects the number 2 and a string. Renaming either key or changing its type would
    // make the next run treat a refused run's files as output worth keeping, and stop unless
    // overwrite is set.
    return {{"job", r.job},
            {"device", r.device},
            {"fpga", r.fpga},
            {"image_bytes", r.imageBytes},
            {"image_blocks", r.imageBlocks},
            {"features", features},
            {"unread_features", r.unreadFeatures},
            {"words_pre_swapped", r.wordsPreSwapped},
            {"refused", r.refused ? json(*r.refused) : json(nullptr)},
            {"operations", operations},
            {"sockets", sockets},
            {"miscompares", miscompares},
            {"errors", errors},
            {"notes", r.notes},
            {"job_causes", r.jobCauses},
            {"unclaimed_texts", r.unclaimedTexts},
            {"simulated_ns", r.simulatedNs},
            {"readback", r.readbackFile.empty() ? json(nullptr) : json(r.readbackFile)},
            {"event_log", r.eventLogFile},
            {"dumps", r.dumps},
            {"passed", r.AllPassed()},
            {"exit_status", r.ExitStatus()}};
}

} // namespace runner
