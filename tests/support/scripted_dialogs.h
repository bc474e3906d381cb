#pragma once
// A message-box answerer for tests: each box must match the next expected one
// (its text contains the expected part), else the test fails.
#include "platform/dialogs.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class ScriptedDialogs : public platform::MessageAnswerer {
public:
    // Expects a box whose text contains textPart, and answers it with reply.
    ScriptedDialogs& expect(const std::string& textPart, platform::Reply reply = platform::Reply::Ok);
    platform::Reply answer(const platform::MessageRequest& request) override;

    // Every box shown so far.
    const std::vector<platform::MessageRequest>& shown() const { return shown_; }
    // Expected boxes that never came.
    size_t pending() const { return expected_.size(); }

private:
    struct Expected {
        std::string textPart;
        platform::Reply reply;
    };
    std::deque<Expected> expected_;
    std::vector<platform::MessageRequest> shown_;
};

// Installs a ScriptedDialogs for the scope; on leaving it, fails the test for boxes still expected.
class ScopedDialogs {
public:
    ScopedDialogs();
    ~ScopedDialogs();
    ScriptedDialogs& operator*() { return *dialogs_; }
    ScriptedDialogs* operator->() { return dialogs_.get(); }

private:
    std::shared_ptr<ScriptedDialogs> dialogs_;
};

}  // namespace testsupport
