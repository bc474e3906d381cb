// Copies the client makes are its own files: the mode of a new file, whatever the source's,
// and whatever stood at the target's name is replaced, never followed.
#include "platform/new_file.h"
#include "support/file_modes.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::modeOf;
using testsupport::ordinaryMode;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(FileCopy, TheCopyHasTheOrdinaryModeAndReplacesWhatStoodThere)
{
    TempDir dir;
    // The mode of a new file depends on the umask of the process, so the expected value is found
    // at run time and not written as a number.
    const mode_t ordinary = ordinaryMode(dir.path());
    // 3 MiB and 17 bytes, 3145745 in all, is no multiple of a usual buffer size, so a copy in
    // blocks must also handle a short last block.
    const std::string bytes(3 * 1024 * 1024 + 17, 'b');
    struct Case {
        const char* name;
        mode_t sourceMode;
        // Prepares what stands at the target's name. It runs once the output folder exists and
        // before the copy is made.
        std::function<void(const fs::path& target)> before;
    };
    const Case cases[] = {
        {"read-only source", 0444, [](const fs::path&) {}},
        {"executable source", 0755, [](const fs::path&) {}},
        {"read-only target", 0644, [](const fs::path& t) {
             writeFile(t, "older and longer than nothing");
             ::chmod(t.c_str(), 0444);
         }},
        {"link at the target", 0644, [&](const fs::path& t) { fs::create_symlink(dir / "elsewhere", t); }},
    };
    // The link case points here. A copy that wrote through the link would change this text, which
    // is read again after the loop.
    writeFile(dir / "elsewhere", "not to be touched");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = dir / "in" / c.name;
        const fs::path target = dir / "out" / c.name;
        writeFile(source, bytes);
        ::chmod(source.c_str(), c.sourceMode);
        fs::create_directories(target.parent_path());
        c.before(target);
        std::error_code ec;
        ASSERT_TRUE(platform::copyFileFresh(source, target, ec));
        EXPECT_EQ(readFile(target), bytes);
        // symlink_status looks at the entry itself. Asking with the plain path would follow a link
        // left in place and could take its destination for the copy.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        EXPECT_EQ(modeOf(target), ordinary);
        // The source must come out with the mode it had, even where that differs from the copy's.
        EXPECT_EQ(modeOf(source), c.sourceMode);
    }
    EXPECT_EQ(readFile(dir / "elsewhere"), "not to be touched");
}

TEST(FileCopy, WhatCannotBeCopiedLeavesNoFile)
{
    TempDir dir;
    fs::create_directories(dir / "a folder");
    writeFile(dir / "src.txt", "x");
    std::error_code ec;
    EXPECT_FALSE(platform::copyFileFresh(dir / "missing", dir / "t1", ec));
    EXPECT_FALSE(platform::copyFileFresh(dir / "a folder", dir / "t2", ec));
    EXPECT_FALSE(platform::copyFileFresh(dir / "src.txt", dir / "no-such-folder" / "t3", ec));
    // t3 is left out because its folder does not exist. The list of names below also shows that
    // the failed copy did not create that folder.
    for (const char* t : {"t1", "t2"}) EXPECT_FALSE(fs::exists(dir / t)) << t;
    // No temporary is left behind either.
    EXPECT_EQ(testsupport::namesIn(dir.path()), (std::vector<std::string>{"a folder", "src.txt"}));
}
