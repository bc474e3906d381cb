// Bid commands: the document-mode bid encryption on a project made of given PDFs.
#include "command_table.h"
#include "qt_application.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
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
#include "workspace/SaasBidPipeline.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

// A one-page PDF with a line of text, for the offer document.
std::string onePagePdf()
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

// Hands freed heap back first, so that the set-up's big buffers do not count as the run's.
void resetPeakResident()
{
    malloc_trim(0);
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

// The session of a benchmark run: a program folder of its own, the token, the data module.
struct BenchSession {
    BenchSession(const fs::path& out, const fs::path& tokenDir, const std::string& pin, const std::string& step)
        : work(out / ".bid-work"), token(tokenDir)
    {
        fs::remove_all(work);
        fs::create_directories(work / "data");
        platform::setProgramFolderForTesting(work);
        platform::writeLines(work / "random.ini", {"1-2026年01月01日 00时00分00秒"});
        softca::setTokenFolderForTesting(tokenDir);
        softca::setPinPrompt([pin](const std::string&) { return std::optional<std::string>(pin); });
        softca::installAsVendorControls();
        DM = &dm;
        dm.SetAppDir(work);
        dm.SetFileKey("BENCH");
        dm.SetCurrentStep(step);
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
        frame.reset(CreateHRPTFrm(&panel));
        frames.hrpt = frame.get();
    }
    ~BenchSession()
    {
        frame.reset();
        DM = nullptr;
        std::error_code ec;
        fs::remove_all(work, ec);
    }
    // A copy of the file sealed with the token, in the project folder.
    fs::path sealedCopy(const fs::path& file, const std::string& pin)
    {
        const fs::path sealed = dm.ProjectFolder / file.filename();
        platform::writeFileAtomic(sealed, softca::sealPdf(platform::readFileBytes(file), token, pin, 0));
        return sealed;
    }

    fs::path work;
    softca::Token token;
    TDM dm;
    QWidget panel;
    std::unique_ptr<THRPTFrm> frame;
    bidfiles::BidFrames frames;
};

std::vector<fs::path> pdfsIn(const fs::path& dir)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == ".pdf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// What both kinds of run read of the selected project.
template <typename Input>
void fillProject(Input& in)
{
    in.activePage = 1;
    in.rowSelected = true;
    in.projectRow = {"基准项目", "ZB-1", "", "", "", "", "", "", ""};
    in.caType = "HRPT";
    in.bidforId = "BENCH";
    in.tenderVersion = "1";
    in.platformName = "平台";
}

// Times one pipeline run and leaves its two files in the output folder.
template <typename RunFn>
int timedRun(const char* name, const fs::path& out, BenchHost& host, RunFn&& run, size_t documents)
{
    resetPeakResident();
    const long before = peakResidentKiB();
    const auto start = std::chrono::steady_clock::now();
    host.start_ = start;
    const bidfiles::BidResult result = run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = peakResidentKiB();
    if (!result.success) {
        std::cerr << name << ": " << host.last << "\n";
        return 1;
    }
    fs::rename(result.bidFile, out / result.bidFile.filename());
    fs::rename(result.backupFile, out / result.backupFile.filename());
    std::cout << name << ": " << documents << " documents, pipeline " << seconds << " s, pipeline peak memory "
              << peak / 1024 << " MiB (" << (peak - before) / 1024 << " MiB above the start)\n";
    return 0;
}

int docBid(const Args& a)
{
    if (a.size() != 4) {
        std::cerr << "usage: doc-bid PDF-DIR TOKEN PIN OUT-DIR\n";
        return 2;
    }
    const fs::path out = fs::absolute(a[3]);
    const std::string pin = a[2];
    ensureWidgetApplication();
    BenchSession session(out, fs::absolute(a[1]), pin, "");

    // The project: one part per PDF, sealed before the timing starts, and a saved offer.
    bidfiles::DocBidInput in;
    fillProject(in);
    in.priceFile = session.work / "data" / "BENCH.price";
    in.bookmarkFile = session.work / "data" / "BENCH.bookmark";
    platform::writeFileAtomic(in.priceFile,
                              R"({"SupplierBidForBO":{"OfferBO":[{"num":"1","price":"1.00","total":"1.00"}],)"
                              R"("OfferBOLength":"1","Package":{"priceMode":"0","priceRate":""}}})");
    const auto files = pdfsIn(a[0]);
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        bidfiles::DocBidNode part{"第" + n + "部分", n, session.sealedCopy(files[i], pin).string(), 1, {}};
        part.children = {{"应答", n + "1", "1*1*", 2, {}}};
        in.tree.push_back(part);
    }
    const fs::path offer = session.work / "price_fxbjb.pdf";
    platform::writeFileAtomic(offer, onePagePdf());
    in.tree.push_back({"报价部分", "99", "price", 4, {}});
    in.tree.push_back({"分项报价表", "100", session.sealedCopy(offer, pin).string(), 11, {}});

    BenchHost host(session.work / "export");
    return timedRun("doc-bid", out, host, [&] { return bidfiles::EncryptBid(in, host, session.frames); },
                    files.size());
}

int saasBid(const Args& a)
{
    if (a.size() != 4) {
        std::cerr << "usage: saas-bid FILE-DIR TOKEN PIN OUT-DIR\n";
        return 2;
    }
    const fs::path out = fs::absolute(a[3]);
    const std::string pin = a[2];
    ensureWidgetApplication();
    BenchSession session(out, fs::absolute(a[1]), pin, "gz");

    // Three groups under the tender documents, the files dealt out in turn, sealed first.
    bidfiles::SaasBidInput in;
    fillProject(in);
    in.dataFolder = session.work / "data";
    in.fileKey = "BENCH";
    in.bookmarkFile = in.dataFolder / "BENCH.bookmark";
    bidfiles::SaasBidNode docs{"投标文件", "tb", "投标文件", "", "", "0", {}};
    for (int g = 0; g < 3; ++g) {
        const std::string id = "group" + std::to_string(g + 1);
        docs.children.push_back({"第" + std::to_string(g + 1) + "组", id, id, "", "", "0", {}});
    }
    const auto files = pdfsIn(a[0]);
    for (size_t i = 0; i < files.size(); ++i) {
        auto& group = docs.children[i % 3];
        group.children.push_back({files[i].stem().string(), group.requestId + "-" + std::to_string(i), "",
                                  session.sealedCopy(files[i], pin).string(), "upload", "1", {}});
    }
    in.sealTree = {docs};

    BenchHost host(session.work / "export");
    return timedRun("saas-bid", out, host, [&] { return bidfiles::EncryptSaasBid(in, host, session.frames); },
                    files.size());
}

}  // namespace

void addBidCommands(std::vector<Command>& table)
{
    table.push_back({"doc-bid", "PDF-DIR TOKEN PIN OUT-DIR", docBid});
    table.push_back({"saas-bid", "FILE-DIR TOKEN PIN OUT-DIR", saasBid});
}

}  // namespace bench
