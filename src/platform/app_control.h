#pragma once
// Ending and restarting the program goes through here. A quit asked before the
// event loop runs is remembered, so that the loop (or a modal window) returns at once.
#include <QObject>
#include <string>
#include <vector>

class QDialog;

namespace platform {

class AppControl : public QObject {
    Q_OBJECT
public:
    static AppControl& instance();

    // The application title (task bar text); the windows change it as they go.
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);

    // Asks the program to end with the given exit code.
    void quit(int exitCode = 0);
    // Starts the running program file anew (same arguments given here), then ends this one.
    // Returns false, and does not end, when the new process cannot be started.
    bool restart(const std::vector<std::string>& arguments = {});

    bool quitRequested() const { return quitRequested_; }
    int exitCode() const { return exitCode_; }

    // Runs the application's event loop; returns at once when a quit was asked before.
    int exec();
    // Shows a dialog modally; a quit (asked before or during) makes it return Rejected.
    int execModal(QDialog& dialog);

    // Forgets an earlier quit request (for tests that run several start-ups in one process).
    void resetForTesting();

signals:
    void quitting();

private:
    AppControl() = default;
    std::string title_;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    bool loopsEnded_ = false;
};

}  // namespace platform
