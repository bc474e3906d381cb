// fuzz-libs: vessoly_tree_files
// The tree-file reader on any bytes, as each kind of file: it never fails otherwise than with
// its result, and what it reads is written and read back to the same text.
#include "fuzz_scratch.h"
#include "workspace/TreeFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void put(const std::filesystem::path& file, const char* data, size_t size)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path file = fuzzScratchFolder("vessoly-tree-fuzz-") / "U1-P1.tree";
    put(file, reinterpret_cast<const char*>(data), size);
    for (const TreeFileKind kind : {TreeFileKind::Document, TreeFileKind::Saas, TreeFileKind::Review}) {
        const bool readState = kind != TreeFileKind::Review;
        RequestTree tree;
        const TreeFileRead read = ReadTreeFile(file, kind, tree, readState);
        if (read.status != TreeFileRead::Ok) {
            if (!tree.empty()) std::abort();
            continue;
        }
        TreeFileHeader header{"/opt/vessoly/Vessoly", std::nullopt, read.bidforId};
        if (readState) header.state = read.state;
        const std::string text = TreeFileText(kind, tree, header);
        const std::filesystem::path again = file.parent_path() / "again.tree";
        put(again, text.data(), text.size());
        RequestTree reread;
        const TreeFileRead second = ReadTreeFile(again, kind, reread, readState);
        if (second.status != TreeFileRead::Ok || second.bidforId != read.bidforId || second.state != read.state ||
            TreeFileText(kind, reread, header) != text)
            std::abort();
    }
    return 0;
}
