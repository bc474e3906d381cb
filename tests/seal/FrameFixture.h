#pragma once
// A data module, a program folder with "random.ini", a fixed clock, the fake factory and a panel.
#include "Fakes.h"

#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/program_folder.h"
#include "seal/VendorControls.h"
#include "services/DataModule.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <QWidget>
#include <gtest/gtest.h>

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DM = &dm;
        dm.SetAppDir(dir.path());
        dm.SetEncryptedFlag("0");
        platform::setProgramFolderForTesting(dir.path());
        platform::setClock(std::make_shared<platform::FixedClock>(platform::LocalTime{2024, 3, 5, 9, 7, 2, 0}));
        testsupport::writeFile(dir / "random.ini", platform::utf8ToCp936("123456-2024年03月01日 08时00分00秒\r\n"));
        factory = std::make_shared<fakes::Factory>();
        seal::setVendorFactory(factory);
    }
    void TearDown() override
    {
        seal::setVendorFactory(nullptr);
        platform::setClock(nullptr);
        platform::setProgramFolderForTesting({});
        DM = nullptr;
    }
    std::vector<std::string>& log() { return *factory->log; }
    std::vector<std::string> takeLog()
    {
        auto l = *factory->log;
        factory->log->clear();
        return l;
    }
    // The key-info file as UTF-8 lines (CR LF checked: every line ends with it).
    std::vector<std::string> keyInfoLines(const std::filesystem::path& path)
    {
        const std::string bytes = testsupport::readFile(path);
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < bytes.size()) {
            const size_t end = bytes.find("\r\n", start);
            EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
            if (end == std::string::npos) break;
            lines.push_back(platform::cp936ToUtf8(bytes.substr(start, end - start)));
            start = end + 2;
        }
        return lines;
    }

    testsupport::TempDir dir;
    TDM dm;
    std::shared_ptr<fakes::Factory> factory;
    QWidget panel;
    testsupport::ScopedDialogs dialogs;
};
