// demo_client_driver: stands in for Vessoly when sim/demo.sh runs it from a client folder that
// holds a link of this name "Vessoly". It is the client program (RunClient, as main.cpp starts
// it) with the folder it was started from as its program folder, and a supplier who logs in
// with the demo account, waits for the project list and leaves, answering the question before
// leaving. Prints "main window: N projects" once the main window shows its list, and
// "window WxH of WxH", its size and the screen's work area; every other message box is
// printed and makes the exit code 3.
#include "client_driver.h"
#include "platform/heap.h"
#include "platform/off_ui_call.h"
#include "shell/LoginForm.h"
#include "workspace/MainFrm.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>

namespace {

bool unexpectedBox = false;

class Answers : public platform::MessageAnswerer {
public:
    platform::Reply answer(const platform::MessageRequest& request) override
    {
        if (request.text == "确定要退出系统吗？") return platform::Reply::Ok;
        std::cout << "box: " << request.text << std::endl;
        unexpectedBox = true;
        return request.buttons == platform::Buttons::Ok ? platform::Reply::Ok : platform::Reply::Cancel;
    }
};

// Runs action once the window's show handler, queued behind the show event, has run and its
// service calls have ended.
void afterShowHandler(QObject* window, std::function<void()> action)
{
    QTimer::singleShot(0, window, [window, action] {
        QTimer::singleShot(0, window, [window, action] { platform::whenNoCallPending(window, action); });
    });
}

// The supplier: acts on a window once it has been shown and its show handler has run.
class Supplier : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show) return false;
        if (auto* login = qobject_cast<TLoginForm*>(watched)) {
            QPointer<TLoginForm> form(login);
            afterShowHandler(login, [form] {
                if (!form) return;
                form->edtUserName->setText(QStringLiteral("gys_demo"));
                form->edtPassword->setText(QStringLiteral("Demo@2024"));
                form->Button2->click();
            });
        } else if (auto* main = qobject_cast<TMainFrm*>(watched)) {
            QPointer<TMainFrm> w(main);
            afterShowHandler(main, [w] {
                if (!w) return;
                const QRect area = w->screen()->availableGeometry();
                const QRect frame = w->frameGeometry();
                std::cout << "main window: " << w->lv->topLevelItemCount() << " projects" << std::endl;
                std::cout << "window " << frame.width() << "x" << frame.height() << " of " << area.width() << "x"
                          << area.height() << std::endl;
                w->close();
            });
        }
        return false;
    }
};

void startSupplier()
{
    qApp->installEventFilter(new Supplier);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 1) return 2;
    qAddPreRoutine(startSupplier);
    platform::returnLargeBuffersToTheSystem();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The link's folder, not this program's: the client folder demo.sh prepared.
    const int rc = runClientIn(std::filesystem::absolute(argv[0]).parent_path(), std::make_shared<Answers>(), argv);
    return rc == 0 && unexpectedBox ? 3 : rc;
}
