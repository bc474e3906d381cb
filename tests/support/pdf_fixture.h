#pragma once
// Small PDFs made in the tests.
#include <cstddef>
#include <string>

namespace testsupport {

// A PDF with the given number of A4 pages, each with a line of text, one flat page tree and a
// classic cross-reference table; a turn other than 0 goes into each page's /Rotate.
std::string makePdf(int pages, int rotate = 0);

// A one-page PDF of exactly the given size (at least some 600 bytes), a comment after its header
// filling it up; seed makes PDFs of one size differ.
std::string makePdfOfSize(size_t bytes, int seed = 0);

// The named file of tests/fixtures/pdf/ (made by its make_pdfs.py).
std::string pdfFixture(const std::string& name);

}  // namespace testsupport
