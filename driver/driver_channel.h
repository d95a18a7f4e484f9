#pragma once
// The one path to the NdisQrv driver: adapter bindings, NDIS OIDs on one adapter, the
// binding and media events, raw Ethernet frames. Every request goes through one shared
// 33032-byte buffer and requests are serialised, from filling the buffer to the
// caller's copy of the reply, so any thread may call.

#include "driver/driver_request.h"
#include "platform/clock.h"
#include "platform/device_file.h"
#include "platform/handle_table.h"
#include "platform/service_manager.h"
#include "platform/sync.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qrv::driver {

/// The device and service names.
inline constexpr std::string_view kDevicePath = "\\\\.\\NdisQrv";
inline constexpr std::string_view kServiceName = "NdisQrv";
/// The driver version this program works with: the reply must begin with it.
inline constexpr std::string_view kDriverVersionPrefix = "3.02";

class DriverChannel {
 public:
  /// The ports the channel uses; all must outlive it.
  struct Ports {
    platform::Clock& clock;
    platform::DeviceFiles& devices;
    platform::ServiceManager& services;
    platform::HandleTable& handles;
  };

  explicit DriverChannel(Ports ports);
  ~DriverChannel();
  DriverChannel(const DriverChannel&) = delete;
  DriverChannel& operator=(const DriverChannel&) = delete;

  /// Creates the channel's events and opens the device; when that fails, starts the
  /// driver's service (failures ignored) and opens the device once more. True when the
  /// device is open. Calls `onOpened` (if set) on success, where the adapter table
  /// forgets its adapters.
  bool open();
  /// Called after a successful open (the adapter count goes back to 0 there).
  void setOnOpened(std::function<void()> onOpened) { onOpened_ = std::move(onOpened); }

  /// True when the driver's version text begins with "3.02".
  bool checkVersion();

  /// Closes the device handle alone (session lock); the events stay.
  void closeDevice();
  /// Opens the device again without the service start (session unlock).
  bool reopenDevice();
  /// Closes the device and releases the events (teardown).
  void close();

  bool isOpen() const;

  /// One request: `adapterName` (empty for the driver itself), control `code`, the
  /// payload at the data start and the data length to send. Up to 3 attempts; a
  /// not-ready reply waits 100 ms and tries again, any other error fails. The reply is
  /// the data area up to the length the driver wrote back. When it fails, `error` (if
  /// given) receives the device's last error (0 when the channel is not open).
  std::optional<std::vector<uint8_t>> request(std::string_view adapterName, uint32_t code,
                                              std::span<const uint8_t> payload,
                                              uint32_t dataLength = DriverRequest::kDataBytes,
                                              uint32_t* error = nullptr);

  /// Queries `oid` on an adapter: the value and its length, or nothing (with the
  /// device's last error in `error`, if given, as request gives it).
  std::optional<std::vector<uint8_t>> queryOid(std::string_view adapterName, uint32_t oid,
                                               uint32_t* error = nullptr);

  /// Sets `oid` to `value` (null: `length` zero bytes are sent all the same).
  bool setOid(std::string_view adapterName, uint32_t oid, const uint8_t* value, uint32_t length);

  /// Writes one frame through the caller's overlapped record: up to 3 attempts, the
  /// event reset before each. Success is completion, or a pending write and then its
  /// completion (waited for without limit). A not-ready reply waits 50 ms and tries
  /// again; three of them fail the write. Other errors fail.
  bool writeFrame(const std::shared_ptr<platform::OverlappedIo>& io, uint32_t length);

  /// Starts an overlapped frame read (between BeginFrames and EndFrames requests).
  bool readFrame(const std::shared_ptr<platform::OverlappedIo>& io);

  /// Cancels the frame reads and writes pending on the handle: each completes with 995.
  void cancelFrameIo();

  /// Sends RegisterEvents with the handles of the binding-change and media events.
  bool registerEvents();

  // The events created by open(); null before the first open and after close().
  std::shared_ptr<platform::Event> bindingChangeEvent() const { return events_[0]; }
  std::shared_ptr<platform::Event> mediaEvent() const { return events_[1]; }
  std::shared_ptr<platform::Event> tcpipCancelEvent() const { return events_[2]; }
  /// The place-holder the first address-change request overwrites.
  std::shared_ptr<platform::Event> addrChangePlaceholder() const { return events_[3]; }
  std::shared_ptr<platform::Event> connectEvent() const { return events_[4]; }
  std::shared_ptr<platform::Event> addrChangeEvent() const { return socketEvent_; }

  /// Handle numbers of the two registered events (as sent to the driver).
  uint32_t bindingChangeHandle() const { return handles_[0]; }
  uint32_t mediaHandle() const { return handles_[1]; }

 private:
  bool openDevice();
  void createEvents();
  void releaseEvent(size_t index);

  Ports ports_;
  mutable platform::CriticalSection requestLock_;
  std::vector<uint8_t> buffer_;
  std::unique_ptr<platform::DeviceFile> device_;
  std::shared_ptr<platform::Event> events_[5];
  uint32_t handles_[2] = {0, 0};
  std::shared_ptr<platform::Event> socketEvent_;
  std::function<void()> onOpened_;
};

}  // namespace qrv::driver
