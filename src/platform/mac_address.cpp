/*
 * Reads IPv4 and hardware addresses from the kernel's interface list, and from the ARP cache for
 * other hosts. Each query takes a fresh list from getifaddrs and frees it before returning, so
 * nothing is cached between calls. Callers reach the current source through networkInfo;
 * setNetworkInfo swaps it under the same mutex.
 */
#include "platform/mac_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace platform {

namespace {

// getifaddrs lists one entry per address, so an interface's hardware address stands in another
// entry than its IPv4 address. This map, keyed by interface name, lets lookupAddress join the two.
std::map<std::string, MacBytes> interfaceMacs(const ifaddrs* list)
{
    std::map<std::string, MacBytes> macs;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface without an address has a null ifa_addr, which must be tested before the
        // family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        // MacBytes holds exactly six bytes; hardware addresses of other lengths are passed over.
        if (ll->sll_halen != 6) continue;
        MacBytes m{};
        std::memcpy(m.data(), ll->sll_addr, 6);
        macs[a->ifa_name] = m;
    }
    return macs;
}

bool allZero(const MacBytes& m)
{
    for (unsigned char c : m)
        if (c) return false;
    return true;
}

// Reads six hexadecimal fields separated by colons, so "1f" becomes 31; nullopt when fewer than
// six can be read.
std::optional<MacBytes> parseMac(const std::string& text)
{
    MacBytes m{};
    unsigned v[6];
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
        return std::nullopt;
    for (int i = 0; i < 6; ++i) m[i] = static_cast<unsigned char>(v[i]);
    return m;
}

}  // namespace

std::vector<std::string> SystemNetworkInfo::hostAddresses() const
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    // A failed query looks the same to the caller as a host without addresses: an empty list.
    if (getifaddrs(&list) != 0) return out;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        if (a->ifa_flags & IFF_LOOPBACK) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        out.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

std::optional<MacBytes> SystemNetworkInfo::lookupAddress(const std::string& ipv4) const
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        // Own interfaces are tried first, since the ARP cache lists neighbours and not this host's
        // own addresses.
        const auto macs = interfaceMacs(list);
        for (const ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
            if (ipv4 != text) continue;
            auto it = macs.find(a->ifa_name);
            // An own address whose interface has no six-byte hardware address does not end the
            // search; the ARP cache is still asked.
            if (it != macs.end()) {
                freeifaddrs(list);
                return it->second;
            }
        }
        freeifaddrs(list);
    }
    // Another host of the local network: the kernel's ARP cache.
    std::ifstream arp("/proc/net/arp");
    std::string line;
    // The first line holds the column headings.
    std::getline(arp, line);
    while (std::getline(arp, line)) {
        std::istringstream fields(line);
        std::string ip, hwType, flags, mac;
        fields >> ip >> hwType >> flags >> mac;
        if (ip == ipv4) return parseMac(mac);
    }
    return std::nullopt;
}

std::vector<MacBytes> SystemNetworkInfo::adapters() const
{
    std::vector<MacBytes> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
        if (a->ifa_flags & IFF_LOOPBACK) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        if (ll->sll_halen != 6) continue;
        MacBytes m{};
        std::memcpy(m.data(), ll->sll_addr, 6);
        if (!allZero(m)) out.push_back(m);
    }
    freeifaddrs(list);
    return out;
}

namespace {
std::mutex& infoMutex()
{
    static std::mutex m;
    return m;
}
// To be used only with infoMutex held. The static inside the function is built on first use, so no
// start-up order matters.
std::shared_ptr<NetworkInfo>& currentInfo()
{
    static std::shared_ptr<NetworkInfo> info = std::make_shared<SystemNetworkInfo>();
    return info;
}
}  // namespace

const NetworkInfo& networkInfo()
{
    std::lock_guard lock(infoMutex());
    return *currentInfo();
}

void setNetworkInfo(std::shared_ptr<NetworkInfo> info)
{
    std::lock_guard lock(infoMutex());
    currentInfo() = info ? std::move(info) : std::make_shared<SystemNetworkInfo>();
}

}  // namespace platform
