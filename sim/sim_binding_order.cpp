/*
 * Gives each caller of open() a session that edits its own copy of the adapter order and writes it
 * back as a whole with apply(). One lock number, shared through SimBindingOrder, decides who may
 * write; a session must acquire it before moveToTop() and apply() do anything. Callers see only
 * the paths of present adapters, while the copy also keeps the absent ones, so they hold a place
 * in the order.
 */
#include "sim/sim_binding_order.h"

#include "sim/wire.h"

#include <algorithm>

namespace qrv::sim {

namespace {
// Session numbers are handed out from 2 upwards, so this value cannot match a session.
constexpr uint64_t kOtherClient = 1;

class SimBindingConfig final : public platform::BindingConfig {
 public:
  // The order is copied when the session opens, not when it gets the lock. What another session
  // applies in between is not seen here, and this session's apply() replaces it.
  SimBindingConfig(SimBindingOrder& order, uint64_t session) : order_(order), session_(session), ids_(order.order()) {}
  ~SimBindingConfig() override { order_.unlock(session_); }

  // Tries once, sleeps the whole timeout and tries once more. With a timeout of 5000 and a lock
  // freed after 2000, the call still returns true only at 5000. A session that already has the
  // lock succeeds at once.
  bool acquireWriteLock(uint32_t timeoutMs, std::string_view client, std::string* holder) override {
    if (order_.tryLock(session_, std::string(client), holder)) return true;
    if (timeoutMs == 0) return false;
    order_.world().scheduler().clock().sleep(timeoutMs);
    return order_.tryLock(session_, std::string(client), holder);
  }
  void releaseWriteLock() override { order_.unlock(session_); }

  bool pathTokens(std::string_view component, std::vector<std::string>& out) override {
    if (wire::upper(component) != "MS_TCPIP") return false;
    out = order_.tokens(ids_);
    return true;
  }

  bool moveToTop(std::string_view component, size_t index) override {
    if (wire::upper(component) != "MS_TCPIP" || !order_.holds(session_)) return false;
    // Indexes count the paths shown, i.e. the present adapters.
    std::vector<std::string> shown = order_.tokensIds(ids_);
    if (index >= shown.size()) return false;
    const std::string id = shown[index];
    // With ids_ A, B, C and B absent, shown is A, C; index 1 therefore means C, and ids_ becomes
    // C, A, B. The find always hits, since shown is drawn from ids_.
    ids_.erase(std::find(ids_.begin(), ids_.end(), id));
    ids_.insert(ids_.begin(), id);
    return true;
  }

  bool apply() override {
    // The lock stays with the session after a successful apply; releaseWriteLock() or the
    // destructor gives it up.
    if (!order_.holds(session_)) return false;
    order_.setOrder(ids_);
    return true;
  }

 private:
  SimBindingOrder& order_;
  uint64_t session_;
  std::vector<std::string> ids_;
};
}  // namespace

SimBindingOrder::SimBindingOrder(World& world) : world_(world) {
  const Scenario& s = world.scenario();
  order_ = s.binding.order;
  for (const AdapterSetup& a : s.adapters) {
    // Adapters missing from the scenario's order go to its end in the order they are set up, so
    // each has a place that moveToTop() can work on.
    if (std::find(order_.begin(), order_.end(), a.id) == order_.end()) order_.push_back(a.id);
  }
  if (!s.binding.lockHolder.empty()) holdByOther(s.binding.lockHolder, s.binding.lockReleaseMs);
}

std::unique_ptr<platform::BindingConfig> SimBindingOrder::open() {
  uint64_t session = 0;
  {
    std::lock_guard lk(mutex_);
    session = nextSession_++;
  }
  return std::make_unique<SimBindingConfig>(*this, session);
}

void SimBindingOrder::holdByOther(const std::string& holder, uint32_t forMs) {
  uint64_t generation = 0;
  {
    std::lock_guard lk(mutex_);
    if (lockOwner_ != 0 && lockOwner_ != kOtherClient) return;  // a session has it; the other client waits
    lockOwner_ = kOtherClient;
    lockHolder_ = holder;
    // A renewed hold outlives the timer of the one before it. Held for 1000 at time 0 and again
    // for 1000 at time 500, the action at 1000 finds generation 2 instead of its 1 and does
    // nothing; the one at 1500 frees the lock.
    generation = ++otherGeneration_;
  }
  world_.trace().add("sim", "binding configuration locked by \"" + holder + "\"");
  if (forMs == 0) return;
  world_.scheduler().post(forMs, [this, generation] {
    std::lock_guard lk(mutex_);
    if (lockOwner_ == kOtherClient && otherGeneration_ == generation) lockOwner_ = 0;
  });
}

void SimBindingOrder::releaseOther() {
  std::lock_guard lk(mutex_);
  if (lockOwner_ == kOtherClient) lockOwner_ = 0;
}

std::vector<std::string> SimBindingOrder::order() {
  std::lock_guard lk(mutex_);
  return order_;
}

void SimBindingOrder::setOrder(std::vector<std::string> order) {
  std::string text;
  {
    std::lock_guard lk(mutex_);
    order_ = std::move(order);
    for (const std::string& id : order_) text += (text.empty() ? "" : ", ") + id;
  }
  world_.trace().add("sim", "binding order: " + text);
}

bool SimBindingOrder::tryLock(uint64_t session, const std::string& client, std::string* holder) {
  std::lock_guard lk(mutex_);
  // The owner may take the lock again, which only replaces the client text. `holder` is written on
  // failure alone and may be null.
  if (lockOwner_ == 0 || lockOwner_ == session) {
    lockOwner_ = session;
    lockHolder_ = client;
    return true;
  }
  if (holder != nullptr) *holder = lockHolder_;
  return false;
}

void SimBindingOrder::unlock(uint64_t session) {
  std::lock_guard lk(mutex_);
  // The comparison lets a session without the lock call this harmlessly, as every session's
  // destructor does.
  if (lockOwner_ == session) lockOwner_ = 0;
}

bool SimBindingOrder::holds(uint64_t session) {
  std::lock_guard lk(mutex_);
  return lockOwner_ == session;
}

std::vector<std::string> SimBindingOrder::tokensIds(const std::vector<std::string>& order) {
  std::vector<std::string> out;
  World::Lock lock(world_);
  for (const std::string& id : order) {
    const int a = world_.adapterByIdLocked(id);
    // An id that matches no adapter yields a negative index and is dropped just like an absent
    // adapter.
    if (a >= 0 && world_.adaptersLocked()[static_cast<size_t>(a)].present) out.push_back(id);
  }
  return out;
}

std::vector<std::string> SimBindingOrder::tokens(const std::vector<std::string>& order) {
  std::vector<std::string> out;
  // The tokens keep the order of tokensIds(), so token n belongs to id n; moveToTop() relies on
  // this to turn a caller's index into an id.
  const std::vector<std::string> ids = tokensIds(order);
  World::Lock lock(world_);
  for (const std::string& id : ids) {
    out.push_back("ms_tcpip->" + world_.adaptersLocked()[static_cast<size_t>(world_.adapterByIdLocked(id))].setup.pnpId);
  }
  return out;
}

}  // namespace qrv::sim
