/*
 * Reads, writes and judges the small JSON entry that ties an archive to a client and a version. An
 * archive that does not open throws, while an entry that is missing, too large or malformed comes
 * back as nullopt, which checkVersion turns into NoManifest. manifestText writes the same two keys
 * that readManifest looks up, so a change to one needs the same change in the other.
 */
#include "updater/install/UpdateManifest.h"

#include "updater/install/InstallJournal.h"

#include "platform/json_path.h"

#include <nlohmann/json.hpp>
#include <zip.h>

#include <memory>

namespace updater {

namespace {

constexpr zip_uint64_t MaxManifestSize = 64 * 1024;

struct ZipClose {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

std::optional<UpdateManifest> readManifest(const std::filesystem::path& archive)
{
    int err = 0;
    std::unique_ptr<zip_t, ZipClose> za(zip_open(archive.c_str(), ZIP_RDONLY, &err));
    if (!za) throw InstallError("not a readable archive: " + archive.string());
    const zip_int64_t index = zip_name_locate(za.get(), ManifestEntryName, 0);
    if (index < 0) return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    // The size is checked before the buffer is allocated: an entry of 65536 bytes is still read,
    // one of 65537 is not.
    if (zip_stat_index(za.get(), zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > MaxManifestSize)
        return std::nullopt;
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(za.get(), zip_uint64_t(index), 0));
    if (!file) return std::nullopt;
    std::string text(size_t(st.size), '\0');
    if (zip_fread(file.get(), text.data(), st.size) != zip_int64_t(st.size)) return std::nullopt;

    const auto json = platform::parseJsonBounded(text);
    if (!json.is_object()) return std::nullopt;
    const auto client = json.find("client");
    const auto version = json.find("version");
    // An integer is required: 37 passes, 37.0 and "37" do not.
    if (client == json.end() || !client->is_string() || version == json.end() || !version->is_number_integer())
        return std::nullopt;
    const auto v = version->get<long long>();
    // The upper bound keeps the cast to int below lossless.
    if (v < 0 || v > 1000000000) return std::nullopt;
    return UpdateManifest{client->get<std::string>(), int(v)};
}

std::string manifestText(int version)
{
    nlohmann::ordered_json j;
    j["client"] = ManifestClientName;
    j["version"] = version;
    return j.dump();
}

VersionCheck checkVersion(const std::optional<UpdateManifest>& manifest, std::optional<int> announced,
                          int runningVersion)
{
    // The order matters, as later tests dereference what earlier ones checked. With 37 announced
    // and 36 running, archive 37 is accepted and archive 36 is NotAnnouncedVersion; with 37
    // already running, archive 37 is NotNewer.
    if (!manifest) return VersionCheck::NoManifest;
    if (manifest->client != ManifestClientName) return VersionCheck::OtherClient;
    if (!announced) return VersionCheck::NotAnnounced;
    if (manifest->version != *announced) return VersionCheck::NotAnnouncedVersion;
    if (manifest->version <= runningVersion) return VersionCheck::NotNewer;
    return VersionCheck::Accepted;
}

}  // namespace updater
