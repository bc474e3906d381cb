#pragma once
// The tree files of a project (".tree", ".treegz", ".treepsx", XML in UTF-8) and the list of
// sealed items (".gzinfo", one ANSI line), read into and written from RequestTree.
#include "workspace/RequestTree.h"

#include <filesystem>
#include <optional>
#include <string>

// Which record fields a file stores: ".tree" of tv; ".tree" of tvsaas and ".treegz"; ".treepsx".
enum class TreeFileKind { Document, Saas, Review };

struct TreeFileRead {
    enum Status { Ok, Empty, Invalid };
    Status status = Invalid;
    std::string error;     // for Invalid: what is wrong, naming the file, for the supplier
    std::string detail;    // for Invalid: the XML reader's own words, for the log
    int state = 0;         // the root's "state" (when read)
    std::string bidforId;  // the root's "bidforId"
};

// Items nested deeper than this are refused: the server's trees have three levels, and every
// walk over a tree (the views, the writers) recurses once a level.
constexpr size_t kTreeFileDepthLimit = 64;

// Empties the tree and reads the file into it. With readState the root must carry "state",
// which becomes the tree's tag. A file without any element is Empty; a file that does not
// parse, misses a required attribute or nests items deeper than kTreeFileDepthLimit is Invalid
// and leaves the tree empty.
TreeFileRead ReadTreeFile(const std::filesystem::path& file, TreeFileKind kind, RequestTree& tree, bool readState);

// What a writer puts at the root.
struct TreeFileHeader {
    std::string app;             // the running program file
    std::optional<int> state;    // absent in ".treepsx"
    std::string bidforId;
};

// The XML text of a tree; sealedIds (when given) collects the ids of nodes with image 13.
std::string TreeFileText(TreeFileKind kind, const RequestTree& tree, const TreeFileHeader& header,
                         std::string* sealedIds = nullptr);
// Writes the whole file anew (atomically); throws on failure.
void WriteTreeFile(const std::filesystem::path& file, TreeFileKind kind, const RequestTree& tree,
                   const TreeFileHeader& header, std::string* sealedIds = nullptr);

// ".gzinfo": the whole text (empty when the file is missing); writing one line ends it with CR LF.
std::string ReadGzInfo(const std::filesystem::path& file);
void WriteGzInfo(const std::filesystem::path& file, const std::string& line);
// True when the id is one of the entries of a ".gzinfo" text.
bool GzInfoLists(const std::string& text, const std::string& id);

// Writes ".treegz" from the response and review trees, marking each item by the ".gzinfo" list.
// The header's state is the response tree's tag.
void BuildSealTreeFile(const std::filesystem::path& treegz, const std::filesystem::path& gzinfo,
                       const RequestTree& tvsaas, const RequestTree& tvpsx, const TreeFileHeader& header);

// Takes the first entry equal to id out of ".gzinfo"; writes nothing when the text becomes
// empty or the file is missing.
void RemoveSealedId(const std::filesystem::path& gzinfo, const std::string& id);
