#include "tools/runner/Cli.h"

#include <ostream>

#include <CLI/CLI.hpp>

#include "tools/runner/JobFile.h"
#include "tools/runner/Runner.h"

namespace runner {

int CliMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    CLI::App app("Runs a programming job on the simulated device programmer: the load module's algorithm\n"
                 "programs NAND parts in up to four sockets. Without a job file it runs the built-in demo\n"
                 "job: a generated image on four NAND02GW3B sockets with a few factory bad blocks, under\n"
                 "the Skip scheme (\"Bad block handling type\" = 1), written to out/demo.",
                 "nandjob");
    std::string jobFile;
    std::string output;
    bool quiet = false;
    app.add_option("job", jobFile, "the job file (TOML); none: the built-in demo job");
    app.add_option("-o,--output", output, "the output folder, in place of the job's");
    app.add_flag("-q,--quiet", quiet, "no report on standard output and no progress bar");
    app.footer(kJobFileHelp);

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kExitPassed;
    } catch (const CLI::ParseError& e) {
        err << "nandjob: " << e.what() << "\n";
        return kExitCannotRun;
    }

    try {
        Job job = jobFile.empty() ? DemoJob() : JobFileLoad(jobFile);
        if (!output.empty())
            job.output = output;
        Progress progress = quiet ? Progress(stderr, false) : Progress::ForStderr();
        const Report report = JobRun(job, jobFile.empty() ? "built-in demo" : jobFile, progress);
        if (!quiet)
            out << ReportText(report);
        return report.AllPassed() ? kExitPassed : kExitSocketFailed;
    } catch (const JobError& e) {
        err << "nandjob: " << e.what() << "\n";
        return kExitCannotRun;
    }
}

} // namespace runner
