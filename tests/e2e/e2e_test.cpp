// Runs every case file of tests/e2e/cases against the built program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// One "--- kind argument" part of a case file. The kind selects the check in CheckSection; the
// argument is a file name for golden, file, file-lines and no-file, and is not used by the other
// kinds.
struct Section {
    std::string kind;
    std::string argument;
    std::vector<std::string> lines;
};

struct Case {
    std::string name;
    std::vector<std::string> fixtures;
    std::vector<std::string> dirs;
    std::vector<std::string> args;
    // A case that should end with success has to say "exit: 0", as the default expects status 1.
    int exitStatus = 1;
    int timeoutSeconds = 30;
    // Gathered from the stdin sections, which LoadCase then removes from sections so that
    // CheckSection does not meet them.
    std::string stdinText;
    std::vector<Section> sections;
    std::vector<std::string> unknownKeys; // a misspelt key would silently drop its setting
};

std::vector<std::string> SplitWords(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A final newline adds no empty line, but empty lines inside the text are kept: "a\n\nb\n" gives
// "a", "" and "b", the same as without the last newline.
std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Lines before the first "--- " are "key: value" settings; after it each line belongs to the
// latest section. A body line therefore cannot itself start with "--- ".
Case LoadCase(const fs::path &path) {
    Case c;
    c.name = path.stem().string();
    std::vector<std::string> lines = SplitLines(testsupport::ReadWholeFile(path.string()));
    Section *current = nullptr;
    for (const std::string &raw : lines) {
        if (raw.rfind("--- ", 0) == 0) {
            std::vector<std::string> words = SplitWords(raw.substr(4));
            Section s;
            s.kind = words.empty() ? "" : words[0];
            s.argument = words.size() > 1 ? words[1] : "";
            c.sections.push_back(s);
            // push_back may move the sections, so the pointer is taken anew after each one and is
            // not used once the loop is over.
            current = &c.sections.back();
            continue;
        }
        if (current == nullptr) {
            // Blank lines and # lines are skipped only here in the header; within a section they
            // are content.
            if (raw.empty() || raw[0] == '#')
                continue;
            // Without a colon the whole line becomes the key and the value is empty.
            size_t colon = raw.find(':');
            std::string key = raw.substr(0, colon);
            std::string value = colon == std::string::npos ? "" : raw.substr(colon + 1);
            if (key == "fixtures")
                c.fixtures = SplitWords(value);
            else if (key == "dirs")
                c.dirs = SplitWords(value);
            else if (key == "args")
                c.args = SplitWords(value);
            else if (key == "exit")
                c.exitStatus = std::stoi(value);
            else if (key == "timeout")
                c.timeoutSeconds = std::stoi(value);
            else
                c.unknownKeys.push_back(raw);
            continue;
        }
        // A lone backslash stands for an empty line. A plain blank line counts as one too, even
        // just before the next section, and is then checked like the rest.
        current->lines.push_back(raw == "\\" ? "" : raw);
    }
    // Several stdin sections are joined in file order, and each line gets a newline, so the input
    // cannot end in an unfinished line.
    for (auto it = c.sections.begin(); it != c.sections.end();) {
        if (it->kind == "stdin") {
            for (const std::string &line : it->lines)
                c.stdinText += line + "\n";
            it = c.sections.erase(it);
        } else {
            ++it;
        }
    }
    return c;
}

struct RunResult {
    std::string out;
    int status = -1;
    bool timedOut = false;
};

// Runs the program in dir with the given input; kills it after the timeout.
RunResult RunProgram(const fs::path &dir, const Case &c) {
    RunResult result;
    fs::path inFile = dir / ".stdin";
    fs::path outFile = dir / ".stdout";
    // The temporary stream closes at the end of this statement, so the input is on disk before the
    // child opens it.
    std::ofstream(inFile, std::ios::binary) << c.stdinText;

    pid_t pid = fork();
    if (pid == 0) {
        // The child leaves with _exit, which skips the exit handlers and the stdio buffers it
        // inherited from the test process.
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        int in = open(inFile.c_str(), O_RDONLY);
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        // Both streams share one open file and its offset, so errors land among the normal output
        // in the order written and the sections can check them as well.
        dup2(out, 2);
        std::vector<std::string> argStore;
        argStore.push_back(QUORLIN_BINARY);
        for (const std::string &a : c.args)
            argStore.push_back(a);
        std::vector<char *> argv;
        // The pointers are taken only after the last push_back, since growth of argStore could
        // move the strings.
        for (std::string &a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(QUORLIN_BINARY, argv.data());
        // Reached only when execv fails; the case then sees status 127.
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c.timeoutSeconds);
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child still runs, so the loop can watch the deadline between
        // polls.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child, which also means the output file is no longer being written
            // when it is read below.
            waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Death by a signal becomes -1, which differs from every normal exit status, 0 to 255.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = testsupport::ReadWholeFile(outFile.string());
    fs::remove(inFile);
    fs::remove(outFile);
    return result;
}

std::string Join(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

// Index of the first line at or after from that equals wanted, or npos.
size_t FindLine(const std::vector<std::string> &lines, const std::string &wanted, size_t from) {
    for (size_t i = from; i < lines.size(); i++)
        if (lines[i] == wanted)
            return i;
    return std::string::npos;
}

// A failed ASSERT leaves only this function, so the test still goes on to the remaining sections.
void CheckSection(const Section &s, const std::vector<std::string> &out, const std::string &outText,
                  const fs::path &dir) {
    if (s.kind == "expect") {
        // Other lines may lie between the wanted ones: output a, b, c satisfies a, c but not c, a.
        // As the search resumes after each match, a line listed twice must occur twice.
        size_t at = 0;
        for (const std::string &line : s.lines) {
            size_t found = FindLine(out, line, at);
            ASSERT_NE(found, std::string::npos) << "missing (in order) line: [" << line << "]\n--- stdout:\n" << outText;
            at = found + 1;
        }
    } else if (s.kind == "block") {
        bool found = false;
        // Unlike expect, the lines must be adjacent. The bound is written as a sum because
        // out.size() - s.lines.size() would wrap around when the block is longer than the output.
        for (size_t i = 0; !found && i + s.lines.size() <= out.size(); i++)
            found = std::equal(s.lines.begin(), s.lines.end(), out.begin() + static_cast<long>(i));
        EXPECT_TRUE(found) << "missing block:\n" << Join(s.lines) << "--- stdout:\n" << outText;
    } else if (s.kind == "not") {
        for (const std::string &line : s.lines)
            EXPECT_EQ(FindLine(out, line, 0), std::string::npos) << "unexpected line: [" << line << "]";
    } else if (s.kind == "golden") {
        std::string golden = testsupport::ReadWholeFile(testsupport::TestDataPath("e2e/golden/" + s.argument));
        // Whatever precedes the first prompt is not compared; with no prompt the whole output is.
        size_t prompt = outText.find("Quorlin > ");
        std::string after = prompt == std::string::npos ? outText : outText.substr(prompt);
        EXPECT_EQ(after, golden) << "golden file " << s.argument;
    } else if (s.kind == "file") {
        // Join ends each line with a newline, so a non-empty file must end in one to match.
        EXPECT_EQ(testsupport::ReadWholeFile((dir / s.argument).string()), Join(s.lines)) << "file " << s.argument;
    } else if (s.kind == "file-lines") {
        std::vector<std::string> fileLines = SplitLines(testsupport::ReadWholeFile((dir / s.argument).string()));
        size_t at = 0;
        for (const std::string &line : s.lines) {
            size_t found = FindLine(fileLines, line, at);
            ASSERT_NE(found, std::string::npos) << "file " << s.argument << " lacks line: [" << line << "]";
            at = found + 1;
        }
    } else if (s.kind == "no-file") {
        EXPECT_FALSE(fs::exists(dir / s.argument)) << "file " << s.argument << " should not exist";
    } else {
        FAIL() << "unknown section kind " << s.kind;
    }
}

std::vector<fs::path> CaseFiles() {
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(testsupport::TestDataPath("e2e/cases")))
        if (entry.path().extension() == ".case")
            files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the order of the tests the same from run to
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

class EndToEnd : public testing::TestWithParam<fs::path> {};

TEST_P(EndToEnd, Case) {
    Case c = LoadCase(GetParam());
    for (const std::string &line : c.unknownKeys)
        ADD_FAILURE() << "unknown header key in line: [" << line << "]";
    // Stops before the program runs, after the loop has reported each unknown key.
    ASSERT_TRUE(c.unknownKeys.empty());
    // The process id keeps parallel runs of the same case apart; remove_all clears what an earlier
    // process with that id may have left.
    fs::path dir = fs::temp_directory_path() / ("quorlin-e2e-" + c.name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Only the file name is kept, so fixture a/b.nex arrives as b.nex. Two fixtures with the same
    // file name would make copy_file throw.
    for (const std::string &fixture : c.fixtures)
        fs::copy_file(testsupport::FixturePath(fixture), dir / fs::path(fixture).filename());
    for (const std::string &sub : c.dirs)
        fs::create_directories(dir / sub);

    RunResult run = RunProgram(dir, c);
    ASSERT_FALSE(run.timedOut) << "timed out after " << c.timeoutSeconds << " s\n" << run.out;
    EXPECT_EQ(run.status, c.exitStatus) << run.out;
    std::vector<std::string> out = SplitLines(run.out);
    for (const Section &s : c.sections)
        CheckSection(s, out, run.out, dir);
    // After a failure the directory stays, so the files the program wrote can be inspected.
    if (!HasFailure())
        fs::remove_all(dir);
}

// gtest accepts only letters, digits and underscores in these names, so sumt-basic becomes
// sumt_basic. They must also be unique: two stems that differ only in replaced characters would
// clash.
std::string CaseName(const testing::TestParamInfo<fs::path> &info) {
    std::string name = info.param.stem().string();
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, testing::ValuesIn(CaseFiles()), CaseName);

} // namespace
