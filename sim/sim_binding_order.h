#pragma once
// The binding-order port on the simulated notebook: one binding path per present
// adapter below "MS_TCPIP", its token "ms_tcpip->" followed by the adapter's PnP
// instance id as stored; a write lock that another client may hold for a while.

#include "platform/binding_order.h"
#include "sim/world.h"

#include <mutex>
#include <string>
#include <vector>

namespace qrv::sim {

class SimBindingOrder final : public platform::BindingOrder {
 public:
  explicit SimBindingOrder(World& world);

  std::unique_ptr<platform::BindingConfig> open() override;

  /// Lets another client take the write lock (`holder` describes it) for `forMs`
  /// (0: until released by releaseOther).
  void holdByOther(const std::string& holder, uint32_t forMs);
  void releaseOther();

  // ---- For the sessions.
  /// The adapter ids in the system's order.
  std::vector<std::string> order();
  void setOrder(std::vector<std::string> order);
  /// Takes the lock for `session` when free; false and the holder otherwise.
  bool tryLock(uint64_t session, const std::string& client, std::string* holder);
  void unlock(uint64_t session);
  bool holds(uint64_t session);
  /// Tokens for an order of adapter ids (present adapters only).
  std::vector<std::string> tokens(const std::vector<std::string>& order);
  /// The ids of `order` that are present, i.e. that have a path.
  std::vector<std::string> tokensIds(const std::vector<std::string>& order);
  World& world() { return world_; }

 private:
  World& world_;
  std::mutex mutex_;
  std::vector<std::string> order_;
  uint64_t lockOwner_ = 0;  // 0 free, 1 the other client, else a session
  std::string lockHolder_;
  uint64_t otherGeneration_ = 0;
  uint64_t nextSession_ = 2;
};

}  // namespace qrv::sim
