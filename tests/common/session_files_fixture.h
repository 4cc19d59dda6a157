// Shared set-up of the session-file tests: each test runs in a fresh temporary folder
// and releases the session arrays when it ends.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file_text.h"
#include "common/temp_folder.h"
#include "numeric/arrays.h"
#include "session/globals.h"

namespace session_test {

inline std::string ReadFile(const std::string& name) { return ReadWholeFile(name); }

inline void WriteText(const std::string& name, const std::string& text) { WriteWholeFile(name, text); }

inline bool Exists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

// The text of a file without its last line (the time stamp).
inline std::string WithoutLastLine(const std::string& text)
{
    const size_t end = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Caps the size of the files this process writes, so that writes fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, SIG_IGN);
        rlimit capped = saved_;
        capped.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

class SessionFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGlobals();
        volumeName[0] = '\0';
    }
    void TearDown() override
    {
        FreeGlobals2();
        FreeGlobals1();
        tcst = ncsm = nch = nenv = nSpp = nClados = 0;
        hasPhylogeny = false;
        hasTraitGroups = 0;
    }

    TempFolder folder_{"kelbor_session"};
};

}  // namespace session_test
