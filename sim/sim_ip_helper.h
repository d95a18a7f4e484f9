#pragma once
// The IP helper port on the simulated notebook: what the world's TCP/IP stack shows,
// DNS servers from the registry's NameServer (as the system's resolver reads it) or
// from the lease, release and renewal that take simulated time.

#include "platform/ip_helper.h"
#include "sim/world.h"

namespace qrv::sim {

class SimIpHelper final : public platform::IpHelper {
 public:
  explicit SimIpHelper(World& world) : world_(world) {}

  uint32_t getAdaptersInfo(std::vector<platform::IpAdapterInfo>& out) override;
  uint32_t getPerAdapterInfo(uint32_t index, platform::IpPerAdapterInfo& out) override;
  uint32_t getIfTable(std::vector<platform::IfRow>& out) override;
  uint32_t ipReleaseAddress(uint32_t index) override;
  uint32_t ipRenewAddress(uint32_t index) override;
  uint32_t notifyAddrChange(const std::shared_ptr<platform::Event>& event) override;
  bool cancelAddrChangeNotify(const std::shared_ptr<platform::Event>& event) override;

 private:
  platform::IpAdapterInfo infoLocked(const SimAdapter& a);
  World& world_;
};

}  // namespace qrv::sim
