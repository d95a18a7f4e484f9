#pragma once
// The device-file port on the simulated notebook: "\\.\NdisQrv" opens a handle to the
// simulated driver while its service runs (and only for an administrator).

#include "platform/device_file.h"
#include "sim/ndis_device.h"
#include "sim/world.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace qrv::sim {

/// One open handle to the simulated driver.
class SimDeviceFile final : public platform::DeviceFile {
 public:
  SimDeviceFile(World& world, NdisDevice& device, uint64_t owner);
  ~SimDeviceFile() override;

  bool deviceIoControl(uint32_t code, const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize,
                       uint32_t* bytesReturned) override;
  bool readFrame(const std::shared_ptr<platform::OverlappedIo>& io) override;
  bool writeFrame(const std::shared_ptr<platform::OverlappedIo>& io, uint32_t length) override;
  void cancelIo() override;
  void close() override;
  uint32_t lastError() const override;

 private:
  bool fail(uint32_t error);
  bool isOpen() const { return open_.load(); }

  World& world_;
  NdisDevice& device_;
  const uint64_t owner_;
  std::atomic<bool> open_{true};
  mutable std::mutex errorMutex_;
  std::map<std::thread::id, uint32_t> lastError_;
};

/// Opens "\\.\NdisQrv". Thread-safe.
class SimDeviceFiles final : public platform::DeviceFiles {
 public:
  SimDeviceFiles(World& world, platform::HandleTable& handles, bool administrator);
  uint32_t open(std::string_view path, std::unique_ptr<platform::DeviceFile>& out) override;

 private:
  World& world_;
  NdisDevice device_;
  bool administrator_;
  std::atomic<uint64_t> nextOwner_{1};
};

}  // namespace qrv::sim
