#pragma once
// Checks made from inside the event loop while a window waits for a service call: steps run
// one after the other from a timer, each until it says it is done.
#include "holding_proxy.h"
#include "platform/off_ui_call.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace testsupport {

inline bool busyCursorShown()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

// Counts the paint events of a widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

class EventLoopSteps : public QObject {
public:
    EventLoopSteps()
    {
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (next_ < steps_.size() && steps_[next_]()) ++next_;
            if (next_ == steps_.size()) timer_.stop();
        });
    }
    EventLoopSteps& then(std::function<bool()> step)
    {
        steps_.push_back(std::move(step));
        return *this;
    }
    void start() { timer_.start(); }
    bool done() const { return next_ == steps_.size(); }

    // Waits until the proxy holds a call of the window and the window is on the screen, checks
    // that the window is alive meanwhile (shown, busy cursor, repainted on request), runs
    // whileHeld (input that must go nowhere) and lets the call through, or closes it.
    EventLoopSteps& whilePending(HoldingProxy& proxy, QWidget* window, std::function<void()> whileHeld,
                                 bool answer = true)
    {
        auto paints = std::make_shared<std::unique_ptr<PaintCount>>();
        auto before = std::make_shared<int>(0);
        then([&proxy, window, paints, before, whileHeld] {
            if (proxy.held() != 1 || !window->windowHandle() || !window->windowHandle()->isExposed()) return false;
            EXPECT_TRUE(platform::offUiCallPending());
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(busyCursorShown());
            if (whileHeld) whileHeld();
            *paints = std::make_unique<PaintCount>(window);
            window->update();
            return true;
        });
        then([&proxy, paints, answer] {
            if ((*paints)->count == 0) return false;
            EXPECT_EQ(proxy.held(), 1) << "the call is still pending";
            paints->reset();
            if (answer)
                proxy.releaseOne();
            else
                proxy.closeOne();
            return true;
        });
        return *this;
    }

private:
    QTimer timer_;
    std::vector<std::function<bool()>> steps_;
    size_t next_ = 0;
};

}  // namespace testsupport
