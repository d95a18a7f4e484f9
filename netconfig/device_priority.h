#pragma once
// Device priority: which adapter the system prefers, read from the order of the TCP/IP
// protocol's binding paths ("MS_TCPIP"). A path belongs to an adapter when its token
// holds the adapter's PnP instance identifier (case-sensitive substring).
//
// Two uses. Discovery only reads the order (`query`) to find the primary adapter; it
// builds the object from the binding port and the table alone. The engine builds it
// from Ports and also changes the order: `makeFirst` moves an adapter's path to the top
// under the configuration's write lock, `bringToFront` and `applyLinkSpeedPolicy` are
// the actions and policies over it, and `refreshStatus` writes the main page's priority
// line through PriorityPage.
//
// Threads. Every call that takes the write lock or touches the page runs on the
// user-interface thread, one at a time; the lock is waited for at most 5 ms so that
// another configuration client never holds the interface up.

#include "netconfig/adapter_entry.h"
#include "platform/binding_order.h"
#include "platform/trace.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qrv::netconfig {

class AdapterTable;

/// The TCP/IP protocol component whose binding paths are ordered.
inline constexpr std::string_view kTcpipComponent = "MS_TCPIP";
/// How long makeFirst waits for the configuration's write lock.
inline constexpr uint32_t kPriorityLockTimeoutMs = 5;
/// The client description makeFirst takes the write lock under.
inline constexpr std::string_view kPriorityLockClient = "Quorvane/Velmorik";

/// Catalogue numbers of the priority line.
inline constexpr int kMsgPriorityUnknown = 59;
inline constexpr int kMsgPriorityThisFirst = 60;
inline constexpr int kMsgPriorityOtherFirst = 61;
inline constexpr int kMsgPrioritySpeedFirst = 63;
inline constexpr int kMsgPrioritySpeedLow = 64;
inline constexpr int kMsgPriorityApplying = 65;

/// The `DevPriority` policies.
enum class PriorityPolicy : uint32_t { none = 0, lastApplied = 1, linkSpeed = 2 };

/// The main page's side of device priority: its priority line, the "Highest Priority"
/// button, the device box and the page's display. The main page implements it.
class PriorityPage {
 public:
  enum class Colour { purple, green, blue, red };
  virtual ~PriorityPage() = default;
  /// The priority line in bold 12-point text of `colour`.
  virtual void setPriorityLine(std::string_view text, Colour colour) = 0;
  /// The "Highest Priority" button's visibility and whether it can be pressed.
  virtual void setHighestButton(bool shown, bool enabled) = 0;
  /// Enables or disables the device box.
  virtual void enableDeviceBox(bool enabled) = 0;
  /// Shows the displayed adapter's state again.
  virtual void refreshDisplay() = 0;
};

class DevicePriority {
 public:
  /// What the engine's instance uses; all must outlive it.
  struct Ports {
    platform::BindingOrder& bindings;
    AdapterTable& table;
    platform::Trace& trace;
    /// The `DevPriority` option (0, 1 or 2).
    std::function<uint32_t()> policy;
    /// The adapter the main page shows (may be null).
    std::function<AdapterEntry*()> shown;
    /// A catalogue text by number in the interface language.
    std::function<std::string(int)> text;
    /// Cleared when the order could not be read, set when a refresh read it; while
    /// clear, the monitor does not run the link speed policy. May be null.
    std::atomic<bool>* priorityKnown = nullptr;
  };

  /// Read-only use (`query`): `bindings` and `table` must outlive this object.
  DevicePriority(platform::BindingOrder& bindings, const AdapterTable& table);
  /// The engine's use: reading and changing the order.
  explicit DevicePriority(Ports ports);

  /// 1 when the first binding path that belongs to a known adapter of the table
  /// belongs to `adapter`, 2 when it belongs to another, 0 when the order cannot be
  /// read or no path belongs to a known adapter. An adapter whose PnP instance
  /// identifier is unknown (empty) belongs to no path: an empty text would occur in
  /// every token and make that adapter look first.
  int query(const AdapterEntry& adapter) const;

  // ---- The engine's instance only (built from Ports).

  /// Moves the adapter's first binding path to the top and applies the order. True when
  /// a path of the adapter was found (already first: nothing moves, still true). False
  /// when the write lock is not granted within 5 ms, the component is missing, a step
  /// fails, or no path is the adapter's. The order before and after is traced.
  bool makeFirst(const AdapterEntry& adapter);
  /// The "Highest Priority" action: nothing when the adapter is already known to be
  /// first; otherwise the device box is disabled, the adapter is moved first and on
  /// success remembered as first, the priority line refreshed and, when the shown
  /// adapter is wired, the page's display refreshed; then the box is enabled again.
  void bringToFront(AdapterEntry& adapter);
  /// Brings the adapter with the greatest link speed to the front (see the .cpp).
  void applyLinkSpeedPolicy();
  /// Writes the priority line and the button for the shown adapter.
  void refreshStatus();
  /// The priority line while an apply on `adapter` starts: message 65 in purple, the
  /// button hidden and disabled.
  void showApplying(const AdapterEntry& adapter);
  /// Attaches the main page (null detaches). Without one the line is traced only.
  void attachPage(PriorityPage* page) { page_.store(page); }

 private:
  bool readTokens(platform::BindingConfig& config, std::vector<std::string>& tokens) const;
  void traceOrder(const char* when, const std::vector<std::string>& tokens);
  void showLine(const AdapterEntry* adapter, int message, PriorityPage::Colour colour, bool buttonShown,
                bool buttonEnabled);
  uint32_t policy() const;

  platform::BindingOrder& bindings_;
  const AdapterTable& table_;
  AdapterTable* writable_ = nullptr;
  platform::Trace* trace_ = nullptr;
  std::function<uint32_t()> policy_;
  std::function<AdapterEntry*()> shown_;
  std::function<std::string(int)> text_;
  std::atomic<bool>* priorityKnown_ = nullptr;
  std::atomic<PriorityPage*> page_{nullptr};
};

}  // namespace qrv::netconfig
