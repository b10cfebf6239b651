/*
 * Turns a command line into one job run and an exit status. Help, the scheme listing and parse
 * errors end the call before a job is loaded. Otherwise the job is the built-in demo or comes from
 * the job file, the output option is laid over it, and the result is run and reported. CliMain
 * wraps this path and turns what it throws into a message line and the cannot-run status, using
 * the subject string that Run fills in by reference.
 */
#include "tools/runner/Cli.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "tools/runner/JobFile.h"
#include "tools/runner/ModuleText.h"
#include "tools/runner/Runner.h"

namespace runner {
namespace {

// A message on one line: the line ends of a module's or the system's text
// become blanks.
std::string OneLine(std::string text)
{
    text = Trimmed(std::move(text));
    // Each line-end character becomes its own blank, so a CR LF pair inside the text leaves two.
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::string& subject)
{
    CLI::App app("Runs a programming job on the simulated device programmer: the load module's algorithm\n"
                 "programs NAND parts in up to four sockets. Without a job file it runs the built-in demo\n"
                 "job: a generated image on four NAND02GW3B sockets with a few factory bad blocks, under\n"
                 "the Skip scheme (\"Bad block handling type\" = 1), written to out/demo.",
                 "nandjob");
    std::string jobFile;
    std::string output;
    bool quiet = false;
    bool schemes = false;
    app.add_option("job", jobFile, "the job file (TOML); none: the built-in demo job");
    app.add_option("-o,--output", output,
                   "the output folder, in place of the job's; the demo replaces an earlier run only in out/demo");
    app.add_flag("-q,--quiet", quiet, "no report on standard output and no progress bar");
    app.add_flag("--schemes", schemes, "list the module's bad-block schemes and their IDs, and exit");
    app.footer(kJobFileHelp);

    // CLI11 takes the arguments of a vector from its back, so they are handed over last one first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so its handler has to stand first; otherwise a
        // request for help would end as an error with status 2.
        out << app.help();
        return kExitPassed;
    } catch (const CLI::ParseError& e) {
        err << "nandjob: " << OneLine(e.what()) << "\n";
        return kExitCannotRun;
    }
    if (schemes) {
        out << SchemeListing();
        return kExitPassed;
    }

    const bool demo = app.count("job") == 0;
    // Set before the job is loaded, so that an exception from the load is already reported under
    // the job's name.
    subject = demo ? "built-in demo" : jobFile;
    Job job = demo ? DemoJob() : JobFileLoad(jobFile);
    if (!output.empty()) {
        // The demo replaces its own earlier run, and no other.
        if (demo)
            job.overwrite = IsDemoOutput(output);
        // A job from a file keeps its own overwrite setting here; only the folder changes.
        job.output = output;
    }
    Progress progress = quiet ? Progress(stderr, false) : Progress::ForStderr();
    const Report report = JobRun(job, subject, progress);
    if (!quiet)
        out << ReportText(report);
    // These messages and the refusal below go to `err` even under --quiet, which silences the
    // report and the progress bar only.
    for (const auto& [name, why] : report.unreadFeatures)
        err << "nandjob: feature \"" << name << "\": " << why << "\n";
    if (report.refused)
        err << "nandjob: the module refused the job: " << OneLine(*report.refused) << "\n";
    return report.ExitStatus();
}

} // namespace

int CliMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // What the job is, for a message about it.
    std::string subject = "nandjob";
    try {
        return Run(args, out, err, subject);
    } catch (const JobError& e) {
        // A JobError's message names the problem itself, so the subject is not added as it is for
        // other exceptions.
        err << "nandjob: " << OneLine(e.what()) << "\n";
    } catch (const std::exception& e) {
        err << "nandjob: " << subject << ": " << OneLine(e.what()) << "\n";
    } catch (...) {
        err << "nandjob: " << subject << ": an unknown error ended the job\n";
    }
    return kExitCannotRun;
}

} // namespace runner
