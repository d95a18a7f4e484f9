/*
 * Applies only the TCP/IP settings of a stored profile to an adapter that is already on a wireless
 * network. `start` picks the profile, reads it and settles address conflicts on the calling
 * thread, then hands a request to a worker that runs the TCP/IP step. A slot for each adapter,
 * guarded by `lock_`, shows whether a run is on and whether another request came meanwhile. `stop`
 * bars new runs, drops the waiting requests and joins the workers.
 */
#include "engine/ip_support.h"

#include "engine/engine_objects.h"
#include "netconfig/adapter_table.h"
#include "profiles/profile_checks.h"
#include "profiles/profile_key.h"
#include "profiles/registry_layout.h"

#include <algorithm>
#include <utility>

namespace qrv::engine {

namespace value = profiles::value;

namespace {
constexpr int kMsgDamaged = 11;
constexpr int kMsgAddressTaken = 42;
constexpr int kMsgResettingOther = 108;
// The bound `choose` starts from; `fits` refuses only larger values, so a profile stored with
// exactly this order can still be chosen.
constexpr uint32_t kNoOrderYet = 0x7FFFFFFFu;

// Whether profile key `key` fits the network `a` has joined and orders at or before
// `bestOrder`; reads in the order the choice tests, so a profile is skipped at its first
// failing test. `order` and `ssid` receive the profile's values.
bool fits(const profiles::OpenKey& key, const AdapterEntry& a, uint32_t bestOrder, uint32_t& order, std::string& ssid) {
  if (!key.isCurrentLayout()) return false;
  const auto nic = key.dword(value::kWireless);
  // A value that cannot be read rules the profile out just as an unsuitable one does, here and in
  // the tests below.
  if (!nic || *nic == 0) return false;
  const auto construct = key.dword(value::kConstructAdhoc);
  if (!construct || *construct == 1) return false;
  const auto stored = key.dword(value::kOrder);
  if (!stored || *stored > bestOrder) return false;
  const auto name = key.text(value::kSsid, profiles::kMaxSsidBytes);
  const auto ibss = key.dword(value::kIbss);
  const auto band = key.dword(value::kBand);
  if (!name || !ibss || !band) return false;
  if (!name->starts_with(a.ssid.get())) return false;
  if (*ibss != a.adHoc || *band != a.networkType) return false;
  order = *stored;
  ssid = *name;
  return true;
}
}  // namespace

IpSupport::IpSupport(Ports ports) : ports_(std::move(ports)) {}

IpSupport::~IpSupport() { stop(0); }

int IpSupport::slotOf(const AdapterEntry& a) const { return ports_.engine.adapters().indexOf(&a); }

bool IpSupport::running(const AdapterEntry& a) const {
  const int slot = slotOf(a);
  if (slot < 0) return false;
  std::lock_guard lock(lock_);
  return slots_[slot].running;
}

// Goes through the profiles with a bound that each fit lowers or keeps. Orders 5, 2, 2 and 4, all
// fitting otherwise, give the second 2: the first lowers the bound to 2, the equal one replaces
// it, and 4 is refused.
std::optional<std::string> IpSupport::choose(const AdapterEntry& a) const {
  const profiles::OpenKey root(ports_.registry, {}, platform::KEY_READ);
  if (!root.isOpen()) return std::nullopt;
  uint32_t bestOrder = kNoOrderYet;
  std::string best;
  std::string bestSsid;
  profiles::forEachProfileName(ports_.registry, root, [&](const std::string& name) {
    const profiles::OpenKey key(ports_.registry, name, platform::KEY_READ);
    uint32_t order = 0;
    std::string ssid;
    if (key.isOpen() && fits(key, a, bestOrder, order, ssid)) {
      bestOrder = order;
      best = name;
      bestSsid = ssid;
    }
    return true;
  });
  if (best.empty() || bestSsid.empty()) return std::nullopt;
  return best;
}

void IpSupport::start(AdapterEntry& a) {
  const int slot = slotOf(a);
  if (slot < 0 || stopping_.load()) return;
  {
    std::lock_guard lock(lock_);
    if (slots_[slot].running) {
      // Only a flag is kept, so several requests during one run lead to a single further one,
      // which `workerBody` passes on when the run ends.
      slots_[slot].waiting = true;
      trace("adapter " + std::to_string(slot) + ": waits for the run still working on it");
      return;
    }
  }
  const std::optional<std::string> name = choose(a);
  if (!name) {
    trace("adapter " + std::to_string(slot) + " on \"" + a.ssid.get() + "\": no profile fits");
    return;
  }
  auto request = std::make_unique<IpSupportRequest>();
  const Read read = readSettings(a, *name, request->tcpip);
  if (read != Read::ok) {
    if (read == Read::damaged) ports_.engine.setStatus(&a, kMsgDamaged);
    if (read == Read::conflict) ports_.engine.setStatus(&a, kMsgAddressTaken);
    trace("adapter " + std::to_string(slot) + " \"" + *name + "\": " +
          (read == Read::notOpened ? "the profile does not open" : read == Read::damaged ? "damaged" : "address conflict"));
    return;
  }
  request->apply.requestName = *name;
  request->apply.requestAdapter = &a;
  request->apply.requestOwner = ports_.owner;
  // Set before the thread exists, so a conflict check for another adapter already finds this one
  // busy.
  a.applying = 1;
  trace("start adapter " + std::to_string(slot) + " \"" + *name + "\" for \"" + a.ssid.get() + "\"");

  std::lock_guard lock(lock_);
  // The lock stays held until the thread is in `workers_`; a worker that finishes at once waits
  // for it in `workerBody` before it clears the slot.
  slots_[slot].running = true;
  std::erase_if(workers_, [](const std::shared_ptr<platform::Thread>& t) { return t->finished(); });
  // The body travels as a std::function, which needs a copyable callable, so the lambda captures a
  // raw pointer; the worker takes ownership again when the body runs.
  auto* raw = request.release();
  workers_.push_back(startHolding(ports_.clock, "ip support " + std::to_string(slot), ports_.keepAlive,
                                  [this, raw, slot] { workerBody(std::unique_ptr<IpSupportRequest>(raw), slot); }));
}

IpSupport::Read IpSupport::readSettings(AdapterEntry& a, const std::string& name, netconfig::TcpipSettings& out) {
  const profiles::OpenKey key(ports_.registry, name, platform::KEY_READ);
  if (!key.isOpen()) return Read::notOpened;
  const auto dhcpIp = key.dword(value::kDhcpIp);
  const auto dhcpDns = key.dword(value::kDhcpDns);
  const auto ip = key.dword(value::kIp);
  if (!dhcpIp || !dhcpDns || !ip) return Read::damaged;
  out.dhcpIp = *dhcpIp;
  out.dhcpDns = *dhcpDns;
  out.ip = *ip;
  // Only a fixed address can clash. This comes before the remaining values are read, so a conflict
  // is reported ahead of, say, a missing subnet.
  if (out.dhcpIp == 0 && !resolveConflict(a, out.ip)) return Read::conflict;
  const auto subnet = key.dword(value::kSubnet);
  const auto gateway = key.dword(value::kGateway);
  const auto dns1 = key.dword(value::kDns1);
  const auto dns2 = key.dword(value::kDns2);
  // All four must be readable even when DHCP is on; only the printer may be absent, and it then
  // becomes empty text.
  if (!subnet || !gateway || !dns1 || !dns2) return Read::damaged;
  out.subnet = *subnet;
  out.gateway = *gateway;
  out.dns1 = *dns1;
  out.dns2 = *dns2;
  out.printer = key.text(value::kPrinter, profiles::kMaxPrinterBytes).value_or("");
  return Read::ok;
}

// Another adapter (not one whose device name begins with this one's) off DHCP on the
// profile's fixed address: a connected or applying one wins; an idle one is put back to
// DHCP here and the walk goes on.
bool IpSupport::resolveConflict(AdapterEntry& a, uint32_t ip) {
  netconfig::AdapterTable& table = ports_.engine.adapters();
  const std::string mine = a.deviceName.get();
  for (size_t i = 0; i < table.count(); ++i) {
    AdapterEntry& b = table.at(i);
    if (b.dhcp != 0 || b.deviceName.get().starts_with(mine) || b.configuredIp != ip) continue;
    // Adapters reset earlier in the walk stay on DHCP: with an idle clash in slot 1 and a
    // connected one in slot 2, slot 1 is reset before the conflict is returned.
    if (b.connected != 0 || b.applying != 0) return false;
    ports_.engine.setStatus(&a, kMsgResettingOther);
    // A missing hook or a failed reset counts as a conflict, since the address is still taken.
    if (!ports_.resetToDhcp || !ports_.resetToDhcp(b)) return false;
  }
  return true;
}

void IpSupport::run(IpSupportRequest& request) {
  AdapterEntry& a = *request.apply.requestAdapter;
  // The result goes to the trace alone; whatever it is, `workerBody` still frees the slot.
  int result = -1;
  if (ports_.applyTcpip) result = ports_.applyTcpip(a, request.tcpip);
  trace("end adapter " + std::to_string(slotOf(a)) + " \"" + request.apply.requestName + "\" result " +
        (ports_.applyTcpip ? std::to_string(result) : std::string("none: TCP/IP configuration is not available")));
}

void IpSupport::workerBody(std::unique_ptr<IpSupportRequest> request, int slot) {
  AdapterEntry& a = *request->apply.requestAdapter;
  run(*request);
  request.reset();
  bool again = false;
  {
    std::lock_guard lock(lock_);
    // Read before the slot is reset, which would wipe the flag.
    again = slots_[slot].waiting && !stopping_.load() && ports_.again;
    slots_[slot] = Slot{};
    // `applying` is cleared under the lock, so a request taken after it sees the run over.
    a.applying = 0;
  }
  // Called after the lock is released, because a hook that leads back to `start` takes the same
  // mutex.
  if (again) {
    trace("adapter " + std::to_string(slot) + ": the waiting request goes on");
    ports_.again(a);
  }
}

bool IpSupport::stop(uint32_t timeoutMs, const StopWait& wait) {
  stopping_.store(true);
  std::vector<std::shared_ptr<platform::Thread>> running;
  {
    std::lock_guard lock(lock_);
    for (Slot& s : slots_) s.waiting = false;
    // Joined from a copy, outside the lock: a worker needs that lock to finish, so joining under
    // it would hold up the very threads waited for.
    running = workers_;
  }
  return wait(timeoutMs, [&running](uint32_t ms) {
    for (const auto& t : running) {
      if (!t->join(ms)) return false;
    }
    return true;
  });
}

}  // namespace qrv::engine
