#pragma once
// The modes of what a test made or the code wrote, and the process's creation mask.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// The permission bits (with set-id and sticky) of the path itself, a link not followed.
inline mode_t modeOf(const std::filesystem::path& p)
{
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// The mode any new file of this process gets: a probe made in `dir` and removed again.
inline mode_t ordinaryMode(const std::filesystem::path& dir)
{
    const std::filesystem::path probe = dir / "probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    EXPECT_GE(fd, 0);
    ::close(fd);
    const mode_t mode = modeOf(probe);
    std::filesystem::remove(probe);
    return mode;
}

// The process's creation mask for the length of a test.
class CreationMask {
public:
    explicit CreationMask(mode_t mask) : old_(::umask(mask)) {}
    ~CreationMask() { ::umask(old_); }
    CreationMask(const CreationMask&) = delete;
    CreationMask& operator=(const CreationMask&) = delete;
    // As the kernel reports it, without changing it.
    static mode_t now()
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        ADD_FAILURE() << "no Umask line";
        return 0;
    }

private:
    mode_t old_;
};

}  // namespace testsupport
