// client_upgrade_driver FOLDER ok|cancel
// The client program (RunClient) with FOLDER as its program folder and the newer-version
// question answered by the argument; the updater it starts is started for real and its process
// id written to FOLDER/updater.pid. After RunClient returns, the process stays a second longer
// (still holding the client folder), as a slow shut-down would.
#include "client_driver.h"
#include "platform/process.h"

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

class Answers : public platform::MessageAnswerer {
public:
    explicit Answers(bool ok) : ok_(ok) {}
    platform::Reply answer(const platform::MessageRequest& request) override
    {
        if (request.text.find("请升级程序") != std::string::npos)
            return ok_ ? platform::Reply::Ok : platform::Reply::Cancel;
        std::cerr << "unexpected box: " << request.text << "\n";
        return platform::Reply::Ok;
    }

private:
    bool ok_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: client_upgrade_driver FOLDER ok|cancel\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    platform::setProgramLauncher([folder](const platform::ProgramStart& start) {
        qint64 pid = 0;
        QStringList args;
        for (const auto& a : start.arguments) args << QString::fromStdString(a);
        const bool ok = QProcess::startDetached(QString::fromStdString(start.program.string()), args,
                                                QString::fromStdString(start.workingDirectory.string()), &pid);
        std::ofstream(folder / "updater.pid") << pid << "\n";
        return ok;
    });
    const int rc = runClientIn(folder, std::make_shared<Answers>(std::string(argv[2]) == "ok"), argv);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return rc;
}
