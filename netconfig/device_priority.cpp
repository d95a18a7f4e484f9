#include "netconfig/device_priority.h"

#include "netconfig/adapter_table.h"

#include <string>
#include <vector>

namespace qrv::netconfig {
namespace {
constexpr size_t kTokenBytes = 2048;

/// The token as the program reads it: into a zeroed 2048-byte buffer, so what lies past
/// it is never seen.
std::string readToken(const std::string& path) { return path.substr(0, kTokenBytes - 1); }

/// Whether `token` belongs to an adapter with PnP instance identifier `id`.
bool belongs(const std::string& token, const std::string& id) {
  return !id.empty() && token.find(id) != std::string::npos;
}

const char* colourName(PriorityPage::Colour c) {
  switch (c) {
    case PriorityPage::Colour::purple: return "purple";
    case PriorityPage::Colour::green: return "green";
    case PriorityPage::Colour::blue: return "blue";
    case PriorityPage::Colour::red: return "red";
  }
  return "";
}
}  // namespace

DevicePriority::DevicePriority(platform::BindingOrder& bindings, const AdapterTable& table)
    : bindings_(bindings), table_(table) {}

DevicePriority::DevicePriority(Ports ports)
    : bindings_(ports.bindings),
      table_(ports.table),
      writable_(&ports.table),
      trace_(&ports.trace),
      policy_(std::move(ports.policy)),
      shown_(std::move(ports.shown)),
      text_(std::move(ports.text)),
      priorityKnown_(ports.priorityKnown) {}

bool DevicePriority::readTokens(platform::BindingConfig& config, std::vector<std::string>& tokens) const {
  std::vector<std::string> paths;
  if (!config.pathTokens(kTcpipComponent, paths)) return false;
  tokens.clear();
  for (const std::string& path : paths) tokens.push_back(readToken(path));
  return true;
}

int DevicePriority::query(const AdapterEntry& adapter) const {
  std::unique_ptr<platform::BindingConfig> config = bindings_.open();
  if (!config) return 0;
  std::vector<std::string> tokens;
  if (!readTokens(*config, tokens)) return 0;
  const std::string mine = adapter.pnpInstanceId.get();
  for (const std::string& token : tokens) {
    for (size_t i = 0; i < table_.count(); ++i) {
      if (!belongs(token, table_.at(i).pnpInstanceId.get())) continue;
      return belongs(token, mine) ? 1 : 2;
    }
  }
  return 0;
}

void DevicePriority::traceOrder(const char* when, const std::vector<std::string>& tokens) {
  if (trace_ == nullptr) return;
  std::string line = std::string(when) + ":";
  for (size_t i = 0; i < tokens.size(); ++i) line += (i == 0 ? " " : ", ") + tokens[i];
  trace_->add("priority", line);
}

bool DevicePriority::makeFirst(const AdapterEntry& adapter) {
  if (writable_ == nullptr) return false;
  std::unique_ptr<platform::BindingConfig> config = bindings_.open();
  if (!config) return false;
  std::string holder;
  if (!config->acquireWriteLock(kPriorityLockTimeoutMs, kPriorityLockClient, &holder)) {
    trace_->add("priority", "write lock not granted (held by \"" + holder + "\")");
    return false;
  }
  std::vector<std::string> tokens;
  if (!readTokens(*config, tokens)) {
    config->releaseWriteLock();
    return false;
  }
  traceOrder("before", tokens);
  const std::string mine = adapter.pnpInstanceId.get();
  bool found = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!belongs(tokens[i], mine)) continue;
    if (i != 0 && !config->moveToTop(kTcpipComponent, i)) {
      config->releaseWriteLock();
      return false;
    }
    found = true;
    break;
  }
  const bool applied = config->apply();
  std::vector<std::string> after;
  if (applied && readTokens(*config, after)) traceOrder("after", after);
  config->releaseWriteLock();
  return applied && found;
}

void DevicePriority::bringToFront(AdapterEntry& adapter) {
  if (writable_ == nullptr || writable_->primary() == &adapter) return;
  PriorityPage* page = page_.load();
  if (page != nullptr) page->enableDeviceBox(false);
  if (makeFirst(adapter)) {
    writable_->setPrimary(&adapter);
    refreshStatus();
    AdapterEntry* shown = shown_ ? shown_() : nullptr;
    if (page != nullptr && shown != nullptr && shown->wireless == 0) page->refreshDisplay();
  }
  if (page != nullptr) page->enableDeviceBox(true);
}

// Among all adapters, leave out each wireless one that is not connected and is set to
// build its own ad hoc network (its speed means nothing yet); of the rest the greatest
// link speed above 0 wins, the first of equal speeds. No speed above 0: nothing happens.
void DevicePriority::applyLinkSpeedPolicy() {
  if (writable_ == nullptr) return;
  AdapterEntry* best = nullptr;
  uint32_t bestSpeed = 0;
  for (size_t i = 0; i < writable_->count(); ++i) {
    AdapterEntry& a = writable_->at(i);
    if (a.wireless != 0 && a.connected == 0 && a.constructAdhoc != 0) continue;
    const uint32_t speed = a.linkSpeed;
    if (speed > bestSpeed) {
      best = &a;
      bestSpeed = speed;
    }
  }
  if (best != nullptr) bringToFront(*best);
}

uint32_t DevicePriority::policy() const { return policy_ ? policy_() : 0; }

void DevicePriority::showLine(const AdapterEntry* adapter, int message, PriorityPage::Colour colour, bool buttonShown,
                              bool buttonEnabled) {
  const std::string text = text_ ? text_(message) : std::to_string(message);
  PriorityPage* page = page_.load();
  if (trace_ != nullptr) {
    const int index = table_.indexOf(adapter);
    trace_->add("priority", "line for adapter " + std::to_string(index) + ": \"" + text + "\" " + colourName(colour) +
                                ", button " + (buttonShown ? "shown" : "hidden") +
                                (page == nullptr ? " (no page attached)" : ""));
  }
  if (page == nullptr) return;
  page->setPriorityLine(text, colour);
  page->setHighestButton(buttonShown, buttonEnabled);
}

void DevicePriority::showApplying(const AdapterEntry& adapter) {
  showLine(&adapter, kMsgPriorityApplying, PriorityPage::Colour::purple, false, false);
}

void DevicePriority::refreshStatus() {
  AdapterEntry* shown = shown_ ? shown_() : nullptr;
  if (writable_ == nullptr || shown == nullptr) return;
  using Colour = PriorityPage::Colour;
  if (shown->applying != 0) return showApplying(*shown);
  const bool bySpeed = policy() == static_cast<uint32_t>(PriorityPolicy::linkSpeed);
  switch (query(*shown)) {
    case 1:
      writable_->setPrimary(shown);
      showLine(shown, bySpeed ? kMsgPrioritySpeedFirst : kMsgPriorityThisFirst, Colour::green, false, true);
      break;
    case 2:
      showLine(shown, bySpeed ? kMsgPrioritySpeedLow : kMsgPriorityOtherFirst, Colour::blue, !bySpeed, true);
      break;
    default:
      if (priorityKnown_ != nullptr) priorityKnown_->store(false);
      showLine(shown, kMsgPriorityUnknown, Colour::red, false, true);
      return;
  }
  if (priorityKnown_ != nullptr) priorityKnown_->store(true);
}

}  // namespace qrv::netconfig
