#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace testsupport {

ScriptedDialogs& ScriptedDialogs::expect(const std::string& textPart, platform::Reply reply)
{
    expected_.push_back({textPart, reply});
    return *this;
}

platform::Reply ScriptedDialogs::answer(const platform::MessageRequest& request)
{
    shown_.push_back(request);
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected message box: \"" << request.text << "\" (caption \"" << request.caption
                      << "\")";
        return request.buttons == platform::Buttons::Ok ? platform::Reply::Ok : platform::Reply::Cancel;
    }
    Expected next = expected_.front();
    expected_.pop_front();
    EXPECT_NE(request.text.find(next.textPart), std::string::npos)
        << "message box \"" << request.text << "\" where \"" << next.textPart << "\" was expected";
    return next.reply;
}

ScopedDialogs::ScopedDialogs() : dialogs_(std::make_shared<ScriptedDialogs>())
{
    platform::setMessageAnswerer(dialogs_);
}

ScopedDialogs::~ScopedDialogs()
{
    platform::setMessageAnswerer(nullptr);
    EXPECT_EQ(dialogs_->pending(), 0u) << "expected message boxes that were never shown";
}

}  // namespace testsupport
