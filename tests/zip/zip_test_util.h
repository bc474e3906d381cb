#pragma once
// Helpers of the archive tests: test folders, part lists and the outside judges.
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "zip/ZipPacker.h"

namespace ziptest {

namespace fs = std::filesystem;

// Incompressible bytes (like the sealed PDFs), repeatable by seed.
inline std::string randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

// Compressible text.
inline std::string textBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    static const char* words[] = {"tender ", "bid ", "offer ", "price ", "item ", "seal ", "\r\n"};
    std::string s;
    while (s.size() < n) s += words[gen() % 7];
    s.resize(n);
    return s;
}

struct Result {
    int code = -1;
    std::string out;
};

// Runs a program with arguments (no shell); stdout and stderr together.
inline Result run(const std::string& program, const std::vector<std::string>& args,
                  const fs::path& workdir = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workdir.empty()) p.setWorkingDirectory(QString::fromStdString(workdir.string()));
    QStringList a;
    for (const auto& s : args) a << QString::fromStdString(s);
    p.start(QString::fromStdString(program), a);
    Result r;
    if (!p.waitForStarted(10000)) return r;
    p.waitForFinished(120000);
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAll().toStdString();
    return r;
}

// Changes an archive's bytes in place with a Python snippet that sees them as the bytearray
// `b` (sys, zipfile and struct imported, the archive's path as `p`); `b` is written back.
inline Result patchArchive(const fs::path& zipPath, const std::string& change)
{
    return run("python3", {"-c",
                           "import sys,zipfile,struct\n"
                           "p=sys.argv[1]\n"
                           "b=bytearray(open(p,'rb').read())\n" +
                               change + "\nopen(p,'wb').write(b)",
                           zipPath.string()});
}

// Files directly in a folder: name -> bytes.
inline std::map<std::string, std::string> folderContents(const fs::path& dir)
{
    std::map<std::string, std::string> m;
    if (!fs::is_directory(dir)) return m;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) m[e.path().filename().string()] = testsupport::readFile(e.path());
    return m;
}

inline std::vector<std::string> fileNames(const fs::path& dir) { return testsupport::namesIn(dir); }

// The parts of base.zip in order: base.zip.z01, ..., then base.zip.
inline std::vector<fs::path> partsOf(const fs::path& zip)
{
    std::vector<fs::path> v;
    for (int i = 1;; ++i) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".z%02d", i);
        fs::path p = zip;
        p += suffix;
        if (!fs::exists(p)) break;
        v.push_back(p);
    }
    v.push_back(zip);
    return v;
}

// Copies the parts as the bid pipeline names its plain copies: bid.zip.z01 -> bid.z01.
inline void copyAsPipeline(const fs::path& zip, const fs::path& dir)
{
    fs::create_directories(dir);
    const auto parts = partsOf(zip);
    const std::string base = zip.stem().string();
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".z%02d", static_cast<int>(i + 1));
        fs::copy_file(parts[i], dir / (base + suffix));
    }
    fs::copy_file(zip, dir / zip.filename());
}

// Packs the files of a folder as the bid pipeline does, with the part size in bytes (0: one
// archive file); the number of entries.
inline int packBidFolder(const fs::path& dir, const fs::path& zipPath, std::int64_t partSize = 0, int threads = 0)
{
    zip::TZipPacker p;
    p.DoAll = true;
    p.OverwriteMode = zip::Always;
    p.Threads = threads;
    if (partSize) {
        p.MultiZipInfo.MultiMode = zip::mmBlocks;
        p.MultiZipInfo.SaveZipInfoOnFirstDisk = true;
        p.MultiZipInfo.FirstBlockSize = partSize;
        p.MultiZipInfo.BlockSize = partSize;
    }
    p.SetZipName(zipPath.string());
    p.FilesList.push_back(dir.string() + "/*.*");
    return p.Zip();
}

// The reader set up as the bid pipeline unpacks: every entry of the archive into dest,
// existing files overwritten.
inline zip::TZipPacker& unpackInto(zip::TZipPacker& p, const fs::path& zipPath, const fs::path& dest)
{
    p.DoAll = true;
    p.OverwriteMode = zip::Always;
    p.SetZipName(zipPath.string());
    p.SetDestDir(dest.string());
    return p;
}

inline void concatenate(const std::vector<fs::path>& parts, const fs::path& target)
{
    std::string all;
    for (const auto& p : parts) all += testsupport::readFile(p);
    testsupport::writeFile(target, all);
}

}  // namespace ziptest
