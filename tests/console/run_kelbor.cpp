/*
 * Launches the program under test in its own temporary folder, feeds it the typed answers from a
 * file and collects its two output streams through pipes until both close or the time runs out.
 * Progress text and, on request, time stamps are then taken out of the captured output, so that
 * tests can compare it literally. The folder lives as long as its object: files placed before a
 * run are there for the program, and those it leaves can be read until the destructor deletes the
 * tree.
 */
#include "console/run_kelbor.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace {

std::string TempBase()
{
    const char* dir = std::getenv("TMPDIR");
    return (dir != nullptr && *dir != '\0') ? dir : "/tmp";
}

// Empties the folder depth first, since rmdir only removes an empty one. Failures are ignored.
void RemoveTree(const std::string& path)
{
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string full = path + "/" + name;
            struct stat st;
            // lstat does not follow symbolic links, so a link to a folder is unlinked itself and
            // the tree it points to is left alone.
            if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(full);
            else
                unlink(full.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

// A file holding the input, already unlinked: the child reads it as its standard input.
int InputDescriptor(const std::string& input)
{
    std::string pattern = TempBase() + "/kelbor_input_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("cannot create the input file");
    unlink(pattern.c_str());
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop continues from the count already written.
    while (written < input.size()) {
        const ssize_t n = write(fd, input.data() + written, input.size() - written);
        if (n <= 0) throw std::runtime_error("cannot write the input file");
        written += static_cast<size_t>(n);
    }
    // The child inherits this file offset; without the rewind it would start at the end and read
    // no input.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

} // namespace

KelborFolder::KelborFolder()
{
    std::string pattern = TempBase() + "/kelbor_run_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder");
    path_ = pattern;
}

KelborFolder::~KelborFolder()
{
    RemoveTree(path_);
}

KelborResult KelborFolder::Run(const std::string& input, const KelborRunOptions& options) const
{
    const int inputFd = InputDescriptor(input);
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe");

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    // The child leaves through _exit, which skips the parent's exit handlers and buffered output.
    // Status 126 means the folder could not be entered, 127 that the program could not be started.
    if (pid == 0) {
        if (chdir(path_.c_str()) != 0) _exit(126);
        dup2(inputFd, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(inputFd);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        if (options.fileSizeLimit >= 0) {
            // An ignored signal stays ignored across execl, so a write past the limit returns an
            // error instead of killing the program.
            signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = static_cast<rlim_t>(options.fileSizeLimit);
            const rlimit lim{limit, limit};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        execl(KELBOR_BINARY, "kelbor", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(inputFd);
    // The parent must drop its copies of the write ends, or the reads below would never see end of
    // file.
    close(outPipe[1]);
    close(errPipe[1]);

    KelborResult result;
    std::string rawOut;
    // Fixed once for the whole run, so a program that keeps printing does not extend its time.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    // Both pipes are watched together: reading one to its end first could block the child once the
    // other pipe filled up.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&rawOut, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) break;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the closed stream is left out while the
                // other is drained.
                fds[i].fd = -1;
                open--;
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A run that timed out or was ended by a signal keeps the initial status of -1.
    if (!result.timedOut && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);

    result.out = StripProgress(rawOut);
    if (options.maskTimes) result.out = MaskTimes(result.out);
    return result;
}

bool KelborFolder::Exists(const std::string& name) const
{
    struct stat st;
    return stat((path_ + "/" + name).c_str(), &st) == 0;
}

std::string KelborFolder::Read(const std::string& name, bool maskTimes) const
{
    std::ifstream file(path_ + "/" + name, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return maskTimes ? MaskTimes(content.str()) : content.str();
}

void KelborFolder::Write(const std::string& name, const std::string& content) const
{
    std::ofstream file(path_ + "/" + name, std::ios::binary);
    file << content;
}

std::vector<std::string> KelborFolder::List() const
{
    std::vector<std::string> names;
    if (DIR* d = opendir(path_.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    // readdir gives no fixed order; sorting lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

KelborResult RunKelbor(const std::string& input, const KelborRunOptions& options)
{
    const KelborFolder folder;
    return folder.Run(input, options);
}

std::string StripProgress(const std::string& text)
{
    std::string noBackspaces;
    noBackspaces.reserve(text.size());
    // Backspaces go first, because they would otherwise break up the column counts matched below.
    // For example, "Done" is 36 blanks, the word and 40 blanks: 80 characters removed together.
    for (const char c : text)
        if (c != '\b') noBackspaces += c;
    // A segment is its text right-aligned in 40 columns (ending in a non-blank, or all
    // blank for an empty text), then 40 blanks.
    static const std::regex segment("[^\\n]{39}[^ \\n] {40}| {80}");
    return std::regex_replace(noBackspaces, segment, "");
}

std::string MaskTimes(const std::string& text)
{
    // The day may be padded with a blank, as in "Jul  7", hence the blank allowed in its first
    // place.
    static const std::regex stamp("(Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
                                  "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                  "[ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    return std::regex_replace(text, stamp, "<time>");
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}
