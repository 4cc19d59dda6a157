// Runs the built kelbor (KELBOR_BINARY) in a fresh temporary folder with given standard
// input, and returns its standard output, standard error and exit status. The folder
// outlives the run, so a test can read the files written, place files before a run, and
// run the program again in the same folder.
#pragma once

#include <string>
#include <vector>

struct KelborResult {
    std::string out;     // standard output, progress segments and backspaces removed
    std::string err;     // standard error
    int status = -1;     // exit status; -1 when the process did not exit normally
    bool timedOut = false;
};

struct KelborRunOptions {
    bool maskTimes = true;       // replace ctime lines by "<time>"
    long fileSizeLimit = -1;     // RLIMIT_FSIZE in bytes for the run (SIGXFSZ ignored); -1 none
    int timeoutSeconds = 30;     // the process is killed after this
};

class KelborFolder {
public:
    KelborFolder();
    ~KelborFolder();
    KelborFolder(const KelborFolder&) = delete;
    KelborFolder& operator=(const KelborFolder&) = delete;

    // Runs kelbor in this folder with input on its standard input.
    KelborResult Run(const std::string& input, const KelborRunOptions& options = {}) const;

    const std::string& Path() const { return path_; }
    bool Exists(const std::string& name) const;
    // The file's bytes (ctime lines masked when maskTimes); empty when it does not exist.
    std::string Read(const std::string& name, bool maskTimes = true) const;
    void Write(const std::string& name, const std::string& content) const;
    // Names of the files in the folder, sorted.
    std::vector<std::string> List() const;

private:
    std::string path_;
};

// Runs kelbor once in a fresh folder.
KelborResult RunKelbor(const std::string& input, const KelborRunOptions& options = {});

// Removes the progress-line segments (40 columns of text, then 40 blanks) and every run
// of backspaces.
std::string StripProgress(const std::string& text);
// Replaces each ctime line ("Mon Dec 21 13:08:15 2026") by "<time>".
std::string MaskTimes(const std::string& text);

// The lines of text, without their newlines.
std::vector<std::string> Lines(const std::string& text);
