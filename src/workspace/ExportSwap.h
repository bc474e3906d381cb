#pragma once
// The result folder of a bid in the export folder is replaced whole: the new export is put
// together in ".<name>.new" beside it; the previous one moves to ".<name>.old", the new one
// takes its name, and the old one goes. A replacement cut off half-way (the client killed,
// the machine off) is finished or rolled back by the next run and at the client's start, so
// that a complete export is always in place when there was one.
#include <filesystem>

namespace bidfiles {

std::filesystem::path StagedExport(const std::filesystem::path& result);
std::filesystem::path RetiredExport(const std::filesystem::path& result);

// Finishes or rolls back a replacement of `result` found half done and removes what is left
// of it beside `result`. True when nothing of a replacement is left.
bool RecoverExportFolder(const std::filesystem::path& result);

// Puts the complete folder StagedExport(result) in the place of `result` (which need not
// exist). While it runs, a record in `journalFolder` names `result`, so that the client's next
// start can finish it (no record without a journal folder). False when `result` could not be
// replaced: it is then as it was.
bool ReplaceExportFolder(const std::filesystem::path& result, const std::filesystem::path& journalFolder);

// At the client's start: every replacement recorded in the journal folder and not finished
// is finished or rolled back, and its record removed.
void RecoverExportFolders(const std::filesystem::path& journalFolder);

}  // namespace bidfiles
