#pragma once
// Small PDFs made in the tests.
#include <string>

namespace testsupport {

// A PDF with the given number of A4 pages, each with a line of text, one flat page tree and a
// classic cross-reference table; a turn other than 0 goes into each page's /Rotate.
std::string makePdf(int pages, int rotate = 0);

// The named file of tests/fixtures/pdf/ (made by its make_pdfs.py).
std::string pdfFixture(const std::string& name);

}  // namespace testsupport
