#pragma once
// The check of a chosen bid document before anything of it is copied into the project folder:
// only a PDF that the viewers can open is taken; the check itself is bounded by the file.
#include <optional>
#include <string>

struct ImportRefusal {
    std::string message;  // for the supplier, naming the chosen file
    std::string detail;   // what is wrong, in English, for the log
};

// Nothing when the chosen file (a UTF-8 path) is a sound PDF.
std::optional<ImportRefusal> CheckImportedPdf(const std::string& chosen);
