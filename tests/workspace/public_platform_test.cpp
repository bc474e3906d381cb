// A platform served over plain http from a public address: in a network namespace of its own,
// whose loopback device carries the public test address, the probe runs the client's window
// against it (tests/workspace/public_platform).
#include <QProcess>
#include <atomic>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const char* const kPublicAddress = "203.0.113.5";  // TEST-NET-3: public, never routed

struct Outcome {
    int code = -1;  // -1: did not run or did not end in time
    std::string output;
};

Outcome runProgram(const QString& program, const QStringList& args,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Outcome o;
    if (!p.waitForStarted(timeoutMs)) {
        o.output = p.errorString().toStdString();
        return o;
    }
    const bool ended = p.waitForFinished(timeoutMs);
    o.output = p.readAll().toStdString();
    if (!ended) {
        p.kill();
        p.waitForFinished(10000);
        o.output += "\n(did not end in time)";
        return o;
    }
    if (p.exitStatus() == QProcess::NormalExit) o.code = p.exitCode();
    return o;
}

// A network namespace with the loopback device up and the public address on it, removed again
// at the end.
class PublicNamespace {
public:
    PublicNamespace()
    {
        static std::atomic<int> counter{0};
        name_ = QString("vessoly-pub-%1-%2").arg(::getpid()).arg(counter++);
    }
    ~PublicNamespace()
    {
        if (made_) runProgram("ip", {"netns", "delete", name_});
    }
    // Empty when it is ready, else why not.
    std::string make()
    {
        const Outcome add = runProgram("ip", {"netns", "add", name_});
        if (add.code != 0) return "ip netns add: " + add.output;
        made_ = true;
        for (const QStringList& args : {QStringList{"-n", name_, "link", "set", "lo", "up"},
                                        QStringList{"-n", name_, "addr", "add", QString(kPublicAddress) + "/32", "dev", "lo"}}) {
            const Outcome o = runProgram("ip", args);
            if (o.code != 0) return "ip " + args.join(' ').toStdString() + ": " + o.output;
        }
        return {};
    }
    const QString& name() const { return name_; }

private:
    QString name_;
    bool made_ = false;
};

}  // namespace

TEST(PublicPlatformAddress, OnlyThePlatformsOwnPagesReachTheLocalServer)
{
    if (runProgram("ip", {"-V"}).code != 0) GTEST_SKIP() << "iproute2's ip is not installed: no network namespace, not run";
    PublicNamespace ns;
    if (const std::string why = ns.make(); !why.empty())
        GTEST_SKIP() << "network namespaces are unavailable here, not run: " << why;

    // As the engine decides today, and with the private-network preflights enforced as newer
    // engines do: the local server must answer them for the platform.
    const QString preflights = " --enable-features=PrivateNetworkAccessSendPreflights,"
                               "PrivateNetworkAccessRespectPreflightResults";
    for (const QString& extra : {QString(), preflights}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VESSOLY_PUBLIC_ADDRESS", kPublicAddress);
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", env.value("QTWEBENGINE_CHROMIUM_FLAGS") + extra);
        const Outcome probe = runProgram("ip", {"netns", "exec", ns.name(), VESSOLY_PUBLIC_PLATFORM_PROBE,
                                                "--gtest_filter=PublicPlatform.*"},
                                         env, 150000);
        EXPECT_EQ(probe.code, 0) << extra.toStdString() << "\n" << probe.output;
        EXPECT_NE(probe.output.find("[  PASSED  ] 1 test."), std::string::npos) << probe.output;
        EXPECT_EQ(probe.output.find("SKIPPED"), std::string::npos) << probe.output;
    }
}
