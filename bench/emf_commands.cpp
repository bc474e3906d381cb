// Metafile commands: a sample metafile of mixed records drawn through libEMF, and the replay of
// a metafile onto a page written as a PDF (bench/pdf_peers.sh times it next to emf2svg).
#include "command_table.h"

#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

#include <libEMF/emf.h>
#undef min
#undef max

namespace bench {

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Draws `count` records (header and end not counted) of lines, shapes, curves, text, object
// changes and saved states on an A4 metafile.
int emfSample(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: emf-sample N OUT.emf\n";
        return 2;
    }
    const long count = std::stol(args[0]);
    const auto start = std::chrono::steady_clock::now();
    FILE* f = std::fopen(args[1].c_str(), "wb");
    if (!f) {
        std::cerr << "cannot write " << args[1] << "\n";
        return 1;
    }
    RECT frame{0, 0, 20990, 29704};
    HDC dc = CreateEnhMetaFileWithFILEW(0, f, &frame, nullptr);
    LOGFONTW lf{};
    lf.lfHeight = -14;
    lf.lfWeight = FW_NORMAL;
    const char16_t face[] = u"Arial";
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = WCHAR(face[i]);
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    long written = 3;  // the font, its selection and the background mode
    const std::u16string words[] = {u"投标报价", u"Offer 12345.67", u"政府采购 item", u"Delivery"};
    for (long i = 0; written < count; ++i) {
        const int x = int(i * 37 % 700), y = int(i * 53 % 1000);
        switch (i % 10) {
        case 0:
            MoveToEx(dc, x, y, nullptr);
            LineTo(dc, x + 40, y + 25);
            written += 2;
            break;
        case 1: Rectangle(dc, x, y, x + 30, y + 20); ++written; break;
        case 2: Ellipse(dc, x, y, x + 30, y + 20); ++written; break;
        case 3: {
            POINT p[] = {{x, y}, {x + 20, y + 5}, {x + 10, y + 25}, {x - 5, y + 10}};
            Polygon(dc, p, 4);
            ++written;
            break;
        }
        case 4: {
            POINT p[] = {{x, y}, {x + 10, y - 20}, {x + 30, y + 20}, {x + 40, y}};
            PolyBezier(dc, p, 4);
            ++written;
            break;
        }
        case 5: {
            HPEN pen = CreatePen(int(i / 10 % 5), 1, RGB(i % 256, 0, 128));
            SelectObject(dc, pen);
            SelectObject(dc, GetStockObject(BLACK_PEN));
            DeleteObject(pen);
            written += 4;
            break;
        }
        case 6: {
            HBRUSH brush = CreateSolidBrush(RGB(0, i % 256, 200));
            SelectObject(dc, brush);
            written += 2;
            break;
        }
        case 7: {
            const std::u16string& w = words[i / 10 % 4];
            ExtTextOutW(dc, x, y, 0, nullptr, reinterpret_cast<LPCWSTR>(w.c_str()), UINT(w.size()), nullptr);
            ++written;
            break;
        }
        case 8:
            SetTextColor(dc, RGB(i % 256, 64, 0));
            ++written;
            break;
        default:
            SaveDC(dc);
            RestoreDC(dc, -1);
            written += 2;
            break;
        }
    }
    DeleteEnhMetaFile(CloseEnhMetaFileWithFILE(dc));
    std::fclose(f);
    std::cout << "emf-sample: " << written << " records in " << msSince(start) << " ms\n";
    return 0;
}

int emfReplay(const Args& args)
{
    if (args.size() != 2) {
        std::cerr << "usage: emf-replay FILE OUT.pdf\n";
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(in ? size_t(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    size_t records = 0;
    for (size_t p = 0; p + 8 <= bytes.size(); ++records) {
        const uint32_t size = uint32_t(bytes[p + 4]) | uint32_t(bytes[p + 5]) << 8 | uint32_t(bytes[p + 6]) << 16 |
                              uint32_t(bytes[p + 7]) << 24;
        if (size < 8) break;
        p += size;
    }
    const auto start = std::chrono::steady_clock::now();
    TPDFDocument doc;
    doc.SetFileName(args[1]);
    doc.Compression = ctFlate;
    doc.StartDocument();
    if (!pdf::ReplayMetafileOnPage(*doc.CurrentPage(), std::move(bytes))) {
        doc.DiscardDocument();
        std::cerr << args[0] << " is not a metafile\n";
        return 1;
    }
    const double replayed = msSince(start);
    doc.FinishDocument();
    const double ours = msSince(start);
    std::cout << "emf-replay: " << records << " records (header and end included) onto a page in " << ours
              << " ms (replay " << replayed << " ms, writing the deflated page " << ours - replayed << " ms)\n";

    return 0;
}

}  // namespace

void addEmfCommands(std::vector<Command>& table)
{
    table.push_back({"emf-sample", "N OUT.emf", emfSample});
    table.push_back({"emf-replay", "FILE OUT.pdf", emfReplay});
}

}  // namespace bench
