#include "bench/os/external_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bench/os/output_file.h"

namespace tarnwick {

namespace {

constexpr std::size_t kept_message_bytes = 64 * 1024;

// Reads the pipe to its end into `text`, made room for beforehand, so that nothing is
// allocated while the program runs; what is past the kept bytes is read and dropped, so
// the program never waits on a full pipe.
void drain(int descriptor, std::string& text)
{
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        const std::size_t room = kept_message_bytes - std::min(text.size(), kept_message_bytes);
        text.append(block, std::min(room, static_cast<std::size_t>(got)));
    }
}

// Starts argv[0] with its standard input reading `input`, its standard output writing
// `output` (the null device for either when -1) and its standard error writing the
// pipe end `messages`. posix_spawn's result: 0, or the error number.
int spawn(const std::vector<char*>& argv, const std::vector<char*>& environment, int input,
          int output, int messages, pid_t& child)
{
    posix_spawn_file_actions_t actions;
    if (const int failed = posix_spawn_file_actions_init(&actions); failed != 0) {
        return failed;
    }
    // Each action may run out of memory; the program must not start without it (it
    // would write into the bench's own standard output).
    int failed = input >= 0 ? posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO)
                            : posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                                               O_RDONLY, 0);
    if (failed == 0) {
        failed = output >= 0 ? posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO)
                             : posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                                                "/dev/null", O_WRONLY, 0);
    }
    if (failed == 0) {
        failed = posix_spawn_file_actions_adddup2(&actions, messages, STDERR_FILENO);
    }
    if (failed != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return failed;
    }
    // The bench ignores SIGPIPE and SIGXFSZ; the program gets them as usual.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t ignored_here;
    sigemptyset(&ignored_here);
    sigaddset(&ignored_here, SIGPIPE);
    sigaddset(&ignored_here, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &ignored_here);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int started =
        posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return started;
}

// Waits for the program to end and notes how it did.
void wait_for(pid_t child, ProgramRun& run)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            run.failure = std::strerror(errno);
            return;
        }
    }
    if (WIFEXITED(status)) {
        run.exited = true;
        run.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.failure = std::string("ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                      ::strsignal(WTERMSIG(status)) + ")";
    }
}

}  // namespace

std::optional<std::string> find_program(const std::string& name)
{
    // Split by hand: a string stream that runs out of memory would only stop, and the
    // program would seem missing.
    const char* variable = std::getenv("PATH");
    const std::string path = variable != nullptr ? variable : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string folder = path.substr(start, end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

ProgramRun run_program(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment, int input, int output)
{
    ProgramRun run;
    if (arguments.empty()) {
        run.failure = "no program";
        return run;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> variables;
    for (const std::string& variable : environment) {
        variables.push_back(const_cast<char*>(variable.c_str()));
    }
    variables.push_back(nullptr);
    if (input >= 0 && ::lseek(input, 0, SEEK_SET) < 0) {
        run.failure = std::strerror(errno);
        return run;
    }
    std::string said;
    said.reserve(kept_message_bytes);
    int messages[2];
    if (::pipe2(messages, O_CLOEXEC) != 0) {
        run.failure = std::strerror(errno);
        return run;
    }
    pid_t child = 0;
    int started = 0;
    {
        // Noted before any signal can find it unnoted.
        const SignalHold hold;
        started = spawn(argv, variables, input, output, messages[1], child);
        if (started == 0) {
            note_child_process(child);
        }
    }
    ::close(messages[1]);
    if (started != 0) {
        ::close(messages[0]);
        run.failure = std::string("cannot start ") + arguments[0] + ": " + std::strerror(started);
        return run;
    }
    drain(messages[0], said);
    ::close(messages[0]);
    wait_for(child, run);
    note_child_process(0);
    run.messages = std::move(said);
    return run;
}

}  // namespace tarnwick
