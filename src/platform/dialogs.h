#pragma once
// Message boxes: the one-button notice and the questions, plain text only.
// Tests install an answerer that replies from a script instead of showing a box.
#include <functional>
#include <memory>
#include <string>

namespace platform {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Reply { Ok, Cancel, Yes, No };
enum class Icon { None, Information, Question, Warning, Error };

struct MessageRequest {
    std::string text;     // as given; CR and CR LF become line breaks when shown
    std::string caption;  // empty: the application title
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
};

// Answers a box instead of showing it.
class MessageAnswerer {
public:
    virtual ~MessageAnswerer() = default;
    virtual Reply answer(const MessageRequest& request) = 0;
};

// Installs the answerer used by every later box; nullptr restores the real boxes.
void setMessageAnswerer(std::shared_ptr<MessageAnswerer> answerer);

// ShowMessage: a notice with one OK button.
void showMessage(const std::string& text);
// A box with the given buttons; returns the button pressed (closing the box is Cancel or No).
Reply messageBox(const std::string& text, const std::string& caption, Buttons buttons,
                 Icon icon = Icon::None);
// An OK/Cancel question; true for OK.
bool askOkCancel(const std::string& text, const std::string& caption);

// The text as a box shows it: CR LF and lone CR become LF.
std::string displayText(const std::string& text);

}  // namespace platform
