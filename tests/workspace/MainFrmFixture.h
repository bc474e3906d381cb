/*
 * Gives each main window test its own scratch folders, data module and simulated platform, and
 * records dialogs and program starts instead of performing them. SetUp() points process-wide
 * settings at the scratch folders and TearDown() resets them, so that they do not reach the next
 * test. A test calls demo() or workspace() first to start the server and log in, usually
 * storeFolderSet() next, and open() last, because showing the window reads the settings and loads
 * the project list.
 */
#pragma once
// The main window against the stand-in server, in a scratch program folder.
#include "WorkspaceSim.h"
#include "platform/app_control.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "services/DataModule.h"
#include "shell/windows/SyssetForm.h"
#include "softca/Controls.h"
#include "softca/Token.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "workspace/MainFrm.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace wstest {

// The demo platform's first project: the guide the document mode shows on opening it, and the
// key of its files in the data folder.
inline const char* const demoGuide = "请先导入投标文件PDF，\r再逐项标记评审点的起止位置，最后填写并保存报价。";
inline const char* const demoKey = "U20240001-PKG-2024-0315-01";

class MainFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setProgramFolderForTesting(program.path());
        platform::AppControl::instance().resetForTesting();
        // The launcher only notes the request and reports success, so a restart shows up as an
        // entry in started and no process is created.
        platform::setProgramLauncher([this](const platform::ProgramStart& s) {
            started.push_back(s);
            return true;
        });
        dm = std::make_unique<TDM>();
        DM = dm.get();
        dm->DataModuleCreate();
        // The seal frames run on the software CA device, with no token inserted.
        softca::installAsVendorControls();
        softca::setTokenFolderForTesting(program.path() / "no-token");
    }
    void TearDown() override
    {
        // The window goes before the data module it works on, and the global DM is cleared before
        // the object it points to is freed.
        frm.reset();
        DM = nullptr;
        dm.reset();
        softca::setTokenFolderForTesting({});
        softca::installAsVendorControls();
        platform::setProgramLauncher(nullptr);
        platform::setProgramFolderForTesting({});
        platform::AppControl::instance().resetForTesting();
    }

    // The demo platform, its account with a fixed token, logged in.
    static sim::Json demoScenario()
    {
        sim::Json s = wstest::scenario("demo.json");
        // This must be the same string that demo() passes to start(), or the server would not know
        // the client's token.
        s["accounts"][0]["token"] = "DEMO-TOKEN";
        return s;
    }
    void demo(sim::Json s = demoScenario()) { start(std::move(s), "U20240001", "DEMO-TOKEN", "张伟"); }
    void workspace() { start(wstest::scenario("workspace.json"), "U-WS", "WS-TOKEN", "李娜"); }
    void start(sim::Json s, const std::string& user, const std::string& token, const std::string& name)
    {
        server = std::make_unique<sim::SimServer>(std::move(s));
        server->start();
        dm->HTTPRIO1.SetURL(TenderFileWsEndpoint(server->baseUrl()));
        // The login is written straight into the data module; no login window takes part.
        dm->UserId = user;
        dm->AccessToken = token;
        dm->UserDisplayName = name;
    }
    // The first line is the storage folder, the second switches AutoDeleteOldBids on.
    void storeFolderSet() { testsupport::writeFile(program / "PathConfig.cfg", (store.path().string() + "\r\ntrue\r\n")); }

    TMainFrm& open()
    {
        // On a repeated call the new window is built before the old one is destroyed, so both
        // exist for a moment.
        frm = std::make_unique<TMainFrm>();
        frm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
        // The list is loaded from the event loop, so the rows are there only after this call.
        QApplication::processEvents();
        return *frm;
    }
    QTreeWidgetItem* row(int i) { return frm->lv->topLevelItem(i); }
    void click(int i)
    {
        QTreeWidgetItem* item = row(i);
        ASSERT_NE(item, nullptr);
        // Item rectangles are in viewport coordinates, hence the click on the viewport and not on
        // the tree itself.
        const QRect r = frm->lv->visualItemRect(item);
        QTest::mouseClick(frm->lv->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Closes the settings window once it is shown modally.
    static void rejectSettingsWhenShown(bool* seen)
    {
        // Call this before the step that opens the window: the modal loop blocks the caller, and
        // only a timer still runs inside it. It looks every 10 ms and deletes itself after the
        // first hit; seen must stay valid until then.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, seen] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<TSyssetForm*>(w); s && s->isVisible()) {
                    *seen = true;
                    s->reject();
                    timer->deleteLater();
                }
        });
        timer->start(10);
    }
    std::filesystem::path data() const { return program.path() / "data"; }

    // The folders are declared first and so destroyed last, after the objects that may still use
    // files in them.
    testsupport::TempDir program;
    testsupport::TempDir store;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<sim::SimServer> server;
    std::unique_ptr<TMainFrm> frm;
    std::vector<platform::ProgramStart> started;
    testsupport::ScopedDialogs dialogs;
};

}  // namespace wstest
