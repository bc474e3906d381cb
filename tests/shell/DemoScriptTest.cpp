// sim/demo.sh as a fresh machine runs it: no browser settings in the environment (as root the
// client must turn the browser's sandbox off itself), the stand-in server, the login and the
// main window with the demo's projects, filling the screen, and back out; offscreen and on a
// virtual X server without a window manager.
#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Every log line the client wrote in its folder.
std::string logText(const fs::path& folder)
{
    std::string text;
    std::error_code ec;
    if (!fs::exists(folder / "log", ec)) return text;
    for (const auto& e : fs::recursive_directory_iterator(folder / "log"))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            text += s.str();
        }
    return text;
}

// An X server of its own, on the display number it picks itself (no race with other servers).
struct VirtualX {
    QProcess server;
    std::string display;
    bool start()
    {
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!server.waitForStarted()) return false;
        std::string number;
        while (number.find('\n') == std::string::npos && server.waitForReadyRead(30000))
            number += server.readAllStandardOutput().toStdString();
        number = number.substr(0, number.find('\n'));
        if (number.empty()) return false;
        display = ":" + number;
        return true;
    }
    ~VirtualX()
    {
        if (server.state() == QProcess::NotRunning) return;
        server.terminate();
        if (!server.waitForFinished(10000)) server.kill();
        server.waitForFinished();
    }
};

}  // namespace

struct Display {
    const char* name;
    bool virtualX;  // the platform plugin xcb on a virtual X server without a window manager
};

class DemoScript : public ::testing::TestWithParam<Display> {};

TEST_P(DemoScript, ReachesTheMainWindowFillingTheScreenAndLeaves)
{
    TempDir bin, store;
    fs::create_symlink(fs::path(VESSOLY_TESTS_DIR) / "demo_client_driver", bin / "Vessoly");
    fs::create_symlink(fs::path(VESSOLY_BIN_DIR) / "vessoly-sim", bin / "vessoly-sim");
    writeFile(bin / "Logininfo.ini", "gys_demo\r\n\r\n0\r\n");
    writeFile(bin / "PathConfig.cfg", store.path().string() + "\r\nfalse\r\n");

    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS", "VESSOLY_DEMO_SCENARIO",
                             "VESSOLY_DEMO_CA_SERIALS", "VESSOLY_DEMO_FILES", "VESSOLY_DEMO_TLS", "DISPLAY",
                             "WAYLAND_DISPLAY"})
        env.remove(QString::fromUtf8(name));
    QStringList command = {QString::fromUtf8(VESSOLY_SOURCE_DIR "/sim/demo.sh"), QString::fromStdString(bin.path().string())};
    VirtualX x;
    if (GetParam().virtualX) {
        ASSERT_TRUE(x.start()) << "Xvfb did not start";
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", QString::fromStdString(x.display));
    } else {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start("bash", command);
    ASSERT_TRUE(demo.waitForStarted());
    ASSERT_TRUE(demo.waitForFinished(180000)) << "the demo did not end";
    const std::string output = demo.readAll().toStdString();

    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(demo.exitCode(), 0) << output;
    EXPECT_NE(output.find("main window: 3 projects"), std::string::npos) << output;
    const std::regex sizes("window (\\d+)x(\\d+) of (\\d+)x(\\d+)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(output, m, sizes)) << output;
    EXPECT_EQ(m[1].str() + "x" + m[2].str(), m[3].str() + "x" + m[4].str()) << "the main window fills the work area";
    if (geteuid() == 0) {
        EXPECT_NE(logText(bin.path()).find("running as root: the browser's sandbox is off"), std::string::npos)
            << logText(bin.path());
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, DemoScript, ::testing::Values(Display{"offscreen", false}, Display{"xvfb", true}),
                         [](const auto& info) { return std::string(info.param.name); });
