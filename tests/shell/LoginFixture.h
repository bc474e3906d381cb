#pragma once
// The login window against the stand-in server on loopback, with a software CA token.
#include "platform/app_control.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "services/DataModule.h"
#include "shell/LoginForm.h"
#include "sim_server.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class LoginFixture : public ::testing::Test {
protected:
    static constexpr const char* Pin = "123456";

    void SetUp() override;
    void TearDown() override;

    // The scenario the server starts with; tests may change it before startServer().
    static sim::Json baseScenario();
    void startServer(sim::Json scenario = baseScenario());
    // The server answers the operation with this result text.
    void answerWith(const std::string& operation, const std::string& resultText);
    // A CA token of the vendor, inserted; its key serial is bound to the demo account.
    std::string insertToken(const std::string& vendor);

    std::unique_ptr<TLoginForm> newForm();

    testsupport::TempDir program;
    testsupport::TempDir tokens;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<sim::SimServer> server;
    std::vector<platform::ProgramStart> started;
    testsupport::ScopedDialogs dialogs;
};
