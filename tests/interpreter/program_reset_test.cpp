// The start-up state restored in a running process: whatever one session
// did, the next prints exactly what it prints after a fresh start. The
// fuzzing harness relies on it, so that a finding replays in the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interpreter/program_reset.h"
#include "interpreter/run_conditions.h"
#include "support/session.h"

namespace {

namespace fs = std::filesystem;

// Sessions that leave as much behind as they can: a matrix, sets, a model,
// a user tree, a log, settings of every summary, refusals half-way through
// a command, an open comment and an unfinished data block.
const std::vector<std::vector<std::string>> sessions = {
    {"showmatrix;"},
    {"execute run_dna.nex;", "charset first = 1-4;", "exclude first;", "outgroup beta;", "showmatrix;"},
    {"execute run_dna.nex;", "lset nst=6 rates=invgamma ngammacat=6;", "prset statefreqpr=fixed(equal);",
     "showmodel;"},
    {"execute run_dna.nex;", "usertree = ((alpha,beta),(gamma,delta),(epsilon,zeta));", "showtree;"},
    {"execute run_dna.nex;", "mcmcp ngen=20 nchains=2 seed=7 filename=out;", "props;", "mcmc;"},
    {"execute sumt_hand.nex;", "sumt filename=sumt_hand5.t burnin=1 contype=allcompat;",
     "comparetree filename1=sumt_hand5.t filename2=sumt_hand5.t;"},
    {"execute sumt_hand.nex;", "sump filename=sump_stats.p burnin=2;", "plot filename=sump_stats.p parameter=lnl;"},
    {"log start filename=session.log;", "set autoclose=yes nowarnings=yes;", "report tratio=dir;",
     "execute run_dna.nex;", "lset nst=;", "[ an open comment", "begin data; dimensions ntax=3;"},
    {"help lset;", "set partition=nosuch;", "execute nosuch.nex;"},
};

const char *const fixtures[] = {"run_dna.nex", "sumt_hand.nex", "sumt_hand5.t", "sump_stats.p"};

class ProgramResetTest : public testing::Test {
  protected:
    void SetUp() override {
        previous = fs::current_path();
        folder = fs::temp_directory_path() / "quorlin_program_reset";
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
        for (const char *name : fixtures)
            fs::copy_file(testsupport::FixturePath(name), folder / name);
    }
    void TearDown() override {
        ResetProgramState();
        seedsFromClock = 1;
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    // The output of a session started from the reset, in a folder holding
    // only the fixtures.
    std::string Run(const std::vector<std::string> &lines) {
        for (const fs::directory_entry &e : fs::directory_iterator(folder))
            if (e.path().filename() != "stdin.txt")
                fs::remove_all(e.path());
        for (const char *name : fixtures)
            fs::copy_file(testsupport::FixturePath(name), folder / name);
        testing::internal::CaptureStdout();
        ResetProgramState();
        const std::string resetOutput = testing::internal::GetCapturedStdout();
        EXPECT_EQ(resetOutput, "");
        std::string out;
        for (const std::string &line : lines)
            out += session::Type({line}).out;
        return out;
    }

    fs::path previous, folder;
};

TEST_F(ProgramResetTest, EverySessionPrintsTheSameAfterAnyOther) {
    std::vector<std::string> fresh;
    for (const std::vector<std::string> &s : sessions)
        fresh.push_back(Run(s));
    for (size_t before = 0; before < sessions.size(); before++) {
        for (size_t after = 0; after < sessions.size(); after++) {
            Run(sessions[before]);
            EXPECT_EQ(Run(sessions[after]), fresh[after])
                << "session " << after << " after session " << before;
        }
    }
}

} // namespace
