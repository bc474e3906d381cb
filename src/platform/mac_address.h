#pragma once
// Hardware addresses of this machine's network interfaces (in place of the ARP table
// lookup and the NetBIOS adapter status of the original platform). Tests install another source.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using MacBytes = std::array<unsigned char, 6>;

class NetworkInfo {
public:
    virtual ~NetworkInfo() = default;
    // Dotted IPv4 texts of the host's addresses (loopback excluded), in interface order.
    virtual std::vector<std::string> hostAddresses() const = 0;
    // Hardware address for an IPv4 address (an own interface's, else the ARP cache's).
    virtual std::optional<MacBytes> lookupAddress(const std::string& ipv4) const = 0;
    // Hardware addresses of the network adapters (loopback and all-zero addresses excluded).
    virtual std::vector<MacBytes> adapters() const = 0;
};

// The interfaces of this machine (getifaddrs, /proc/net/arp).
class SystemNetworkInfo : public NetworkInfo {
public:
    std::vector<std::string> hostAddresses() const override;
    std::optional<MacBytes> lookupAddress(const std::string& ipv4) const override;
    std::vector<MacBytes> adapters() const override;
};

const NetworkInfo& networkInfo();
// nullptr restores the system's.
void setNetworkInfo(std::shared_ptr<NetworkInfo> info);

}  // namespace platform
