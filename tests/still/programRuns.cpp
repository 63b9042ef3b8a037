/*
 * Starts the program under test in a scratch folder, either run to its end through the shell
 * (runStill) or as a forked child (RunningStill). The child's output goes to log files in a
 * scratch folder of its own, so the run's folder holds only what the program writes. A caller of
 * RunningStill can wait for text on standard error and send signals, then call finish to reap the
 * child and read its logs. The destructor kills and reaps a child that finish has not collected.
 */
#include "programRuns.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace stilltest {
namespace {

int statusOf(int raw)
{
    if (WIFEXITED(raw)) {
        return WEXITSTATUS(raw);
    }
    // A signalled end maps to 128 plus the signal, e.g. SIGKILL (9) gives 137; any other state
    // gives -1.
    return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
}

} // namespace

std::string slurp(const std::filesystem::path& file)
{
    // If the file cannot be opened, nothing is copied and the result is an empty string.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

ProgramRun runStill(const ScratchFolder& folder, const std::string& args, const std::string& env)
{
    const auto out = folder.path() / "stdout.txt";
    const auto err = folder.path() / "stderr.txt";
    // Paths are single-quoted but args and env are not, so the shell splits args into words and
    // treats env as assignments before the command.
    const std::string command = "cd '" + folder.path().string() + "' && " + env + " '" REZURO_STILL_PROGRAM "' " +
                                args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    ProgramRun run;
    // std::system returns a wait status; a run ended by a signal gives -1 here.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(out);
    run.err = slurp(err);
    // The logs are removed so that tests comparing the folder's names see only what the program
    // wrote.
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

RunningStill::RunningStill(const ScratchFolder& folder, const std::string& args)
{
    std::vector<std::string> words;
    std::istringstream in(args);
    // Splits on whitespace only; quotes are not honoured.
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    const std::string out = (logs_ / "stdout.txt").string();
    const std::string err = (logs_ / "stderr.txt").string();
    const std::string where = folder.path().string();
    std::vector<char*> argv;
    // argv points into the buffers of words, which stay alive until the child calls execv.
    argv.push_back(const_cast<char*>(REZURO_STILL_PROGRAM));
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // In the child, a failure to open either log or to change folder exits with 127.
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0 || errFd < 0 || chdir(where.c_str()) != 0) {
            _exit(127);
        }
        dup2(outFd, 1);
        dup2(errFd, 2);
        // execv returns only on failure.
        execv(argv[0], argv.data());
        _exit(127);
    }
}

RunningStill::~RunningStill()
{
    if (pid_ > 0) {
        // SIGKILL, then waitpid, so that no zombie is left.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool RunningStill::waitForError(const std::string& text) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        if (contains(slurp(logs_ / "stderr.txt"), text)) {
            return true;
        }
        // Ended already (left for finish() to collect)?
        siginfo_t info{};
        // WNOWAIT leaves an ended child waitable for finish. With WNOHANG, a running child gives 0
        // and leaves si_pid at 0, which is why info starts zeroed.
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0) {
            // Once the child has ended its log is complete, so one last read decides.
            return contains(slurp(logs_ / "stderr.txt"), text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void RunningStill::signal(int number) const { kill(pid_, number); }

ProgramRun RunningStill::finish()
{
    int raw = 0;
    waitpid(pid_, &raw, 0);
    // Marking the child as reaped stops the destructor from killing or waiting again.
    pid_ = -1;
    ProgramRun run;
    run.status = statusOf(raw);
    run.out = slurp(logs_ / "stdout.txt");
    run.err = slurp(logs_ / "stderr.txt");
    return run;
}

} // namespace stilltest
