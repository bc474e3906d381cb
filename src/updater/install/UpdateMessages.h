/*
 * Fixed Chinese texts for the user about refusals, failures and progress, kept as constants so
 * that code such as VerifiedInstall.cpp can return them by pointer without owning them.
 */
#pragma once
// Messages of the updater.
inline constexpr const char* MsgUnpackFailed = "解压升级文件失败！";
inline constexpr const char* MsgDownloadFailed = "下载升级文件失败！";
inline constexpr const char* MsgBadAddress = "升级地址无效，只能从 http 或 https 地址下载升级文件。";
inline constexpr const char* MsgSignatureMissing = "未能取得升级文件的签名，升级文件未安装！";
inline constexpr const char* MsgSignatureInvalid = "升级文件签名验证失败，升级文件未安装！";
// The file name is spelled out here and has to stay equal to UpdateKeyFileName. verifyAndInstall
// also returns this text when the file exists but holds no usable P-256 key.
inline constexpr const char* MsgKeyUnavailable = "缺少升级验证公钥 update-key.pem，升级文件未安装！";
inline constexpr const char* MsgClientStartFailed = "升级完成，但启动客户端失败！";
inline constexpr const char* MsgNoManifest = "升级文件缺少版本说明，升级文件未安装！";
inline constexpr const char* MsgOtherClient = "升级文件不属于本客户端，升级文件未安装！";
inline constexpr const char* MsgNotAnnounced = "未取得服务器公布的客户端版本，请从客户端登录窗口启动升级！";
inline constexpr const char* MsgVersionMismatch = "升级文件的版本与服务器公布的版本不一致，升级文件未安装！";
inline constexpr const char* MsgNotNewer = "升级文件的版本不比当前客户端新，升级文件未安装！";
inline constexpr const char* MsgClientRunning = "客户端仍在运行，请退出客户端后再升级！";
inline constexpr const char* MsgUpdaterRunning = "正在升级客户端，请等升级完成后再启动！";
inline constexpr const char* MsgRepairFailed = "上次升级未能完成，也无法自动恢复，客户端文件可能不完整，请重新升级或重新安装客户端！";

// What the updater window shows while it works.
inline constexpr const char* StateVerifying = "正在校验升级文件…";
inline constexpr const char* StateInstalling = "正在安装…";
