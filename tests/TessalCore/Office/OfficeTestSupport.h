/*
 * Writes a PDF as one string for tests to feed to a renderer. The objects are collected first and
 * then appended in order, each byte offset noted on the way, so that the cross-reference table and
 * trailer can be written from real positions. The numbering is fixed: catalog 1, page tree 2, then
 * two objects for each page.
 */
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tessal::test {

// One page of a hand-written PDF: its media box, its /Rotate and its drawing operators.
struct TestPdfPage {
    double width = 612;
    double height = 792;
    int rotate = 0;
    std::string content;
};

// A small valid PDF with the given pages (cross-reference offsets computed).
inline std::string makeTestPdf(const std::vector<TestPdfPage>& pages) {
    std::vector<std::string> objects;
    std::string kids;
    for (std::size_t index = 0; index < pages.size(); ++index) {
        // Page index 0 is object 3 with its content in object 4, index 1 is 5 and 6. The pushes
        // below must keep this order, or the references point at the wrong objects.
        kids += std::to_string(3 + index * 2) + " 0 R ";
    }
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const auto& page = pages[index];
        char box[96];
        std::snprintf(box, sizeof box, "[0 0 %g %g]", page.width, page.height);
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) + " /Rotate " +
                          std::to_string(page.rotate) + " /Contents " + std::to_string(4 + index * 2) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content +
                          "\nendstream");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t index = 0; index < objects.size(); ++index) {
        // Taken before the object is appended, because the table must point at the first byte of
        // "N 0 obj".
        offsets.push_back(pdf.size());
        pdf += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        char line[32];
        // A table entry must be exactly 20 bytes, which is why a space precedes the newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace tessal::test
