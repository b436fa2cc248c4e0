// The reference likelihood tables that tools/ scripts write from other
// programs, and a run prepared from one of their cases: the fixture
// executed, the case's commands typed, its tree given to Usertree.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "likelihood/like_run_setup.h"
#include "likelihood/run_state.h"
#include "support/session.h"
#include "support/test_support.h"

namespace lnlcases {

struct ReferenceCase {
    std::string name, fixture, tree, commands, program;
    double lnL = 0.0;
};

// One case a line of tab-separated fields: name, fixture, tree, commands,
// lnL, program; "#" lines are comments.
inline std::vector<ReferenceCase> ReadReferenceCases(const std::string &file) {
    std::vector<ReferenceCase> cases;
    std::ifstream in(testsupport::TestDataPath("likelihood/data/" + file));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 6)
            continue;
        cases.push_back({fields[0], fields[1], fields[2], fields[3], fields[5], std::stod(fields[4])});
    }
    return cases;
}

// "lset ...; prset ...;" typed one command a line, as a user would, then
// the Newick of treeFile (held over several lines; Usertree takes one).
inline std::vector<std::string> CommandLines(const std::string &commands, const std::string &treeFile) {
    std::vector<std::string> lines;
    std::stringstream split(commands);
    for (std::string command; std::getline(split, command, ';');) {
        const size_t start = command.find_first_not_of(' ');
        if (start != std::string::npos)
            lines.push_back(command.substr(start) + ";");
    }
    std::ifstream in(testsupport::TestDataPath("likelihood/data/" + treeFile));
    std::string newick, line;
    while (std::getline(in, line))
        newick += line;
    lines.push_back("usertree = " + newick);
    return lines;
}

// The run prepared from fixture and lines, as likesetup::PrepareRun does for
// files of tests/fixtures. Execute takes a path of at most 99 characters, so
// the fixture is read from a copy in the temporary folder, one per process,
// since test programs of several builds run side by side.
inline rundata::StepOutcome PrepareReferenceRun(const std::string &fixture, const std::vector<std::string> &lines,
                                                int chains = 1) {
    const std::string copy =
        (std::filesystem::temp_directory_path() / ("quorlin_lnl_" + std::to_string(getpid()) + ".nex")).string();
    std::filesystem::copy_file(testsupport::TestDataPath("likelihood/data/" + fixture), copy,
                               std::filesystem::copy_options::overwrite_existing);
    session::DeleteQuietly();
    const session::Outcome read = session::ExecutePath(copy);
    std::filesystem::remove(copy);
    if (read.result != 0)
        return {1, read.out};
    for (const std::string &line : lines) {
        const session::Outcome typed = session::Type(line);
        if (typed.result != 0)
            return {1, line + "\n" + typed.out};
    }
    numRunChains = chains;
    runStartingTree = START_USER_TREE;
    runStartPerturbations = 0;
    return rundata::Capture([chains] { return likesetup::RunThroughStorage(chains, 1234); });
}

inline rundata::StepOutcome PrepareReferenceRun(const ReferenceCase &c) {
    return PrepareReferenceRun(c.fixture, CommandLines(c.commands, c.tree));
}

} // namespace lnlcases
