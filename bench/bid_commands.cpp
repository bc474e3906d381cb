// Bid commands: the document-mode bid encryption on a project made of given PDFs.
#include "command_table.h"

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "seal/HRPTFrm.h"
#include "services/DataModule.h"
#include "softca/Controls.h"
#include "softca/Device.h"
#include "softca/Token.h"
#include "workspace/DocBidPipeline.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

void ensureWidgetApplication()
{
    if (QCoreApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "vessoly-bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    (void)app;
}

// A one-page PDF with a line of text, for the offer document.
std::string smallPdf()
{
    const std::string content = "BT /F1 12 Tf 72 770 Td (offer) Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        std::string n = std::to_string(off);
        pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Peak resident memory since the last reset, in KiB.
long peakResidentKiB()
{
    for (const auto& line : platform::readLines("/proc/self/status", platform::TextEncoding::Utf8))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

class BenchHost : public bidfiles::BidHost {
public:
    explicit BenchHost(fs::path exportFolder) : exportFolder_(std::move(exportFolder)) {}
    void message(const std::string& text) override { last = text; }
    bool confirm(const std::string&, const std::string&) override { return true; }
    std::string chooseEncryptMode() override { return "ca"; }
    fs::path chooseExportFolder() override { return exportFolder_; }
    bool savePrice() override { return true; }
    void encrypted() override {}
    // With VESSOLY_BENCH_STEPS set, each step's start, time and peak memory go to stderr.
    void stepStarted(const std::string& what) override
    {
        if (!std::getenv("VESSOLY_BENCH_STEPS")) return;
        const auto now = std::chrono::steady_clock::now();
        std::cerr << std::chrono::duration<double>(now - start_).count() << " s, peak " << peakResidentKiB() / 1024
                  << " MiB: " << what << "\n";
    }
    std::string last;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

private:
    fs::path exportFolder_;
};

int docBid(const Args& a)
{
    if (a.size() != 4) {
        std::cerr << "usage: doc-bid PDF-DIR TOKEN PIN OUT-DIR\n";
        return 2;
    }
    const fs::path pdfDir = a[0], tokenDir = fs::absolute(a[1]), out = fs::absolute(a[3]);
    const std::string pin = a[2];
    ensureWidgetApplication();

    const fs::path work = out / ".doc-bid-work";
    fs::remove_all(work);
    fs::create_directories(work / "data");
    platform::setProgramFolderForTesting(work);
    platform::writeLines(work / "random.ini", {"1-2026年01月01日 00时00分00秒"});
    softca::setTokenFolderForTesting(tokenDir);
    softca::setPinPrompt([pin](const std::string&) { return std::optional<std::string>(pin); });
    softca::installAsVendorControls();

    TDM dm;
    DM = &dm;
    dm.SetAppDir(work);
    dm.SetFileKey("BENCH");
    dm.OrgName = "东海信达科技有限公司";
    dm.PackageNo = "01";
    dm.ProjectTitle = "基准项目(01)";
    dm.ProjectFolder = work / "bids" / dm.ProjectTitle;
    dm.TotalSize = 2000;
    dm.SingleSize = 2000;
    dm.SubSize = 10;
    dm.MacAddress = "00-16-3E-01-02-03";
    dm.CpuId = "BFEBFBFF000906EA";
    dm.EncryptModeSetting = "0";
    fs::create_directories(dm.ProjectFolder);

    // The project: one part per PDF, sealed before the timing starts, and a saved offer.
    const softca::Token token(tokenDir);
    bidfiles::DocBidInput in;
    in.activePage = 1;
    in.rowSelected = true;
    in.projectRow = {"基准项目", "ZB-1", "", "", "", "", "", "", ""};
    in.caType = "HRPT";
    in.bidforId = "BENCH";
    in.tenderVersion = "1";
    in.platformName = "平台";
    in.priceFile = work / "data" / "BENCH.price";
    in.bookmarkFile = work / "data" / "BENCH.bookmark";
    platform::writeFileAtomic(in.priceFile,
                              R"({"SupplierBidForBO":{"OfferBO":[{"num":"1","price":"1.00","total":"1.00"}],)"
                              R"("OfferBOLength":"1","Package":{"priceMode":"0","priceRate":""}}})");
    int n = 0;
    for (const auto& entry : fs::directory_iterator(pdfDir)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".pdf") continue;
        const fs::path sealed = dm.ProjectFolder / entry.path().filename();
        platform::writeFileAtomic(sealed, softca::sealPdf(platform::readFileBytes(entry.path()), token, pin, 0));
        ++n;
        bidfiles::DocBidNode part{"第" + std::to_string(n) + "部分", std::to_string(n), sealed.string(), 1, {}};
        part.children = {{"应答", std::to_string(n) + "1", "1*1*", 2, {}}};
        in.tree.push_back(part);
    }
    const fs::path offer = dm.ProjectFolder / "price_fxbjb.pdf";
    platform::writeFileAtomic(offer, softca::sealPdf(smallPdf(), token, pin, 0));
    in.tree.push_back({"报价部分", "99", "price", 4, {}});
    in.tree.push_back({"分项报价表", "100", offer.string(), 11, {}});

    QWidget panel;
    std::unique_ptr<THRPTFrm> frame(CreateHRPTFrm(&panel));
    bidfiles::BidFrames frames;
    frames.hrpt = frame.get();
    BenchHost host(work / "export");

    resetPeakResident();
    const auto start = std::chrono::steady_clock::now();
    host.start_ = start;
    const auto result = bidfiles::EncryptBid(in, host, frames);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.success) {
        std::cerr << "doc-bid: " << host.last << "\n";
        return 1;
    }
    fs::rename(result.bidFile, out / result.bidFile.filename());
    fs::rename(result.backupFile, out / result.backupFile.filename());
    std::cout << "doc-bid: " << n << " documents, pipeline " << seconds << " s, pipeline peak memory "
              << peakResidentKiB() / 1024 << " MiB\n";
    frame.reset();
    DM = nullptr;
    fs::remove_all(work);
    return 0;
}

}  // namespace

void addBidCommands(std::vector<Command>& table)
{
    table.push_back({"doc-bid", "PDF-DIR TOKEN PIN OUT-DIR", docBid});
}

}  // namespace bench
