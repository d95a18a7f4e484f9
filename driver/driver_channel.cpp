/*
 * Carries requests and raw frames to the driver over one device handle, and owns the events that
 * go with it. open creates the events and the handle; after that request does the buffered
 * exchanges, and checkVersion, queryOid, setOid and registerEvents are thin layers over it that
 * lay out the payload. Frames bypass the shared buffer and use the caller's overlapped record.
 * requestLock_ guards both the handle and the buffer, so closing the device waits for a running
 * request to finish.
 */
#include "driver/driver_channel.h"

#include <cstring>

namespace qrv::driver {

using platform::CriticalSectionLock;
using platform::Event;

namespace {
constexpr int kAttempts = 3;
constexpr uint32_t kRequestRetryMs = 100;
constexpr uint32_t kFrameRetryMs = 50;
}  // namespace

DriverChannel::DriverChannel(Ports ports)
    : ports_(ports), requestLock_(ports.clock, "driver request"), buffer_(DriverRequest::kSize) {}

DriverChannel::~DriverChannel() { close(); }

void DriverChannel::createEvents() {
  static const char* const kNames[5] = {"bindingChangeEvent", "mediaEvent", "tcpipCancelEvent",
                                        "addrChangePlaceholder", "connectEvent"};
  // Existing events are kept, so a second open leaves threads waiting on the same objects. After
  // close this applies to slots 2 and 4, which close does not reset.
  for (size_t i = 0; i < 5; ++i) {
    if (!events_[i]) events_[i] = std::make_shared<Event>(ports_.clock, false, false, kNames[i]);
  }
  // The first two events alone need handle numbers, because registerEvents sends those numbers to
  // the driver.
  for (size_t i = 0; i < 2; ++i) {
    if (handles_[i] == 0) handles_[i] = ports_.handles.add(events_[i]);
  }
  if (!socketEvent_) socketEvent_ = std::make_shared<Event>(ports_.clock, true, false, "addrChangeEvent");
}

bool DriverChannel::openDevice() {
  CriticalSectionLock hold(requestLock_);
  // An open device counts as success, so open and reopenDevice may be called repeatedly without
  // replacing the handle.
  if (device_) return true;
  return ports_.devices.open(kDevicePath, device_) == platform::ERROR_SUCCESS;
}

bool DriverChannel::open() {
  createEvents();
  if (!openDevice()) {
    // The driver may be installed but not started: start its service, then try once more.
    uint32_t error = 0;
    if (auto manager = ports_.services.openManager(platform::kScManagerAllAccess, &error)) {
      if (auto service = manager->openService(kServiceName, platform::kServiceAllAccess, &error)) {
        // The result is ignored: the second openDevice decides whether the driver can be reached.
        service->start(&error);
      }
    }
    if (!openDevice()) return false;
  }
  if (onOpened_) onOpened_();
  return true;
}

bool DriverChannel::checkVersion() {
  auto reply = request({}, kQueryVersion, {});
  if (!reply) return false;
  const auto& text = *reply;
  // The size is tested first so that memcmp stays inside a short reply. Text after the prefix is
  // accepted, so "3.02.7" passes and "3.1" does not.
  return text.size() >= kDriverVersionPrefix.size() &&
         std::memcmp(text.data(), kDriverVersionPrefix.data(), kDriverVersionPrefix.size()) == 0;
}

void DriverChannel::closeDevice() {
  CriticalSectionLock hold(requestLock_);
  if (device_) device_->close();
  device_.reset();
}

bool DriverChannel::reopenDevice() { return openDevice(); }

void DriverChannel::releaseEvent(size_t index) {
  if (index < 2 && handles_[index] != 0) {
    ports_.handles.close(handles_[index]);
    // Zero marks the number as free, so that a later createEvents registers the new event.
    handles_[index] = 0;
  }
  events_[index].reset();
}

void DriverChannel::close() {
  closeDevice();
  // The two registered events, the place-holder and the socket event. The TCP/IP
  // cancel and connect events stay with whoever still holds them (shared ownership).
  releaseEvent(0);
  releaseEvent(1);
  releaseEvent(3);
  socketEvent_.reset();
}

bool DriverChannel::isOpen() const {
  CriticalSectionLock hold(requestLock_);
  return device_ != nullptr;
}

std::optional<std::vector<uint8_t>> DriverChannel::request(std::string_view adapterName, uint32_t code,
                                                           std::span<const uint8_t> payload,
                                                           uint32_t dataLength, uint32_t* error) {
  // Held across the retry waits too, so a driver that is not ready can delay other callers by two
  // waits of 100 ms plus the calls themselves.
  CriticalSectionLock hold(requestLock_);
  if (error != nullptr) *error = 0;
  if (!device_) return std::nullopt;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Filled anew for each attempt, because the buffer is also the output and a failed call may
    // have changed it. A name or payload that does not fit fails here before the driver is called.
    if (!DriverRequest::fill(buffer_, adapterName, payload, dataLength)) return std::nullopt;
    uint32_t returned = 0;
    if (device_->deviceIoControl(code, buffer_.data(), DriverRequest::kSize, buffer_.data(),
                                 DriverRequest::kSize, &returned)) {
      // The driver says how long its reply is; never trust it past the data area.
      uint32_t length = DriverRequest::readDword(buffer_, DriverRequest::kDataLengthOffset);
      if (length > DriverRequest::kDataBytes) length = DriverRequest::kDataBytes;
      const auto* data = buffer_.data() + DriverRequest::kDataOffset;
      return std::vector<uint8_t>(data, data + length);
    }
    if (error != nullptr) *error = device_->lastError();
    if (device_->lastError() != platform::ERROR_NOT_READY) return std::nullopt;
    if (attempt + 1 < kAttempts) ports_.clock.sleep(kRequestRetryMs);
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> DriverChannel::queryOid(std::string_view adapterName, uint32_t oid,
                                                            uint32_t* error) {
  // The OID fills the first four bytes and the rest stay zero. The data length passed below is the
  // whole data area, not these 8 bytes.
  uint8_t payload[8] = {};
  std::memcpy(payload, &oid, 4);
  auto reply = request(adapterName, kQueryOid, payload, DriverRequest::kDataBytes, error);
  if (!reply || reply->size() < 4) return std::nullopt;
  // The reply repeats the four OID bytes before the value, so they are dropped. A reply of exactly
  // 4 bytes gives an empty value rather than nothing, so callers must check the size before
  // reading.
  return std::vector<uint8_t>(reply->begin() + 4, reply->end());
}

bool DriverChannel::setOid(std::string_view adapterName, uint32_t oid, const uint8_t* value, uint32_t length) {
  // The OID takes 4 of the 32768 data bytes, leaving 32764 for the value. Checking first also
  // keeps 4 + length from wrapping.
  if (length > DriverRequest::kDataBytes - 4) return false;
  std::vector<uint8_t> payload(4 + static_cast<size_t>(length), 0);
  std::memcpy(payload.data(), &oid, 4);
  if (value != nullptr && length > 0) std::memcpy(payload.data() + 4, value, length);
  return request(adapterName, kSetOid, payload, 4 + length).has_value();
}

bool DriverChannel::writeFrame(const std::shared_ptr<platform::OverlappedIo>& io, uint32_t length) {
  if (!io) return false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Clears a signal left by an earlier use of the record, which would otherwise end the wait
    // below too early.
    io->event().reset();
    uint32_t error = 0;
    {
      // The lock covers starting the write and reading its error, but not the waits below;
      // otherwise cancelFrameIo could not get in to end a pending write.
      CriticalSectionLock hold(requestLock_);
      if (!device_) return false;
      if (device_->writeFrame(io, length)) return true;
      error = device_->lastError();
    }
    if (error == platform::ERROR_SUCCESS) return true;
    if (error == platform::ERROR_IO_PENDING) {
      io->event().wait(platform::kInfinite);
      // A cancelled write also signals the event, so the final status tells whether the frame went
      // out.
      return io->status() == platform::ERROR_SUCCESS;
    }
    if (error != platform::ERROR_NOT_READY) return false;
    ports_.clock.sleep(kFrameRetryMs);
  }
  // Three not-ready replies: the frame never went out, so this is a failure.
  return false;
}

bool DriverChannel::readFrame(const std::shared_ptr<platform::OverlappedIo>& io) {
  CriticalSectionLock hold(requestLock_);
  if (!device_ || !io) return false;
  return device_->readFrame(io);
}

void DriverChannel::cancelFrameIo() {
  CriticalSectionLock hold(requestLock_);
  if (device_) device_->cancelIo();
}

bool DriverChannel::registerEvents() {
  // Two 4-byte handle numbers, binding change first and media second. They exist once open has
  // run.
  uint8_t payload[8];
  std::memcpy(payload, &handles_[0], 4);
  std::memcpy(payload + 4, &handles_[1], 4);
  return request({}, kRegisterEvents, payload, sizeof payload).has_value();
}

}  // namespace qrv::driver
