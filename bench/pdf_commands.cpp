// PDF writer commands: a sample document with the main features, and a text benchmark.
#include "command_table.h"

#include "pdf/PdfDocument.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace bench {

namespace {

const char* kWords[] = {"项目编号", "采购单位", "投标报价", "交货期限", "服务地点", "中华人民共和国",
                        "财政部",   "政府采购", "合同金额", "质量保证", "售后服务", "技术参数"};

// Line i of the benchmark text: Chinese words and digits, the same in every writer.
std::string benchLine(int page, int line)
{
    const int n = page * 40 + line;
    std::string s = "第" + std::to_string(n + 1) + "行 ";
    s += kWords[n % 12];
    s += " " + std::to_string(20240000 + n * 7) + " ";
    s += kWords[(n * 5 + 3) % 12];
    s += " " + std::to_string((n * 37) % 100000) + "." + std::to_string(10 + n % 90) + " 元 ";
    s += kWords[(n * 7 + 1) % 12];
    s += kWords[(n * 11 + 2) % 12];
    return s;
}

int pdfText(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: pdf-text PAGES OUT\n";
        return 2;
    }
    const int pages = std::stoi(args[0]);
    const auto start = std::chrono::steady_clock::now();
    TPDFDocument doc;
    doc.SetFileName(args[1]);
    doc.Compression = ctFlate;
    doc.StartDocument();
    for (int p = 0; p < pages; ++p) {
        if (p > 0) doc.AddPage();
        TPDFPage* page = doc.CurrentPage();
        page->SelectFont("宋体", 0, 10);
        for (int l = 0; l < 40; ++l) page->ShowText(40, 40 + l * 19, 0, benchLine(p, l));
    }
    doc.FinishDocument();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::cout << "pdf-text: " << pages << " pages in " << ms << " ms\n";
    return 0;
}

pdf::TPDFBitmap gradient(int w, int h)
{
    pdf::TPDFBitmap b;
    b.Width = w;
    b.Height = h;
    b.BitsPerPixel = 24;
    b.Pixels.resize(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &b.Pixels[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(y * 255 / h);
            p[2] = uint8_t(((x / 8 + y / 8) % 2) ? 200 : 40);
        }
    return b;
}

int pdfSample(const Args& args)
{
    if (args.size() != 1) {
        std::cerr << "usage: pdf-sample OUT\n";
        return 2;
    }
    TPDFDocument doc;
    doc.SetFileName(args[0]);
    doc.Compression = ctFlate;
    doc.PageMode = pmUseOutlines;
    doc.DocumentInfo().Title = "投标报价表 sample";
    doc.StartDocument();
    const int jpeg = doc.AddImage(gradient(120, 80), pdf::icJPEG);
    for (int p = 0; p < 3; ++p) {
        if (p > 0) doc.AddPage();
        TPDFPage* page = doc.CurrentPage();
        page->SetPenWidth(1);
        page->SetGrayStroke(0);
        page->SelectFont("宋体", 0, 20);
        const std::string title = "投标分项报价表 第" + std::to_string(p + 1) + "页";
        page->ShowText((page->PageWidthOf() - page->TextWidthOf(title)) / 2, 60, 0, title);
        page->SelectFont("宋体", 0, 9);
        page->ShowText(50, 110, 0, "采购编号：ZFCG-2024-0815  项目名称：办公设备采购（第1包）");
        page->ShowText(50, 130, 0, "Supplier: Vessoly Trading Co., Ltd. 总价 1,234,567.89 元");
        page->ShowText(50, 150, 0, "详见 http://www.ccgp.gov.cn/notice 或 mailto:bid@example.com 咨询");
        for (int r = 0; r <= 5; ++r) {
            page->MoveToPoint(50, 180 + r * 30);
            page->LineToPoint(545, 180 + r * 30);
        }
        for (int x : {50, 120, 300, 420, 545}) {
            page->MoveToPoint(x, 180);
            page->LineToPoint(x, 330);
        }
        page->StrokePath();
        for (int r = 0; r < 5; ++r) {
            pdf::TIntRect cell{120, 180 + r * 30, 300, 210 + r * 30};
            page->ShowTextInRect(cell, "货物名称" + std::to_string(r + 1), 1, 1);
            pdf::TIntRect price{420, 180 + r * 30, 545, 210 + r * 30};
            page->ShowTextInRect(price, std::to_string(1000 * (r + 1)) + ".00", 2, 1);
        }
        page->SetRGBFill(0.9, 0.9, 0.2);
        page->DrawRectangle(50, 360, 250, 420);
        page->FillStrokePath();
        page->SetGrayFill(0);
        page->ShowImageAt(jpeg, 300, 360, 120, 80, 0);
        page->SetDashPattern("[3 2] 0");
        page->DrawEllipse(440, 360, 540, 440);
        page->StrokePath();
        page->ResetDashPattern();
    }
    auto& outlines = doc.Outlines();
    outlines.Add(nullptr, "报价表", nullptr, 134);
    doc.FinishDocument();
    return 0;
}

// One line of UTF-8 text in a face, through the writer's own font lookup and substitution,
// so that the font handling can be judged from outside (pdffonts, pdftotext, pdftoppm).
int pdfLine(const Args& args)
{
    if (args.size() != 3) {
        std::cerr << "usage: pdf-line FACE TEXT OUT\n";
        return 2;
    }
    try {
        TPDFDocument doc;
        doc.SetFileName(args[2]);
        doc.Compression = ctFlate;
        doc.StartDocument();
        TPDFPage* page = doc.CurrentPage();
        page->SelectFont(args[0], 0, 16);
        page->ShowText(40, 40, 0, args[1]);
        doc.FinishDocument();
    } catch (const std::exception& e) {
        std::cerr << "pdf-line: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

void addPdfCommands(std::vector<Command>& table)
{
    table.push_back({"pdf-line", "FACE TEXT OUT", pdfLine});
    table.push_back({"pdf-sample", "OUT", pdfSample});
    table.push_back({"pdf-text", "PAGES OUT", pdfText});
}

}  // namespace bench
