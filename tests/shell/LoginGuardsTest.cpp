// The login window's guards: a frame that fails on show, the busy cursor during server
// calls, and the focus connection when the window goes away.
#include "LoginFixture.h"

#include "seal/VendorControls.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>

namespace {

// The installed vendor controls, except that the HRPT controls cannot be loaded.
class NoHrptFactory : public seal::VendorFactory {
public:
    explicit NoHrptFactory(std::shared_ptr<seal::VendorFactory> real) : real_(std::move(real)) {}
    seal::BjcaControls createBjca() override { return real_->createBjca(); }
    seal::KtControls createKt() override { return real_->createKt(); }
    seal::FjcaControls createFjca() override { return real_->createFjca(); }
    seal::HrptControls createHrpt() override { throw std::runtime_error("HRPT控件未注册"); }

private:
    std::shared_ptr<seal::VendorFactory> real_;
};

bool busyCursorShown()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

// A child of the window that looks, while ~QWidget deletes it, whether the window still
// listens to the application's focus changes.
class FocusProbe : public QObject {
public:
    FocusProbe(QObject* window, bool* stillConnected) : QObject(window), window_(window), out_(stillConnected) {}
    ~FocusProbe() override
    {
        *out_ = QObject::disconnect(qApp, SIGNAL(focusChanged(QWidget*, QWidget*)), window_, nullptr);
    }

private:
    QObject* window_;
    bool* out_;
};

}  // namespace

TEST_F(LoginFixture, HrptFrameFailingOnShowGoesToTheErrorDisplayAndTheWindowStays)
{
    const auto real = seal::vendorFactory();
    seal::setVendorFactory(std::make_shared<NoHrptFactory>(real));
    DM->HrptServiceVersion = "old";
    dialogs->expect("HRPT控件未注册");
    {
        auto form = newForm();
        form->show();
        QApplication::processEvents();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->Button2->isEnabled());
        EXPECT_EQ(form->HrptFrame, nullptr);
        EXPECT_EQ(DM->HrptServiceVersion, "");
        EXPECT_FALSE(platform::AppControl::instance().quitRequested());
        form->hide();
    }
    seal::setVendorFactory(real);
}

TEST_F(LoginFixture, EveryServerCallShowsTheBusyCursor)
{
    startServer();
    std::atomic<int> calls{0}, busy{0};
    server->setLogger([&](const std::string& line) {
        if (line.find("clientLoginService.") == std::string::npos) return;
        ++calls;
        if (busyCursorShown()) ++busy;
    });
    const std::string serial = insertToken("HRPT");
    auto form = newForm();
    form->ServiceIp->setText(QString::fromStdString(server->baseUrl()));
    form->ServiceIpExit();
    EXPECT_FALSE(busyCursorShown()) << "restored after the call";

    form->edtUserName->setText("gys");
    form->edtPassword->setText("nope");
    dialogs->expect("用户名或密码错误！");
    form->Button2Click();

    // A CA login: findCaNo.
    answerWith("verification",
               R"({"result":"true","message":"测试平台","client":{"vessoly":{"version":"ZKW.5.36.0","url":""}},)"
               R"("calogin":"1","caType":"HRPT","totalSize":"200","singleSize":"50","subSize":"10"})");
    form->ServiceIpExit();
    form->caloginClick();
    form->readcaClick();
    ASSERT_EQ(form->edtCaNo->text().toStdString(), serial);
    form->camm->setText(Pin);
    form->Button2Click();
    EXPECT_EQ(form->result(), QDialog::Accepted);

    EXPECT_EQ(server->calls("findCaNo").size(), 1u);
    EXPECT_EQ(calls.load(), 4);
    EXPECT_EQ(busy.load(), calls.load()) << "every call under the busy cursor";
    EXPECT_FALSE(busyCursorShown());
}

TEST_F(LoginFixture, TheWindowStopsListeningToFocusChangesBeforeItsEditorsGo)
{
    bool stillConnected = true;
    auto form = newForm();
    new FocusProbe(form.get(), &stillConnected);
    form.reset();
    EXPECT_FALSE(stillConnected);
}
