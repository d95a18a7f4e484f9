/*
 * Connects a device handle to the simulated driver. SimDeviceFiles::open() admits one owner at a
 * time and gives it a number, under which the device and the world keep its bound adapter, queued
 * reads and claim on the driver. Control calls go to the device through a buffer, while frame
 * calls look up the owner's adapter under the world lock and act on it directly. close() undoes
 * all of this, after which the driver can be opened again.
 */
#include "sim/sim_device_file.h"

#include "sim/ndis_protocol.h"
#include "sim/wire.h"

#include <algorithm>
#include <cstring>

namespace qrv::sim {

using namespace qrv::platform;

SimDeviceFile::SimDeviceFile(World& world, NdisDevice& device, uint64_t owner)
    : world_(world), device_(device), owner_(owner) {}

SimDeviceFile::~SimDeviceFile() { close(); }

// Returns false so that callers can record the error and leave in one statement. Errors are kept
// per thread, as with the Win32 last error, and a later success does not clear them.
bool SimDeviceFile::fail(uint32_t error) {
  std::lock_guard lk(errorMutex_);
  lastError_[std::this_thread::get_id()] = error;
  return false;
}

uint32_t SimDeviceFile::lastError() const {
  std::lock_guard lk(errorMutex_);
  auto it = lastError_.find(std::this_thread::get_id());
  return it == lastError_.end() ? ERROR_SUCCESS : it->second;
}

bool SimDeviceFile::deviceIoControl(uint32_t code, const uint8_t* in, uint32_t inSize, uint8_t* out,
                                    uint32_t outSize, uint32_t* bytesReturned) {
  if (bytesReturned != nullptr) *bytesReturned = 0;
  if (!isOpen()) return fail(ERROR_INVALID_HANDLE);
  // A null pointer is accepted as long as its size is 0.
  if ((in == nullptr && inSize > 0) || (out == nullptr && outSize > 0)) return fail(ERROR_INVALID_PARAMETER);
  // METHOD_BUFFERED: the input goes to a system buffer, the reply comes back from it.
  std::vector<uint8_t> buffer(std::max<size_t>({ndis::kRequestBytes, inSize, outSize}), 0);
  if (inSize > 0) std::memcpy(buffer.data(), in, inSize);
  // The buffer holds at least a full request, but a shorter input is refused before the device
  // sees it.
  if (inSize < ndis::kRequestBytes) return fail(ERROR_INVALID_PARAMETER);
  uint32_t replyBytes = 0;
  const uint32_t rc = device_.handle(owner_, code, buffer, replyBytes);
  if (rc != ERROR_SUCCESS) return fail(rc);
  // A reply that does not fit is cut and still counts as success: 40 bytes into an outSize of 24
  // copies 24 and reports 24.
  const uint32_t copied = std::min(replyBytes, outSize);
  if (copied > 0) std::memcpy(out, buffer.data(), copied);
  if (bytesReturned != nullptr) *bytesReturned = copied;
  return true;
}

bool SimDeviceFile::readFrame(const std::shared_ptr<OverlappedIo>& io) {
  if (!isOpen()) return fail(ERROR_INVALID_HANDLE);
  if (!io) return fail(ERROR_INVALID_PARAMETER);
  World::Lock lock(world_);
  const int a = device_.frameAdapterLocked(owner_);
  if (a < 0) return fail(ERROR_INVALID_FUNCTION);
  if (!world_.adaptersLocked()[static_cast<size_t>(a)].present) return fail(ERROR_DEVICE_NOT_CONNECTED);
  if (world_.readFrameLocked(a, owner_, io)) return true;
  // Here false does not mean failure: the read is queued under this owner until it completes or is
  // cancelled, and the caller has to wait on `io`.
  return fail(ERROR_IO_PENDING);
}

bool SimDeviceFile::writeFrame(const std::shared_ptr<OverlappedIo>& io, uint32_t length) {
  if (!isOpen()) return fail(ERROR_INVALID_HANDLE);
  // Checked before the copy below, which would otherwise read past the buffer's end.
  if (!io || length > io->buffer().size()) return fail(ERROR_INVALID_PARAMETER);
  World::Lock lock(world_);
  const int a = device_.frameAdapterLocked(owner_);
  if (a < 0) return fail(ERROR_INVALID_FUNCTION);
  SimAdapter& ad = world_.adaptersLocked()[static_cast<size_t>(a)];
  if (!ad.present) return fail(ERROR_DEVICE_NOT_CONNECTED);
  // Counts down refused writes: at 2, two writes fail and the third goes through. `io` is not
  // begun for a refused one.
  if (ad.notReady > 0) {
    --ad.notReady;
    return fail(ERROR_NOT_READY);
  }
  io->begin();
  const std::vector<uint8_t> frame(io->buffer().begin(), io->buffer().begin() + length);
  const uint32_t rc = world_.writeFrameLocked(a, frame);
  // Writes finish within the call. A failed one completes `io` too, with its error and 0 bytes,
  // besides returning false.
  io->complete(rc, rc == ERROR_SUCCESS ? length : 0);
  return rc == ERROR_SUCCESS ? true : fail(rc);
}

void SimDeviceFile::cancelIo() {
  World::Lock lock(world_);
  world_.cancelReadsLocked(owner_);
}

void SimDeviceFile::close() {
  // Only the first close gets past this line, so the destructor may follow an explicit close.
  if (!open_.exchange(false)) return;
  World::Lock lock(world_);
  world_.cancelReadsLocked(owner_);
  // The adapter must be looked up before forgetLocked() drops the owner.
  const int a = device_.frameAdapterLocked(owner_);
  if (a >= 0) world_.endFramesLocked(a);
  device_.forgetLocked(owner_);
  if (world_.deviceOwnerLocked() == owner_) {
    world_.setDeviceOwnerLocked(0);
    // Events still waiting belonged to this owner and must not reach the next one.
    world_.dropEventsLocked();
  }
}

SimDeviceFiles::SimDeviceFiles(World& world, HandleTable& handles, bool administrator)
    : world_(world), device_(world, handles), administrator_(administrator) {}

uint32_t SimDeviceFiles::open(std::string_view path, std::unique_ptr<DeviceFile>& out) {
  out.reset();
  if (wire::upper(path) != "\\\\.\\NDISQRV") return ERROR_FILE_NOT_FOUND;
  World::Lock lock(world_);
  // The order of the checks decides the error: without administrator rights, a stopped driver
  // still reports "file not found", not "access denied".
  if (!world_.driverRunningLocked()) return ERROR_FILE_NOT_FOUND;
  if (!administrator_) return ERROR_ACCESS_DENIED;
  if (world_.deviceOwnerLocked() != 0) return ERROR_SHARING_VIOLATION;
  // Numbers begin at 1 because 0 stands for "no owner".
  const uint64_t owner = nextOwner_++;
  world_.setDeviceOwnerLocked(owner);
  // The file refers to this object's device_, so it must not outlive the SimDeviceFiles that
  // opened it.
  out = std::make_unique<SimDeviceFile>(world_, device_, owner);
  world_.trace().add("sim", "driver opened");
  return ERROR_SUCCESS;
}

}  // namespace qrv::sim
