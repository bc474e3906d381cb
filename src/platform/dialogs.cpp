/*
 * Turns a message request into a reply, either from an installed answerer or from a real Qt box.
 * messageBox is the common path: showMessage and askOkCancel both go through it, and it tries the
 * answerer first, then a default reply when no application object exists, then the box. The box is
 * labelled and widened before it runs, and the button pressed is mapped back to a Reply.
 */
#include "platform/dialogs.h"

#include "platform/app_control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <mutex>
#include <utility>

namespace platform {

namespace {
std::mutex answererMutex;
std::shared_ptr<MessageAnswerer> currentAnswerer;

// Returns a copy of the pointer, so the answerer stays alive and runs without the mutex held even
// if another thread replaces it meanwhile.
std::shared_ptr<MessageAnswerer> answerer()
{
    std::lock_guard lock(answererMutex);
    return currentAnswerer;
}

// The window manager cuts a caption wider than the box: the box is made wide enough for its
// caption, the title bar's icon and buttons.
void fitCaption(QMessageBox& box)
{
    const int titleBarExtras = 160;
    QFont font = box.font();
    font.setBold(true);
    const int needed = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + titleBarExtras;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    // An empty row across all columns, as wide as the caption needs, forces the grid to at least
    // that width; the layout takes ownership of the spacer.
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

Reply showBox(const MessageRequest& r)
{
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(displayText(r.text)));
    const std::string caption = r.caption.empty() ? AppControl::instance().title() : r.caption;
    box.setWindowTitle(QString::fromStdString(caption));
    switch (r.icon) {
    case Icon::None: break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    }
    switch (r.buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        // Escape and the window's close button count as this button, so dismissing a notice still
        // returns Ok.
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // The texts tell the supplier which button to press by these names.
    const std::pair<QMessageBox::StandardButton, const char*> labels[] = {
        {QMessageBox::Ok, "确定"}, {QMessageBox::Cancel, "取消"}, {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}};
    for (const auto& [which, label] : labels)
        if (QAbstractButton* b = box.button(which)) b->setText(QString::fromUtf8(label));
    fitCaption(box);
    const int pressed = box.exec();
    switch (pressed) {
    case QMessageBox::Ok: return Reply::Ok;
    case QMessageBox::Yes: return Reply::Yes;
    case QMessageBox::No: return Reply::No;
    // Covers Cancel and any other result; a Yes/No box has no Cancel button, so its caller gets
    // No.
    default: return r.buttons == Buttons::YesNo ? Reply::No : Reply::Cancel;
    }
}
}  // namespace

void setMessageAnswerer(std::shared_ptr<MessageAnswerer> a)
{
    std::lock_guard lock(answererMutex);
    currentAnswerer = std::move(a);
}

std::string displayText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the LF of a CR LF pair, so "a\r\nb" gives one break and "a\r\rb" gives two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

Reply messageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon)
{
    MessageRequest request{text, caption, buttons, icon};
    if (auto a = answerer()) return a->answer(request);
    // Without an application object no widget can be made; a question is then answered Cancel,
    // even a Yes/No one, so nothing counts as agreed.
    if (!QApplication::instance()) return buttons == Buttons::Ok ? Reply::Ok : Reply::Cancel;
    return showBox(request);
}

void showMessage(const std::string& text)
{
    messageBox(text, std::string(), Buttons::Ok);
}

bool askOkCancel(const std::string& text, const std::string& caption)
{
    return messageBox(text, caption, Buttons::OkCancel, Icon::Question) == Reply::Ok;
}

}  // namespace platform
