#pragma once
// Runs a judge's command line and returns its standard output.
#include <cstdio>
#include <string>

namespace wstest {

inline std::string runCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int rc = ::pclose(p);
        if (status) *status = rc;
    }
    return out;
}

}  // namespace wstest
