// The job runner: runs one programming job on the simulated programmer.
#include <iostream>

#include "tools/runner/Cli.h"

int main(int argc, char** argv)
{
    return runner::CliMain(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
