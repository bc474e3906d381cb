#pragma once
// Copies the client makes of files it is given or writes itself.
#include <filesystem>

namespace platform {

// Copies the bytes of `from` into a new file `to`, which is the client's own: made with the
// ordinary mode (what the umask leaves of 0666), whatever the source's mode, and replacing
// whatever stood at that name (a link there is replaced, never followed). False unless every
// byte arrived; a partial copy is removed.
bool copyAsOwnFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform
