/*
 * Boxes a test expects wait in a queue; each box shown takes the front entry, is compared with it
 * and gets that entry's reply. Mismatches are recorded as non-fatal gtest failures, so the code
 * under test still gets its answer and runs on. ScopedDialogs installs such a script as the
 * message answerer and, when its scope ends, checks that the queue has run empty.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace testsupport {

ScriptedDialogs& ScriptedDialogs::expect(const std::string& text, platform::Reply reply)
{
    expected_.push_back({text, false, reply, std::nullopt});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectPrefix(const std::string& prefix, platform::Reply reply)
{
    expected_.push_back({prefix, true, reply, std::nullopt});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::withCaption(const std::string& caption)
{
    if (expected_.empty())
        ADD_FAILURE() << "withCaption without an expected box";
    else
        expected_.back().caption = caption;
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
    // Copied, because pop_front destroys the entry.
    Expected next = expected_.front();
    expected_.pop_front();
    // compare cuts its range at the end of the text, so a box shorter than the prefix counts as a
    // mismatch and does not throw.
    if (next.prefix)
        EXPECT_EQ(request.text.compare(0, next.text.size(), next.text), 0)
            << "message box \"" << request.text << "\" where one starting \"" << next.text << "\" was expected";
    else
        EXPECT_EQ(request.text, next.text) << "message box text";
    if (next.caption) EXPECT_EQ(request.caption, *next.caption) << "caption of \"" << request.text << "\"";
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
