#pragma once
// EngineState: what the engine's threads share. The user-interface thread, the monitor,
// the apply workers, the IP-support worker and the wired probe read and write it; the
// main view owns it for the program's life.
//
// Threads. Flags and adapter pointers are single atomic words: a reader sees the old or
// the new value. The only lock is `listLock`, around the profile list. The adapter
// entries' fields keep themselves whole (netconfig/adapter_entry.h). Workers write status
// texts through setStatus and setProfileLine only, which any thread may call: the
// adapter's field is written at once, and the main page's line, when the adapter is the
// one shown, is set through the page's own line setter, which hands the change to the
// user-interface thread. The line setters are called inside the view's gate
// (engine/call_gate.h), so the view knows when the last one has come out.

#include "common/message_catalogue.h"
#include "driver/adapter_status.h"
#include "engine/call_gate.h"
#include "netconfig/adapter_entry.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/trace.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qrv::netconfig {
class AdapterTable;
}

namespace qrv::engine {

using netconfig::AdapterEntry;

/// The main page's two lines the engine writes. The main page implements it; until a
/// page is attached, status texts go to the adapters' fields alone.
class PageLines {
 public:
  virtual ~PageLines() = default;
  /// The status line (value text 1023). Any thread.
  virtual void setStatusLine(std::string_view text) = 0;
  /// The profile line (value text 1024). Any thread.
  virtual void setProfileLine(std::string_view text) = 0;
};

class EngineState final : public driver::AdapterStatus {
 public:
  /// `clock`, `table`, `catalogue` and `trace` must outlive the state. `viewGate` is the
  /// gate the page's line setters are called in (never null; without a view a gate of the
  /// state's own).
  EngineState(platform::Clock& clock, netconfig::AdapterTable& table, const common::MessageCatalogue& catalogue,
              platform::Trace& trace, std::shared_ptr<CallGate> viewGate = std::make_shared<CallGate>());
  EngineState(const EngineState&) = delete;
  EngineState& operator=(const EngineState&) = delete;

  /// Copies catalogue text `message` into the adapter's `statusText` and, when the
  /// adapter is `currentAdapter`, onto the main page's status line. A null adapter
  /// changes nothing.
  void setStatus(AdapterEntry* adapter, int message) override;
  /// Copies `text` into the adapter's `profileName` and, when the adapter is
  /// `currentAdapter`, onto the main page's profile line.
  void setProfileLine(AdapterEntry* adapter, std::string_view text) override;
  bool isCurrent(const AdapterEntry* adapter) const override { return adapter != nullptr && adapter == currentAdapter.load(); }
  /// Attaches the main page's lines (null detaches). User-interface thread. A line setter
  /// already under way when the page is detached goes on; the view's gate tells when it
  /// has come out.
  void attachPage(PageLines* page) { page_.store(page); }

  netconfig::AdapterTable& adapters() { return table_; }
  const common::MessageCatalogue& catalogue() const { return catalogue_; }

  // ---- Flags: single words, no lock.
  std::atomic<bool> isAdmin{false};
  std::atomic<AdapterEntry*> currentAdapter{nullptr};
  std::atomic<AdapterEntry*> previousAdapter{nullptr};
  std::atomic<AdapterEntry*> trayAdapter{nullptr};
  std::atomic<bool> probeRunning{false};
  std::atomic<bool> priorityKnown{false};
  std::atomic<bool> noDevicePageShown{false};
  std::atomic<bool> deviceListFilled{false};
  std::atomic<bool> enumerating{false};
  std::atomic<bool> conversionPromptPending{false};
  std::atomic<bool> conversionDeclined{false};
  std::atomic<bool> consoleDisconnected{false};
  std::atomic<bool> shiftPressed{false};
  std::atomic<uint8_t> rssiPollCounter{0};  ///< 0 to 12
  /// Suppresses the "wireless network reconfigured" notice; in memory only.
  std::atomic<bool> quietReconfigure{true};

  // ---- Threads, made by start-up and the user-interface thread.
  std::shared_ptr<platform::Thread> monitorThread;
  std::shared_ptr<platform::Thread> probeThread;

  // ---- Synchronisation objects made with the state (the driver's come with the channel).
  platform::Event runEvent;          ///< manual reset: the monitor runs while it is set
  platform::Event listRebuildEvent;  ///< manual reset: set while the profile list is rebuilt
  platform::Event probeStopEvent;    ///< manual reset: asks the wired probe to stop
  platform::CriticalSection listLock;  ///< around the profile list control and its data

 private:
  netconfig::AdapterTable& table_;
  const common::MessageCatalogue& catalogue_;
  /// Runs `call` on the attached page, if any, inside the view's gate.
  template <class Call>
  void withPage(Call&& call) const {
    viewGate_->pass([&] {
      if (PageLines* page = page_.load()) call(*page);
    });
  }

  platform::Trace& trace_;
  std::shared_ptr<CallGate> viewGate_;
  std::atomic<PageLines*> page_{nullptr};
};

/// One apply, made by its starter and owned by the worker thread that carries it out.
struct ApplyRequest {
  /// The profile to apply: its registry key name (at most 31 bytes).
  std::string requestName;
  /// The adapter to apply it to (a slot of the adapter table).
  AdapterEntry* requestAdapter = nullptr;
  /// The window the worker reports to with WM_USER+1 (the main view).
  uint32_t requestOwner = 0;
};

}  // namespace qrv::engine
