#pragma once
// A message-box answerer for tests: each box must match the next expected one (its
// whole text, or its start where a test asks for a prefix), else the test fails.
#include "platform/dialogs.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ScriptedDialogs : public platform::MessageAnswerer {
public:
    // Expects a box with exactly this text, and answers it with reply.
    ScriptedDialogs& expect(const std::string& text, platform::Reply reply = platform::Reply::Ok);
    // Expects a box whose text starts with the prefix (for texts with a varying tail).
    ScriptedDialogs& expectPrefix(const std::string& prefix, platform::Reply reply = platform::Reply::Ok);
    // The box expected last must also carry this caption.
    ScriptedDialogs& withCaption(const std::string& caption);
    platform::Reply answer(const platform::MessageRequest& request) override;

    // Every box shown so far.
    const std::vector<platform::MessageRequest>& shown() const { return shown_; }
    // Expected boxes that never came.
    size_t pending() const { return expected_.size(); }

private:
    struct Expected {
        std::string text;
        bool prefix = false;
        platform::Reply reply = platform::Reply::Ok;
        std::optional<std::string> caption;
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
