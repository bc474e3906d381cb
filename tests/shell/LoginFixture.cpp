#include "LoginFixture.h"

#include "seal/VendorControls.h"
#include "softca/Controls.h"
#include "softca/Device.h"
#include "softca/Token.h"

void LoginFixture::SetUp()
{
    platform::setProgramFolderForTesting(program.path());
    platform::AppControl::instance().resetForTesting();
    platform::setProgramLauncher([this](const platform::ProgramStart& s) {
        started.push_back(s);
        return true;
    });
    dm = std::make_unique<TDM>();
    dm->DataModuleCreate();
    DM = dm.get();
    softca::installAsVendorControls();
    softca::setTokenFolderForTesting(tokens / "none");
    softca::setPinPrompt([](const std::string&) { return std::optional<std::string>(Pin); });
}

void LoginFixture::TearDown()
{
    if (server) server->stop();
    softca::setTokenFolderForTesting({});
    softca::setPinPrompt(nullptr);
    platform::setProgramLauncher(nullptr);
    platform::setProgramFolderForTesting({});
    platform::AppControl::instance().resetForTesting();
    DM = nullptr;
}

sim::Json LoginFixture::baseScenario()
{
    return sim::Json::parse(R"({
      "verification": {"result": "true", "message": "测试平台",
                       "client": {"vessoly": {"version": "ZKW.5.36.0", "url": "{base}/download/update.zip"}},
                       "calogin": "0", "totalSize": "200", "singleSize": "50", "subSize": "10"},
      "accounts": [{"userName": "gys", "password": "pw", "caSerials": [],
                    "data": {"organization": {"orgName": "信达科技"},
                             "members": {"userName": "张伟", "userId": "U1"}}}]
    })");
}

void LoginFixture::startServer(sim::Json scenario)
{
    server = std::make_unique<sim::SimServer>(std::move(scenario));
    server->start();
}

void LoginFixture::answerWith(const std::string& operation, const std::string& resultText)
{
    sim::Fault f;
    f.kind = sim::Fault::Kind::Json;
    f.text = resultText;
    server->setFault(operation, f);
}

std::string LoginFixture::insertToken(const std::string& vendor)
{
    const auto ca = tokens / ("ca-" + vendor);
    const auto folder = tokens / ("token-" + vendor);
    softca::initCa(ca);
    softca::NewToken request;
    request.holder = "信达科技";
    request.vendor = vendor;
    request.pin = Pin;
    request.bits = 1024;
    const auto info = softca::newToken(folder, ca, request);
    softca::setTokenFolderForTesting(folder);
    if (server) server->withModel([&](sim::PlatformModel& m) { m.addCaSerial(info.keySerial, "gys"); });
    return info.keySerial;
}

std::unique_ptr<TLoginForm> LoginFixture::newForm()
{
    return std::make_unique<TLoginForm>();
}
