// A client folder its user cannot write (as a system-wide install is for an ordinary user): the
// client says so once, in Chinese, naming the folder, and ends. The client runs as a process of
// its own; as root it runs as nobody, for whom the folder is read-only as well.
#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct DriverRun {
    int exitCode = -1;
    std::string out;
};

DriverRun runClientDriver(const fs::path& folder, const fs::path& home)
{
    const fs::path driver = fs::path(VESSOLY_TESTS_DIR) / "client_boxes_driver";
    QStringList args;
    QString program = QString::fromStdString(driver.string());
    if (geteuid() == 0) {
        args << "--reuid=65534" << "--regid=65534" << "--clear-groups" << program;
        program = "setpriv";
    }
    args << QString::fromStdString(folder.string());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.string()));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    DriverRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.out = p.readAllStandardOutput().toStdString();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

}  // namespace

TEST(ReadOnlyClientFolder, IsToldOnceInChineseAndTheClientEnds)
{
    if (!fs::exists(fs::path(VESSOLY_TESTS_DIR) / "client_boxes_driver")) GTEST_SKIP() << "driver not built";
    testsupport::TempDir tmp;
    fs::permissions(tmp.path(), fs::perms(0755));
    const fs::path client = tmp / "客户端";
    testsupport::writeFile(client / "data" / "initdataset.xml", "old");
    testsupport::writeFile(client / "readme.txt", "client 36");
    fs::create_directories(tmp / "home");
    for (const auto& p : {client / "data" / "initdataset.xml", client / "readme.txt"})
        fs::permissions(p, fs::perms(0444));
    fs::permissions(client / "data", fs::perms(0555));
    fs::permissions(client, fs::perms(0555));

    const DriverRun run = runClientDriver(client, tmp / "home");

    fs::permissions(client, fs::perms(0755));
    fs::permissions(client / "data", fs::perms(0755));
    EXPECT_EQ(run.exitCode, 1);
    const auto boxes = lines(run.out);
    ASSERT_EQ(boxes.size(), 1u) << run.out;
    EXPECT_EQ(boxes[0].rfind("box: 客户端所在的文件夹无法写入（没有权限）：\\n" + client.string() + "\\n", 0), 0u)
        << boxes[0];
    // Nothing was written there.
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(client)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data", "initdataset.xml", "readme.txt"}));
    EXPECT_EQ(testsupport::readFile(client / "data" / "initdataset.xml"), "old");
}
