#pragma once
// The device-file port: a device opened by name ("\\.\NdisQrv"), device control with a
// code and one in/out buffer, and overlapped frame reads and writes completed through
// events. Errors carry the system's numbers (win_errors.h): 21 not ready, 997 pending,
// 1167 device not connected, and so on.
//
// A handle always behaves as the program opens it: read and write access, no sharing
// (a second open of the same device fails with 32 while the first is open), overlapped.

#include "platform/sync.h"
#include "platform/win_errors.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace qrv::platform {

/// One overlapped read or write: its event, its data buffer and, once done, its status
/// and byte count. Shared between the caller and the device while the operation is
/// pending, so the buffer stays valid even if the caller gives up on it.
class OverlappedIo {
 public:
  /// `event` (required) is reset when an operation starts and set when it completes;
  /// the buffer starts with `bufferSize` zero bytes.
  OverlappedIo(std::shared_ptr<Event> event, size_t bufferSize)
      : event_(std::move(event)), buffer_(bufferSize) {}

  Event& event() const { return *event_; }
  /// The data: the frame to write, or the room a read fills. Don't touch it while the
  /// operation is pending.
  std::vector<uint8_t>& buffer() { return buffer_; }

  /// True from begin() until complete().
  bool pending() const {
    std::lock_guard lk(mutex_);
    return pending_;
  }
  /// ERROR_SUCCESS on success, ERROR_IO_PENDING while pending, else the failure.
  uint32_t status() const {
    std::lock_guard lk(mutex_);
    return status_;
  }
  /// Bytes moved by the completed operation.
  uint32_t bytes() const {
    std::lock_guard lk(mutex_);
    return bytes_;
  }

  // ---- For device implementations.
  /// Marks the operation started and resets the event.
  void begin() {
    {
      std::lock_guard lk(mutex_);
      pending_ = true;
      status_ = ERROR_IO_PENDING;
      bytes_ = 0;
    }
    event_->reset();
  }
  /// Records the outcome and sets the event.
  void complete(uint32_t status, uint32_t bytes) {
    {
      std::lock_guard lk(mutex_);
      pending_ = false;
      status_ = status;
      bytes_ = bytes;
    }
    event_->set();
  }

 private:
  std::shared_ptr<Event> event_;
  std::vector<uint8_t> buffer_;
  mutable std::mutex mutex_;
  bool pending_ = false;
  uint32_t status_ = ERROR_SUCCESS;
  uint32_t bytes_ = 0;
};

/// An open device handle. Thread-safe; owned by whoever opened it; closed when destroyed.
class DeviceFile {
 public:
  virtual ~DeviceFile() = default;

  /// Device control `code` (METHOD_BUFFERED): the device reads `inSize` bytes from `in`
  /// and writes its reply (at most `outSize` bytes) to `out`; `in` and `out` may be the
  /// same buffer. `*bytesReturned` (may be null) receives the reply's length. Returns
  /// true on success; otherwise lastError() tells why. Completes before returning.
  virtual bool deviceIoControl(uint32_t code, const uint8_t* in, uint32_t inSize, uint8_t* out,
                               uint32_t outSize, uint32_t* bytesReturned) = 0;

  /// Starts reading one frame into `io`'s buffer. True when it completed at once (the
  /// event is set too); false with lastError() 997 when it is pending (the event is set
  /// on completion); false with another error when it could not start. Starting a read
  /// with an `io` that is still pending keeps the one pending read.
  virtual bool readFrame(const std::shared_ptr<OverlappedIo>& io) = 0;

  /// Starts writing the first `length` bytes of `io`'s buffer as one frame; results as
  /// for readFrame.
  virtual bool writeFrame(const std::shared_ptr<OverlappedIo>& io, uint32_t length) = 0;

  /// Cancels every read and write pending on this handle: each completes with 995.
  virtual void cancelIo() = 0;

  /// Closes the handle now (pending I/O completes with 995); later calls fail with 6.
  virtual void close() = 0;

  /// The error of the last failed call on this handle by the calling thread.
  virtual uint32_t lastError() const = 0;
};

/// Opens devices by name. Thread-safe.
class DeviceFiles {
 public:
  virtual ~DeviceFiles() = default;
  /// Opens the device `path` (e.g. "\\.\NdisQrv", case-blind). On success `out` owns the
  /// new handle and the result is ERROR_SUCCESS; otherwise `out` is empty and the result is
  /// ERROR_FILE_NOT_FOUND (no such device, or its driver is not running),
  /// ERROR_ACCESS_DENIED or ERROR_SHARING_VIOLATION.
  virtual uint32_t open(std::string_view path, std::unique_ptr<DeviceFile>& out) = 0;
};

}  // namespace qrv::platform
