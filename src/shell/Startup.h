#pragma once
// Start-up and shut-down of the client: data module, login window, hidden export-folder
// window, modal login, and the main window only after a successful login.
#include <functional>
#include <memory>
#include <string>

class TDM;
class TLoginForm;
class TExportBidForm;
class TMainFrm;

class ClientStartup {
public:
    // Title of the application until the server check replaces it.
    static constexpr const char* ApplicationTitle = "政府采购供应商投标文件编辑客户端";

    ClientStartup();
    ~ClientStartup();

    // Steps 2 to 9 on an application object that already exists; returns the exit code.
    int run();

    // For tests: called with the login window just before it is shown modally.
    std::function<void(TLoginForm&)> beforeLogin;
    // For tests: called with the main window just before the message loop runs.
    std::function<void(TMainFrm&)> beforeMessageLoop;

    // Written to the log once the data module exists (the browser's sandbox was turned off).
    std::string startupLogLine;

    bool mainWindowCreated() const { return mainWindowCreated_; }
    bool dataModuleAlive() const { return dataModule_ != nullptr; }

private:
    std::unique_ptr<TDM> dataModule_;
    std::unique_ptr<TExportBidForm> exportBidForm_;
    std::unique_ptr<TMainFrm> mainFrm_;
    bool mainWindowCreated_ = false;
};

// The whole program: the application object, then the start-up above.
int RunClient(int argc, char** argv);
