#pragma once
// Small helpers shared by the archive engine: wildcard matching, folder helpers, the hook that
// lets waiting window messages through, byte moves and the engine's message texts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zip {

// Result codes of MatchPattern.
enum MatchResult {
    MATCH_VALID = 1,
    MATCH_END = 2,       // the pattern ended before the name
    MATCH_ABORT = 3,     // the name ended before the pattern, or a starred run left its set
    MATCH_RANGE = 4,     // a set did not match
    MATCH_LITERAL = 5,   // a character did not match
    MATCH_PATTERN = 6,   // malformed pattern
};

// "?" one character, "*" any run, "<set>" one character of a set ("!" or "^" negates,
// "a-z" ranges), "*<set>" a run of the set; compared in lower case.
int MatchPattern(const std::string& pattern, const std::string& name);
bool IsPatternMatch(const std::string& pattern, const std::string& name);

bool DirExists(const std::string& path);
// Creates the folder and every missing parent; failures are ignored.
void ForceDirectories(const std::string& path);
// The path without one final separator ("/" or "\").
std::string StripTrailingBackslash(const std::string& path);

// The engine runs without a user interface of its own: the application installs what lets
// window messages through, shows the engine's message boxes and asks for "?" names.

// Lets waiting window messages through; true when the program is being asked to end.
bool YieldProcess();
// Replaces what YieldProcess does (an empty function restores the default, which does
// nothing and answers false).
using YieldHook = std::function<bool()>;
void SetYieldHook(YieldHook hook);

// A message box of the engine: message number, text, caption and buttons (MB_OK, MB_OKCANCEL,
// MB_YESNO of ZipUnpacker.h) give the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
using MessageHook = std::function<int(int id, const std::string& text, const std::string& caption, std::uint32_t buttons)>;
void SetMessageHook(MessageHook hook);
// The hook's answer; without a hook the answer of a box nobody can see: OK for an OK box,
// Cancel for OK and Cancel, No for Yes and No.
int ShowEngineMessage(int id, const std::string& text, const std::string& caption, std::uint32_t buttons);

// The file and folder choosers for names ending in "?"; an empty answer cancels, and so does
// every "?" name while none is installed.
struct ChooserHooks {
    // Title, folder to start in, filter ("Zip Files (*.zip);;All Files (*)") -> chosen file.
    std::function<std::string(const std::string& title, const std::string& start, const std::string& filter)> openFile;
    // Folder to start in -> chosen folder.
    std::function<std::string(const std::string& start)> folder;
};
void SetChooserHooks(ChooserHooks hooks);
ChooserHooks CurrentChooserHooks();

// Byte utilities.
inline const void* GoForward(const void* p, std::ptrdiff_t n) { return static_cast<const char*>(p) + n; }
void MoveBytes(const void* source, void* dest, std::size_t n);

// The engine's message text of the given number (empty for an unknown number).
std::string LoadZipStr(int id);

// Lower case of ASCII letters; other bytes unchanged.
std::string LowerCase(const std::string& s);

}  // namespace zip
