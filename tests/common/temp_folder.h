// Runs a test in a fresh temporary folder: the folder is made and entered on construction,
// and the previous folder is restored and the temporary one removed on destruction.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "kelbor")
    {
        previous_ = std::filesystem::current_path().string();
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "_XXXXXX";
        if (mkdtemp(path_.data()) == nullptr || chdir(path_.c_str()) != 0) {
            ADD_FAILURE() << "cannot make or enter a temporary folder";
            path_.clear();
        }
    }
    ~TempFolder()
    {
        EXPECT_EQ(chdir(previous_.c_str()), 0);
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string previous_, path_;
};
