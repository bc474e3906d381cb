/*
 * Turns the verdict of the platform layer's PDF check into nothing or a refusal, whose message
 * quotes the chosen path and whose detail is passed on unchanged.
 */
#include "workspace/ImportCheck.h"

#include "platform/busy_cursor.h"
#include "platform/pdf_structure.h"

#include <filesystem>

std::optional<ImportRefusal> CheckImportedPdf(const std::string& chosen)
{
    platform::PdfCheck check;
    {
        const platform::BusyCursor busy;  // a file of many pages takes a moment
        check = platform::checkPdfFile(std::filesystem::u8path(chosen));
    }
    if (check.ok()) return std::nullopt;
    return ImportRefusal{"“" + chosen + "”" + platform::pdfRefusalReason(check.verdict) + "，导入失败！", check.detail};
}
