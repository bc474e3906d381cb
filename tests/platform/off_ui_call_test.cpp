/*
 * Checks that runOffUiThread moves work off the GUI thread, keeps the event loop turning until the
 * work ends, and drops user input meanwhile. Most tests use the same device: a zero-delay timer is
 * queued first, the work waits on a promise, and the timer's callback fulfils it from within the
 * loop. This fixes the order of events without sleeping, and everything in the callback happens
 * while the call is pending. If the loop did not run during a call, these tests would hang instead
 * of failing.
 */
#include "platform/off_ui_call.h"

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

using platform::offUiCallPending;
using platform::runOffUiThread;
using platform::whenNoCallPending;

namespace {

// overrideCursor returns null when no override is set, which counts as not busy.
bool busyCursorShown()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

}  // namespace

TEST(OffUiCall, WorkRunsOnAnotherThreadWhileTheEventLoopRuns)
{
    // The work waits for an event that only the GUI thread's loop delivers: it ends only
    // because events are processed while it is pending.
    std::promise<void> delivered;
    std::thread::id workThread;
    bool busyMeanwhile = false, pendingMeanwhile = false;
    QTimer::singleShot(0, [&] {
        busyMeanwhile = busyCursorShown();
        pendingMeanwhile = offUiCallPending();
        delivered.set_value();
    });
    runOffUiThread([&] {
        workThread = std::this_thread::get_id();
        delivered.get_future().wait();
    });
    // The work has ended once runOffUiThread returns, so the values it stored can be read here.
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_TRUE(pendingMeanwhile);
    EXPECT_FALSE(offUiCallPending());
    EXPECT_FALSE(busyCursorShown());
}

TEST(OffUiCall, WhatTheWorkThrowsReachesTheCaller)
{
    // The exception is thrown on the worker and must arrive in the calling thread with its type
    // kept. The pending state has to be cleared on this path as well.
    EXPECT_THROW(runOffUiThread([] { throw std::runtime_error("transport error"); }), std::runtime_error);
    EXPECT_FALSE(offUiCallPending());
}

TEST(OffUiCall, OffTheGuiThreadTheWorkRunsWhereItIsCalled)
{
    std::thread::id caller, worker;
    std::thread t([&] {
        caller = std::this_thread::get_id();
        runOffUiThread([&] { worker = std::this_thread::get_id(); });
    });
    t.join();
    EXPECT_EQ(caller, worker);
}

TEST(OffUiCall, UserInputIsDroppedWhileACallIsPending)
{
    QWidget window;
    auto* button = new QPushButton("x", &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    std::promise<void> clicked;
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(button, Qt::LeftButton);
        // A key goes to the focused widget, and Space presses a focused button, so without the
        // filter both inputs would count as clicks.
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        clicked.set_value();
    });
    runOffUiThread([&] { clicked.get_future().wait(); });
    EXPECT_EQ(clicks, 0);
    // The same click works once the call is over, which shows that the zero above came from
    // dropping input and not from a button that cannot be clicked.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(OffUiCall, ActionsArrivingDuringACallRunAfterTheHandlerThatMadeIt)
{
    QObject context;
    std::vector<std::string> order;
    std::promise<void> deferred;
    QTimer::singleShot(0, [&] {
        // Both actions are registered from inside the first call, while it is pending, so they are
        // queued and keep their order.
        whenNoCallPending(&context, [&] { order.push_back("first"); });
        whenNoCallPending(&context, [&] { order.push_back("second"); });
        deferred.set_value();
    });
    runOffUiThread([&] { deferred.get_future().wait(); });
    order.push_back("handler goes on");
    // A second call of the same handler: the actions still wait.
    runOffUiThread([] {});
    order.push_back("handler ends");
    // The queued actions run only when control is back in an event loop, for which this line
    // stands in. Running them at the end of the first call would put "first" ahead of "handler
    // goes on".
    QCoreApplication::processEvents();
    const std::vector<std::string> expected{"handler goes on", "handler ends", "first", "second"};
    EXPECT_EQ(order, expected);
    // Without a pending call an action runs at once; one whose context is gone never runs.
    whenNoCallPending(&context, [&] { order.push_back("now"); });
    EXPECT_EQ(order.back(), "now");
    bool ran = false;
    {
        // The context is destroyed at the end of this block, after the action was queued but
        // before the events are processed that would run it.
        QObject gone;
        std::promise<void> queued;
        QTimer::singleShot(0, [&] {
            whenNoCallPending(&gone, [&] { ran = true; });
            queued.set_value();
        });
        runOffUiThread([&] { queued.get_future().wait(); });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
