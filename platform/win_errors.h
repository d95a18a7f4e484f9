#pragma once
// The system's error numbers that the ports report (a call's last error or result).
// Kept in one place so every port and its callers agree on them.

#include <cstdint>

namespace qrv::platform {

inline constexpr uint32_t kErrorNone = 0;                   // NO_ERROR
inline constexpr uint32_t kErrorInvalidFunction = 1;        // unknown control code
inline constexpr uint32_t kErrorFileNotFound = 2;           // no such device or object
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotReady = 21;              // device not ready, try again
inline constexpr uint32_t kErrorGenFailure = 31;            // the device failed the request
inline constexpr uint32_t kErrorSharingViolation = 32;      // opened already without sharing
inline constexpr uint32_t kErrorNotSupported = 50;          // unknown or unsupported OID
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorBufferOverflow = 111;
inline constexpr uint32_t kErrorSemTimeout = 121;           // a wait inside the call ran out
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorNoData = 232;
inline constexpr uint32_t kErrorNoMoreItems = 259;
inline constexpr uint32_t kErrorOperationAborted = 995;     // overlapped I/O cancelled
inline constexpr uint32_t kErrorIoIncomplete = 996;
inline constexpr uint32_t kErrorIoPending = 997;            // overlapped I/O under way
inline constexpr uint32_t kErrorServiceRequestTimeout = 1053;
inline constexpr uint32_t kErrorServiceDoesNotExist = 1060;
inline constexpr uint32_t kErrorServiceCannotAcceptCtrl = 1061;
inline constexpr uint32_t kErrorServiceNotActive = 1062;
inline constexpr uint32_t kErrorServiceAlreadyRunning = 1056;
inline constexpr uint32_t kErrorDeviceNotConnected = 1167;  // the adapter was removed
inline constexpr uint32_t kErrorInvalidPrinterName = 1801;

}  // namespace qrv::platform
