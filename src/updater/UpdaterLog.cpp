/*
 * Appends time-stamped lines to the updater's log file and keeps failures away from the caller.
 */
#include "updater/UpdaterLog.h"

#include "platform/clock.h"

#include <fstream>

namespace updater {

void writeUpdaterLog(const std::filesystem::path& clientFolder, const std::string& text)
{
    if (text.empty()) return;
    try {
        const std::filesystem::path folder = clientFolder / "log";
        std::error_code ec;
        // A failure here is ignored: the stream below then does not open, and writing to it does
        // nothing. Opening in binary mode keeps the "\r\n" exactly as written.
        std::filesystem::create_directories(folder, ec);
        const platform::LocalTime t = platform::clock().now();
        using platform::padded;
        const std::string stamp = padded(t.year, 4) + "-" + padded(t.month, 2) + "-" + padded(t.day, 2) + " " +
                                  padded(t.hour, 2) + ":" + padded(t.minute, 2) + ":" + padded(t.second, 2);
        std::ofstream out(folder / "upgrading.txt", std::ios::binary | std::ios::app);
        out << stamp << " " << text << "\r\n";
    } catch (...) {
        // The log never fails towards its caller.
    }
}

}  // namespace updater
