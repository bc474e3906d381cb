/*
 * Takes an update through its gates in order: signature, manifest, version, and only then
 * installation. Refused is returned only before installUpdate runs; a std::exception from any
 * step, the stage callback included, becomes Failed. The outcome carries a text for the user and a
 * separate detail with the technical reason.
 */
#include "updater/install/VerifiedInstall.h"

#include "updater/install/UpdateManifest.h"
#include "updater/install/UpdateMessages.h"
#include "updater/install/UpdateSignature.h"

namespace updater {

namespace {

UpdateOutcome refused(const char* message, std::string detail)
{
    return {UpdateOutcome::Kind::Refused, message, std::move(detail), 0};
}

const char* versionMessage(VersionCheck check)
{
    // There is no default, so a compiler that warns about unhandled enumerators points out a new
    // VersionCheck value here. Accepted yields the empty text, but the caller asks only after a
    // refusal.
    switch (check) {
    case VersionCheck::NoManifest: return MsgNoManifest;
    case VersionCheck::OtherClient: return MsgOtherClient;
    case VersionCheck::NotAnnounced: return MsgNotAnnounced;
    case VersionCheck::NotAnnouncedVersion: return MsgVersionMismatch;
    case VersionCheck::NotNewer: return MsgNotNewer;
    case VersionCheck::Accepted: break;
    }
    return "";
}

}  // namespace

UpdateOutcome verifyAndInstall(const UpdateRequest& r, const std::function<void(UpdateStage)>& stage)
{
    try {
        if (stage) stage(UpdateStage::Verifying);
        switch (verifyArchiveSignature(r.archive, r.signature, r.publicKeyFile)) {
        // This break leaves only the switch; the other cases return, so nothing below runs on an
        // unverified archive.
        case SignatureCheck::Valid: break;
        case SignatureCheck::Missing: return refused(MsgSignatureMissing, "no signature");
        case SignatureCheck::KeyUnavailable: return refused(MsgKeyUnavailable, "public key unavailable");
        case SignatureCheck::ArchiveUnreadable: return refused(MsgUnpackFailed, "archive unreadable");
        case SignatureCheck::Invalid: return refused(MsgSignatureInvalid, "signature does not match");
        }
        // The manifest is read from the bytes just verified.
        const auto manifest = readManifest(r.archive);
        const VersionCheck check = checkVersion(manifest, r.announcedVersion, r.runningVersion);
        if (check != VersionCheck::Accepted) {
            std::string detail = "version refused: archive ";
            // The manifest is null here when the check gave NoManifest. A full detail reads
            // "version refused: archive 36, announced 37, running 36".
            detail += manifest ? std::to_string(manifest->version) : std::string("without manifest");
            detail += ", announced " + (r.announcedVersion ? std::to_string(*r.announcedVersion) : std::string("none"));
            detail += ", running " + std::to_string(r.runningVersion);
            return refused(versionMessage(check), detail);
        }
        if (stage) stage(UpdateStage::Installing);
        // Accepted implies that a manifest exists, which makes the dereference valid here.
        installUpdate(r.archive, r.clientFolder, r.hooks, manifest->version);
        return {UpdateOutcome::Kind::Installed, "", "installed version " + std::to_string(manifest->version),
                manifest->version};
    } catch (const std::exception& e) {
        // The user gets one general text whatever failed; the cause survives only in the detail.
        return {UpdateOutcome::Kind::Failed, MsgUnpackFailed, e.what(), 0};
    }
}

}  // namespace updater
