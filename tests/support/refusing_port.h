#pragma once
// A loopback port that refuses every connection and stays the test's own while the object
// lives: bound, never listening, so no other program can take it meanwhile (a server that was
// stopped frees its port for whoever binds next).
#include "support/loopback.h"

#include <string>

namespace testsupport {

class RefusingPort {
public:
    RefusingPort()
    {
        fd_ = bindLoopback(port_, 0);
    }
    ~RefusingPort()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by path.
    std::string url(const std::string& path = "") const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace testsupport
