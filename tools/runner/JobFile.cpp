#include "tools/runner/JobFile.h"

#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "tools/runner/InputFile.h"

namespace runner {
namespace {

constexpr int64_t kU32Max = 0xFFFFFFFF;
// A job file is a page of settings; anything much larger is not one.
constexpr uint64_t kJobFileMaxBytes = 1u << 20;
// The host hands a text feature to the module in 252 bytes, its end included.
constexpr size_t kFeatureTextMax = 251;

// Walks one table of the job file; every failure names the file, the line
// and the key's full path.
class TableReader {
public:
    TableReader(const toml::table& table, std::string path, const std::string& file)
        : m_table(table), m_path(std::move(path)), m_file(file)
    {
    }

    [[noreturn]] void Fail(const toml::node* node, const std::string& key, const std::string& what) const
    {
        std::ostringstream message;
        message << m_file;
        const toml::node& at = node ? *node : static_cast<const toml::node&>(m_table);
        if (at.source().begin.line)
            message << " line " << at.source().begin.line;
        message << ": " << KeyPath(key) << ": " << what;
        throw JobError(message.str());
    }

    std::string KeyPath(const std::string& key) const { return m_path.empty() ? key : m_path + "." + key; }

    void OnlyKeys(std::initializer_list<const char*> allowed) const
    {
        for (const auto& [key, node] : m_table) {
            bool known = false;
            for (const char* name : allowed)
                known = known || key.str() == name;
            if (!known)
                Fail(&node, std::string(key.str()), "unknown key");
        }
    }

    const toml::node* Node(const std::string& key) const { return m_table.get(key); }

    std::optional<std::string> String(const std::string& key) const
    {
        const toml::node* node = Node(key);
        if (!node)
            return std::nullopt;
        if (!node->is_string())
            Fail(node, key, "expected a string");
        return node->value<std::string>();
    }

    std::optional<bool> Bool(const std::string& key) const
    {
        const toml::node* node = Node(key);
        if (!node)
            return std::nullopt;
        if (!node->is_boolean())
            Fail(node, key, "expected true or false");
        return node->value<bool>();
    }

    uint32_t UnsignedOf(const toml::node& node, const std::string& key, int64_t min, int64_t max,
                        const char* expected = "expected an integer") const
    {
        if (!node.is_integer())
            Fail(&node, key, expected);
        const int64_t value = *node.value<int64_t>();
        if (value < min || value > max)
            Fail(&node, key, std::to_string(value) + " is out of range " + std::to_string(min) + " to " +
                                 std::to_string(max));
        return static_cast<uint32_t>(value);
    }

    std::optional<uint32_t> Unsigned(const std::string& key, int64_t min, int64_t max) const
    {
        const toml::node* node = Node(key);
        if (!node)
            return std::nullopt;
        return UnsignedOf(*node, key, min, max);
    }

    const toml::array* Array(const std::string& key) const
    {
        const toml::node* node = Node(key);
        if (node && !node->is_array())
            Fail(node, key, "expected a list");
        return node ? node->as_array() : nullptr;
    }

    std::vector<uint32_t> UnsignedList(const std::string& key, int64_t min, int64_t max) const
    {
        std::vector<uint32_t> values;
        if (const toml::array* array = Array(key))
            for (size_t i = 0; i < array->size(); ++i)
                values.push_back(UnsignedOf(*array->get(i), Indexed(key, i), min, max));
        return values;
    }

    const toml::table* Table(const std::string& key) const
    {
        const toml::node* node = Node(key);
        if (node && !node->is_table())
            Fail(node, key, "expected a table");
        return node ? node->as_table() : nullptr;
    }

    TableReader Sub(const toml::table& table, const std::string& key) const
    {
        return TableReader(table, KeyPath(key), m_file);
    }

    static std::string Indexed(const std::string& key, size_t i) { return key + "[" + std::to_string(i) + "]"; }

    template <class E>
    std::optional<E> Named(const std::string& key, const std::string& value, const toml::node* node,
                           std::initializer_list<E> all) const
    {
        if (std::optional<E> e = FromName<E>(value))
            return e;
        std::string choices;
        for (E e : all)
            choices += std::string(choices.empty() ? "" : ", ") + "\"" + NameOf(e) + "\"";
        Fail(node, key, "unknown value \"" + value + "\": one of " + choices);
    }

    template <class E>
    std::optional<E> Enum(const std::string& key, std::initializer_list<E> all) const
    {
        const std::optional<std::string> value = String(key);
        return value ? Named(key, *value, Node(key), all) : std::nullopt;
    }

private:
    const toml::table& m_table;
    std::string m_path;
    const std::string& m_file;
};

constexpr std::initializer_list<Operation> kAllOperations = {
    Operation::IdCheck, Operation::BlankCheck, Operation::Erase, Operation::Program,
    Operation::Verify,  Operation::Read,       Operation::Protect};

void ReadFaults(const TableReader& r, const sim::NandGeometry& g, SocketSetup& socket)
{
    r.OnlyKeys({"program_fail_blocks", "program_fail_pages", "erase_fail_blocks", "bit_flips", "stuck_busy",
                "wrong_id", "empty", "write_protected"});
    const int64_t lastBlock = g.blocks - 1;
    const int64_t lastPage = g.pagesPerBlock - 1;
    sim::NandFaults& f = socket.faults;
    for (uint32_t block : r.UnsignedList("program_fail_blocks", 0, lastBlock))
        f.programFailBlocks.insert(block);
    for (uint32_t block : r.UnsignedList("erase_fail_blocks", 0, lastBlock))
        f.eraseFailBlocks.insert(block);
    if (const toml::array* pages = r.Array("program_fail_pages")) {
        for (size_t i = 0; i < pages->size(); ++i) {
            const std::string key = TableReader::Indexed("program_fail_pages", i);
            const toml::array* pair = pages->get(i)->as_array();
            if (!pair || pair->size() != 2)
                r.Fail(pages->get(i), key, "expected [block, page]");
            f.programFailPages.emplace(r.UnsignedOf(*pair->get(0), key + "[0]", 0, lastBlock),
                                       r.UnsignedOf(*pair->get(1), key + "[1]", 0, lastPage));
        }
    }
    if (const toml::array* flips = r.Array("bit_flips")) {
        for (size_t i = 0; i < flips->size(); ++i) {
            const std::string key = TableReader::Indexed("bit_flips", i);
            const toml::table* table = flips->get(i)->as_table();
            if (!table)
                r.Fail(flips->get(i), key, "expected { block = ..., page = ..., byte = ..., mask = ... }");
            const TableReader flip = r.Sub(*table, key);
            flip.OnlyKeys({"block", "page", "byte", "mask"});
            auto required = [&](const char* name, int64_t min, int64_t max) {
                const std::optional<uint32_t> value = flip.Unsigned(name, min, max);
                if (!value)
                    flip.Fail(nullptr, name, "missing");
                return *value;
            };
            const uint32_t block = required("block", 0, lastBlock);
            const uint32_t page = required("page", 0, lastPage);
            const uint32_t byte = required("byte", 0, g.PageBytes() - 1);
            const uint32_t mask = required("mask", 1, 0xFF);
            f.readFlips.push_back({block, page, byte, static_cast<uint8_t>(mask)});
        }
    }
    f.stuckBusy = r.Bool("stuck_busy").value_or(false);
    f.writeProtected = r.Bool("write_protected").value_or(false);
    socket.empty = r.Bool("empty").value_or(false);
    if (r.Node("wrong_id")) {
        const std::vector<uint32_t> id = r.UnsignedList("wrong_id", 0, 0xFF);
        if (id.empty())
            r.Fail(r.Node("wrong_id"), "wrong_id", "expected the ID bytes the part answers");
        f.id = std::vector<uint8_t>(id.begin(), id.end());
    }
}

void ReadSocket(const TableReader& r, const sim::NandGeometry& g, const std::filesystem::path& folder,
                SocketSetup& socket)
{
    r.OnlyKeys({"bad_blocks", "bad_block_count", "bad_block_seed", "faults", "preload"});
    socket.badBlocks = r.UnsignedList("bad_blocks", 0, g.blocks - 1);
    socket.badBlockCount = r.Unsigned("bad_block_count", 0, g.blocks - 1);
    if (socket.badBlockCount && r.Node("bad_blocks"))
        r.Fail(r.Node("bad_block_count"), "bad_block_count", "give either bad_blocks or bad_block_count, not both");
    socket.badBlockSeed = r.Unsigned("bad_block_seed", 0, kU32Max).value_or(1);
    if (r.Node("bad_block_seed") && !socket.badBlockCount)
        r.Fail(r.Node("bad_block_seed"), "bad_block_seed", "needs bad_block_count");
    if (const toml::table* faults = r.Table("faults"))
        ReadFaults(r.Sub(*faults, "faults"), g, socket);
    if (const std::optional<std::string> preload = r.String("preload")) {
        if (preload->empty())
            r.Fail(r.Node("preload"), "preload", "expected a dump file name");
        if (socket.empty)
            r.Fail(r.Node("preload"), "preload", "the socket holds no part (faults.empty) to preload");
        socket.preload = folder / *preload;
    }
}

void ReadSockets(const TableReader& r, Job& job, const sim::NandGeometry& g, const std::filesystem::path& folder)
{
    if (r.Node("sockets")) {
        const std::vector<uint32_t> sockets = r.UnsignedList("sockets", 1, 4);
        if (sockets.empty())
            r.Fail(r.Node("sockets"), "sockets", "expected at least one socket");
        for (uint32_t socket : sockets)
            if (!job.sockets.emplace(socket, SocketSetup{}).second)
                r.Fail(r.Node("sockets"), "sockets", "socket " + std::to_string(socket) + " listed twice");
    } else {
        for (uint32_t socket = 1; socket <= 4; ++socket)
            job.sockets[socket] = {};
    }
    const toml::table* sockets = r.Table("socket");
    if (!sockets)
        return;
    const TableReader s = r.Sub(*sockets, "socket");
    for (const auto& [key, node] : *sockets) {
        const std::string name(key.str());
        const auto found = name.size() == 1 ? job.sockets.find(static_cast<uint32_t>(name[0] - '0'))
                                            : job.sockets.end();
        if (found == job.sockets.end())
            s.Fail(&node, name, "not a socket of the job (sockets lists them, numbered 1 to 4)");
        if (!node.is_table())
            s.Fail(&node, name, "expected a table");
        ReadSocket(s.Sub(*node.as_table(), name), g, folder, found->second);
    }
}

void ReadFeatures(const TableReader& r, Job& job)
{
    const toml::table* features = r.Table("features");
    if (!features)
        return;
    const TableReader f = r.Sub(*features, "features");
    for (const auto& [key, node] : *features) {
        const std::string name(key.str());
        if (name.empty())
            f.Fail(&node, "\"\"", "a feature needs a name");
        const std::string quoted = "\"" + name + "\"";
        if (!node.is_string()) {
            job.features[name] = f.UnsignedOf(node, quoted, 0, kU32Max, "expected an integer, or a string for a text");
            continue;
        }
        const std::string text = *node.value<std::string>();
        if (text.size() > kFeatureTextMax)
            f.Fail(&node, quoted, "a text feature holds at most " + std::to_string(kFeatureTextMax) + " characters, not " +
                                   std::to_string(text.size()));
        if (text.find('\0') != std::string::npos)
            f.Fail(&node, quoted, "a text feature cannot hold a NUL character");
        job.textFeatures[name] = text;
    }
}

void ReadOperations(const TableReader& r, Job& job)
{
    const toml::array* operations = r.Array("operations");
    if (!operations)
        return;
    job.operations.clear();
    for (size_t i = 0; i < operations->size(); ++i) {
        const toml::node* node = operations->get(i);
        const std::string key = TableReader::Indexed("operations", i);
        if (!node->is_string())
            r.Fail(node, key, "expected an operation name");
        job.operations.push_back(*r.Named(key, *node->value<std::string>(), node, kAllOperations));
    }
    if (job.operations.empty())
        r.Fail(r.Node("operations"), "operations", "expected at least one operation");
}

} // namespace

Job JobFileParse(const std::string& text, const std::string& fileName, const std::filesystem::path& folder)
{
    toml::table table;
    try {
        table = toml::parse(text, fileName);
    } catch (const toml::parse_error& e) {
        throw JobError(fileName + " line " + std::to_string(e.source().begin.line) + ": " +
                       std::string(e.description()));
    }
    const TableReader r(table, "", fileName);
    r.OnlyKeys({"image", "image_layout", "device", "sockets", "socket", "fpga", "features", "words_pre_swapped",
                "miscompare", "operations", "read_socket", "output", "overwrite", "dumps"});

    Job job;
    if (const std::optional<std::string> device = r.String("device")) {
        if (!DeviceFind(*device)) {
            std::string known;
            for (const Device& d : Devices())
                known += (known.empty() ? "" : ", ") + d.name;
            r.Fail(r.Node("device"), "device", "unknown device \"" + *device + "\": known are " + known);
        }
        job.device = *device;
    }
    const sim::NandGeometry& geometry = DeviceFind(job.device)->geometry;

    const std::optional<std::string> image = r.String("image");
    if (!image || image->empty())
        r.Fail(r.Node("image"), "image", "missing: name the image file");
    job.image = folder / *image;
    job.imageLayout = r.Enum("image_layout", {ImageLayout::MainAndSpare, ImageLayout::MainOnly})
                          .value_or(job.imageLayout);
    ReadSockets(r, job, geometry, folder);
    job.fpga = r.Enum("fpga", {FpgaKind::Accelerated, FpgaKind::Standard}).value_or(job.fpga);
    ReadFeatures(r, job);
    job.wordsPreSwapped = r.Bool("words_pre_swapped").value_or(false);
    job.miscompare = r.Enum("miscompare", {MiscompareAnswer::GoOn, MiscompareAnswer::Stop}).value_or(job.miscompare);
    ReadOperations(r, job);
    job.readSocket = r.Unsigned("read_socket", 1, 4).value_or(0);
    if (job.readSocket && !job.sockets.count(job.readSocket))
        r.Fail(r.Node("read_socket"), "read_socket", "socket " + std::to_string(job.readSocket) + " is not in sockets");
    if (const std::optional<std::string> output = r.String("output")) {
        if (output->empty())
            r.Fail(r.Node("output"), "output", "expected a folder name");
        job.output = folder / *output;
    }
    job.overwrite = r.Bool("overwrite").value_or(false);
    job.dumps = r.Enum("dumps", {DumpExtent::Used, DumpExtent::Full, DumpExtent::None}).value_or(job.dumps);
    return job;
}

Job JobFileLoad(const std::filesystem::path& file)
{
    InputFile in(file, "job file " + file.string());
    if (in.Size() > kJobFileMaxBytes)
        in.Fail("is larger than a job file can be: " + std::to_string(in.Size()) + " bytes, at most " +
                std::to_string(kJobFileMaxBytes));
    std::string text(static_cast<size_t>(in.Size()), '\0');
    in.ReadAll(reinterpret_cast<uint8_t*>(text.data()));
    return JobFileParse(text, file.string(), file.parent_path());
}

std::string JobFileWrite(const Job& job)
{
    auto list = [](const auto& values) {
        toml::array array;
        for (uint32_t v : values)
            array.push_back(int64_t{v});
        return array;
    };
    toml::table t;
    t.insert("image", job.image.string());
    t.insert("image_layout", NameOf(job.imageLayout));
    t.insert("device", job.device);
    toml::array sockets;
    toml::table socketTables;
    for (const auto& [number, s] : job.sockets) {
        sockets.push_back(int64_t{number});
        toml::table socket;
        if (s.badBlockCount) {
            socket.insert("bad_block_count", int64_t{*s.badBlockCount});
            socket.insert("bad_block_seed", int64_t{s.badBlockSeed});
        } else {
            socket.insert("bad_blocks", list(s.badBlocks));
        }
        const sim::NandFaults& f = s.faults;
        toml::table faults;
        faults.insert("program_fail_blocks", list(f.programFailBlocks));
        toml::array pages;
        for (const auto& [block, page] : f.programFailPages)
            pages.push_back(toml::array{int64_t{block}, int64_t{page}});
        faults.insert("program_fail_pages", pages);
        faults.insert("erase_fail_blocks", list(f.eraseFailBlocks));
        toml::array flips;
        for (const auto& flip : f.readFlips)
            flips.push_back(toml::table{{"block", int64_t{flip.block}},
                                        {"page", int64_t{flip.page}},
                                        {"byte", int64_t{flip.byte}},
                                        {"mask", int64_t{flip.mask}}});
        faults.insert("bit_flips", flips);
        faults.insert("stuck_busy", f.stuckBusy);
        faults.insert("write_protected", f.writeProtected);
        faults.insert("empty", s.empty);
        if (f.id)
            faults.insert("wrong_id", list(*f.id));
        socket.insert("faults", faults);
        if (!s.preload.empty())
            socket.insert("preload", s.preload.string());
        socketTables.insert(std::to_string(number), socket);
    }
    t.insert("sockets", sockets);
    t.insert("socket", socketTables);
    t.insert("fpga", NameOf(job.fpga));
    toml::table features;
    for (const auto& [name, value] : job.features)
        features.insert(name, int64_t{value});
    for (const auto& [name, text] : job.textFeatures)
        features.insert(name, text);
    t.insert("features", features);
    t.insert("words_pre_swapped", job.wordsPreSwapped);
    t.insert("miscompare", NameOf(job.miscompare));
    toml::array operations;
    for (Operation op : job.operations)
        operations.push_back(NameOf(op));
    t.insert("operations", operations);
    if (job.readSocket)
        t.insert("read_socket", int64_t{job.readSocket});
    if (!job.output.empty())
        t.insert("output", job.output.string());
    t.insert("overwrite", job.overwrite);
    t.insert("dumps", NameOf(job.dumps));
    std::ostringstream out;
    out << t << "\n";
    return out.str();
}

const char* const kJobFileHelp = R"(JOB FILE (TOML; relative paths are taken from the job file's folder)

  image = "image.bin"        the image file (required; a regular file)
  image_layout = "main+spare"  "main+spare": main and spare bytes of every
                             page, page after page; "main": main bytes only,
                             spare bytes are 0xFF. The host holds the
                             device's whole image range: the file, then 0xFF
                             up to the record's last image block; program,
                             verify and read walk all of it.
  device = "NAND02GW3B"      the device binding (the default)
  sockets = [1, 2, 3, 4]     the sockets with a part (the default: all four)
  fpga = "accelerated"       the programmer's FPGA: "accelerated" or "standard"
  words_pre_swapped = false  true: the host's flag 8, the 16-bit words of the
                             image are pre-swapped (16-bit parts)
  miscompare = "go on"       the host's answer to a miscompare: "go on" (while
                             a socket is left) or "stop"
  operations = ["erase", "program", "verify"]   in order (the default); also
                             "id check", "blank check", "read", "protect".
                             Initialize and power-up come first, power-down
                             last. A verify after a read checks the read-back.
  read_socket = 1            the socket a read takes its data from (default:
                             the first of sockets)
  output = "out/job"         the output folder (required here or by --output)
  overwrite = false          true: an earlier run's output in the folder may
                             be replaced (a refused run's output always may;
                             an image or preload inside the folder is kept)
  dumps = "used"             the part dumps: "used" each part up to its last
                             block that holds anything but erased bytes and
                             factory marks, "full" whole parts, "none" no
                             dumps

  [features]                 special features, by the system's own names
  "Bad block handling type" = 1    a number (nandjob --schemes lists the IDs)
  "EPIAInf1" = "..."         a string is a text feature (at most 251
                             characters), as the module reads it by name
  A feature that the module never asks for is named in the report and on
  standard error: it may be misspelt.

  [socket.2]                 one table per socket, all keys optional
  bad_blocks = [5, 300]      the part's factory bad blocks, or:
  bad_block_count = 3        that many factory bad blocks (not block 0),
  bad_block_seed = 7         drawn with this seed
  preload = "part.dump"      contents loaded into the part before the job: a
                             dump in the layout of socket<N>.dump (whole
                             pages from block 0, at most the part), so the
                             job meets what a target wrote; the factory bad
                             blocks are marked on top

  [socket.2.faults]          faults injected into the socket's part
  program_fail_blocks = [4]  every program in these blocks fails
  program_fail_pages = [[6, 0]]   [block, page] whose program fails
  erase_fail_blocks = [9]    erases of these blocks fail
  bit_flips = [{ block = 1, page = 0, byte = 10, mask = 0x01 }]
                             bits that read inverted
  stuck_busy = true          the part never gets ready
  wrong_id = [0x20, 0x75]    the ID the part answers
  empty = true               the socket holds no part
  write_protected = true     the part is write protected

OUTPUT FOLDER
  report.txt, report.json    per operation and socket: pass or fail with the
                             reason and the module's event-log lines and
                             error texts about the socket (a "DUTn" line is
                             the socket's whose failure follows it; one that
                             none follows is quoted for the job); the job's
                             own causes (data to program that carry a
                             bad-block mark); error reports,
                             miscompares, simulated programmer time; per
                             socket its factory bad blocks, the blocks the
                             module's scan found bad and, from the
                             scheme's own translation, the device block of
                             each image block, marked where the block differs
                             from the image (a scheme's table, tag or ECC
                             bytes) and where it was not programmed, and why.
                             Miscompares name image (logical) and device
                             blocks apart.
  event-log.txt, debug.txt   the host's event log and the module's debug output
  socket<N>.dump             raw part, main and spare bytes page after page,
                             from block 0 (see dumps); a prefix of the
                             whole-part layout (276 MB for NAND02GW3B)
  socket<N>.bad              the part's bad blocks, factory-bad or found bad
                             by the module, one per line
  readback.bin               the image a read brought back (read jobs)

EXIT STATUS
  0 every socket passed; 1 a socket failed, or image data that holds
  anything but 0xFF was not programmed (blocks that the scheme itself takes
  out of the blocks to program are only listed); 2 the job cannot run: a bad
  job file, command line or input, or the module refused the job (its message
  is on standard error and in the report)
)";

} // namespace runner
