/*
 * Matches names against wildcard patterns and supplies the engine's small helpers for folders,
 * message texts and hooks. Matching folds case once and then runs in matchFrom; a star passes
 * control to matchAfterStar, which tries the rest of the pattern at successive name positions
 * through matchFrom again. The hooks are process-wide state behind one mutex and are copied under
 * it before use. With no hook set, yielding gives false and a message gets a fixed answer.
 */
#include "zip/ZipUtils.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace zip {

// Changes only A to Z, whatever the locale, so bytes above 127 in a name stay as they are.
std::string LowerCase(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

namespace {

struct CharSet {
    bool negated = false;
    std::string singles;
    // Low and high end side by side: <a-f0-9> is held as "af09".
    std::string ranges;  // pairs
    bool contains(unsigned char c) const
    {
        bool in = singles.find(static_cast<char>(c)) != std::string::npos;
        for (size_t k = 0; !in && k + 1 < ranges.size(); k += 2)
            in = c >= static_cast<unsigned char>(ranges[k]) && c <= static_cast<unsigned char>(ranges[k + 1]);
        return negated ? !in : in;
    }
};

enum SetRead { SetOk, SetEmpty, SetMalformed };

// p[i] is "<"; on return i stands after the closing ">".
SetRead readSet(const std::string& p, size_t& i, CharSet& set)
{
    set = CharSet{};
    ++i;
    if (i < p.size() && (p[i] == '!' || p[i] == '^')) {
        set.negated = true;
        ++i;
    }
    bool any = false;
    // A dash makes a range only after a character: <a-f_> gives the range a to f and the single _,
    // while the dash in <-a> is itself a single. A range without its upper end is malformed.
    while (i < p.size() && p[i] != '>') {
        const char a = p[i++];
        if (i < p.size() && p[i] == '-') {
            ++i;
            if (i >= p.size() || p[i] == '>') return SetMalformed;
            const char b = p[i++];
            set.ranges.push_back(a);
            set.ranges.push_back(b);
        } else {
            set.singles.push_back(a);
        }
        any = true;
    }
    if (i >= p.size()) return SetMalformed;
    ++i;  // past ">"
    return any ? SetOk : SetEmpty;
}

int matchFrom(const std::string& p, size_t i, const std::string& n, size_t j);

// Looks for the place where the star ends: the rest of the pattern is tried at j and then further
// on, and a character passed over must be in the set, if there is one. With *<0-9>.txt the name
// 12.txt matches at the dot, but a2.txt fails at the a.
int matchAfterStar(const std::string& p, size_t i, const std::string& n, size_t j, bool hasSet,
                   const CharSet& set)
{
    // Stars in a row act as one; each question mark takes one character without asking the set.
    while (i < p.size() && (p[i] == '*' || p[i] == '?')) {
        if (p[i] == '?') {
            if (j >= n.size()) return MATCH_ABORT;
            ++j;
        }
        ++i;
    }
    if (i >= p.size()) {
        if (hasSet)
            for (size_t k = j; k < n.size(); ++k)
                if (!set.contains(static_cast<unsigned char>(n[k]))) return MATCH_ABORT;
        return MATCH_VALID;
    }
    while (j < n.size()) {
        if (p[i] == '<' || p[i] == n[j]) {
            const int r = matchFrom(p, i, n, j);
            if (r == MATCH_VALID) return MATCH_VALID;
            // A malformed pattern stays so at every position, while other failures leave later
            // positions worth trying.
            if (r == MATCH_PATTERN) return r;
        }
        if (hasSet && !set.contains(static_cast<unsigned char>(n[j]))) return MATCH_ABORT;
        ++j;
    }
    return MATCH_ABORT;
}

int matchFrom(const std::string& p, size_t i, const std::string& n, size_t j)
{
    while (i < p.size()) {
        // With the name used up, one star at the very end of the pattern can still match nothing,
        // so a* fits a.
        if (j >= n.size()) return (p[i] == '*' && i + 1 == p.size()) ? MATCH_VALID : MATCH_ABORT;
        const char c = p[i];
        if (c == '*') {
            ++i;
            CharSet set;
            bool hasSet = false;
            if (i < p.size() && p[i] == '<') {
                const SetRead r = readSet(p, i, set);
                // After a star an empty set is just a mismatch; standing alone, below, it is a
                // pattern error.
                if (r == SetEmpty) return MATCH_ABORT;
                if (r == SetMalformed) return MATCH_PATTERN;
                hasSet = true;
            }
            return matchAfterStar(p, i, n, j, hasSet, set);
        }
        if (c == '<') {
            CharSet set;
            const SetRead r = readSet(p, i, set);
            if (r != SetOk) return MATCH_PATTERN;
            if (!set.contains(static_cast<unsigned char>(n[j]))) return MATCH_RANGE;
            ++j;
        } else if (c == '?') {
            ++i;
            ++j;
        } else {
            if (c != n[j]) return MATCH_LITERAL;
            ++i;
            ++j;
        }
    }
    return j >= n.size() ? MATCH_VALID : MATCH_END;
}

std::mutex g_hookMutex;
YieldHook g_hook;
MessageHook g_messageHook;
ChooserHooks g_choosers;

}  // namespace

int MatchPattern(const std::string& pattern, const std::string& name)
{
    const std::string p = LowerCase(pattern);
    const std::string n = LowerCase(name);
    if (p == "*") return MATCH_VALID;
    return matchFrom(p, 0, n, 0);
}

bool IsPatternMatch(const std::string& pattern, const std::string& name)
{
    return MatchPattern(pattern, name) == MATCH_VALID;
}

bool DirExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string StripTrailingBackslash(const std::string& path)
{
    // Takes off one separator at most and keeps a lone /, which would otherwise become an empty
    // path.
    if (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) return path.substr(0, path.size() - 1);
    return path;
}

void ForceDirectories(const std::string& path)
{
    const std::string p = StripTrailingBackslash(path);
    if (p.empty()) return;
    // Passing an error code keeps file system failures from throwing. It is not handed on, so a
    // caller learns the outcome from DirExists.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(p), ec);
}

void SetYieldHook(YieldHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
}

bool YieldProcess()
{
    // The copy is called after the lock is released: the mutex is not recursive, so a hook that
    // calls SetYieldHook would otherwise deadlock.
    YieldHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
    }
    return hook ? hook() : false;
}

void SetMessageHook(MessageHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_messageHook = std::move(hook);
}

int ShowEngineMessage(int id, const std::string& text, const std::string& caption, std::uint32_t buttons)
{
    MessageHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_messageHook;
    }
    if (hook) return hook(id, text, caption, buttons);
    // Nobody can be asked, so a yes/no question gets no. The whole value is compared, so 0x4 with
    // a further flag bit set falls to the default.
    switch (buttons) {
    case 0x0: return 1;  // MB_OK: IDOK
    case 0x4: return 7;  // MB_YESNO: IDNO
    default: return 2;   // IDCANCEL
    }
}

void SetChooserHooks(ChooserHooks hooks)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_choosers = std::move(hooks);
}

ChooserHooks CurrentChooserHooks()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return g_choosers;
}

void MoveBytes(const void* source, void* dest, std::size_t n)
{
    // memmove allows the two areas to overlap, and the test lets null pointers come with a count
    // of 0.
    if (n) std::memmove(dest, source, n);
}

std::string LoadZipStr(int id)
{
    static const std::map<int, std::string> table = {
        {176, "Open a Zip File"},
        {177, "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|All Files (*.*)|*.*"},
        {178, "User canceled Set Desination Directory"},
        {179, "Index %d is out of range"},
        {180, "User canceled loading new disk"},
        {181, "User Aborted Operation"},
        {182, "Incomplete Zip File"},
        {183, "Not a valid zip file!"},
        {184, "Please insert disk "},
        {185, " of the multi-disk set."},
        {186, "User canceled setting zip file name."},
        {187, "User canceled Zip operation"},
        {188, "Select a new name for the fixed file."},
        {189, "Zip Files (*.ZIP)"},
        {190, "Seek error"},
        {191, "Invalid seek origin (%d)"},
        {192, "Putback overflow"},
        {193, "*** inflate out of memory ***"},
        {194, "Premature end of file reached"},
        {195, "Replace existing file "},
        {196, "File Exists Alert"},
        {197, "Unknown Compression Method"},
        {198, "Zip Error"},
        {199, "File is larger than uncompressed size!"},
        {202, "Could not copy from "},
        {203, "Error"},
        {204, "Not enough room to write archive"},
        {205, "Cant create zip configuration file"},
        {206, "Error writing zip configuration file"},
        {207, "Cant write uncompressed file"},
        {208, ""},
    };
    // An unknown id gives an empty string, not an error. Texts are returned raw, with a %d left
    // for the caller to fill.
    const auto it = table.find(id);
    return it == table.end() ? std::string() : it->second;
}

}  // namespace zip
