#pragma once
// What the client drivers share: the client program (RunClient, as main.cpp starts it) with a
// program folder of the test's and every message box answered by the driver's answerer.
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "shell/Startup.h"

#include <filesystem>
#include <memory>
#include <utility>

inline int runClientIn(const std::filesystem::path& folder, std::shared_ptr<platform::MessageAnswerer> answers,
                       char** argv)
{
    platform::setProgramFolderForTesting(folder);
    platform::setMessageAnswerer(std::move(answers));
    return RunClient(1, argv);
}
