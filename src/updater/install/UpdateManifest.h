#pragma once
// The manifest inside an update archive: which program and which version the archive holds.
// It lies inside the signed bytes, so a signed archive cannot be passed off as another version.
//   update-manifest.json   {"client": "Vessoly", "version": 37}
#include <filesystem>
#include <optional>
#include <string>

namespace updater {

inline constexpr const char* ManifestEntryName = "update-manifest.json";
inline constexpr const char* ManifestClientName = "Vessoly";

struct UpdateManifest {
    std::string client;
    int version = 0;
};

// The manifest of the archive; nullopt when it has none or it is not one. Throws InstallError
// when the archive cannot be read as a ZIP archive.
std::optional<UpdateManifest> readManifest(const std::filesystem::path& archive);
// The manifest's text for a version (the release tool writes it).
std::string manifestText(int version);

enum class VersionCheck { Accepted, NoManifest, OtherClient, NotAnnounced, NotAnnouncedVersion, NotNewer };
// An archive is installed only when it is this client's, of the announced version, and newer
// than the running client. announced: nullopt when the server's version is not known.
VersionCheck checkVersion(const std::optional<UpdateManifest>& manifest, std::optional<int> announced,
                          int runningVersion);

}  // namespace updater
