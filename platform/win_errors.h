#pragma once
// The system's error numbers that the ports report (a call's last error or result, and
// the registry's results), under the system's own names. The one table of them, so every
// port and its callers agree.

#include <cstdint>

namespace qrv::platform {

inline constexpr uint32_t ERROR_SUCCESS = 0;                     // also NO_ERROR
inline constexpr uint32_t ERROR_INVALID_FUNCTION = 1;            // unknown control code
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;              // no such device, object, key or value
inline constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;              // machine directory missing (registry open)
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;               // right missing; registry key has subkeys
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_NOT_READY = 21;                  // device not ready, try again
inline constexpr uint32_t ERROR_GEN_FAILURE = 31;                // the device failed the request
inline constexpr uint32_t ERROR_SHARING_VIOLATION = 32;          // opened already without sharing
inline constexpr uint32_t ERROR_NOT_SUPPORTED = 50;              // unknown or unsupported OID
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_BUFFER_OVERFLOW = 111;
inline constexpr uint32_t ERROR_SEM_TIMEOUT = 121;               // a wait inside the call ran out
inline constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr uint32_t ERROR_NO_DATA = 232;
inline constexpr uint32_t ERROR_MORE_DATA = 234;                 // caller's buffer too small
inline constexpr uint32_t ERROR_NO_MORE_ITEMS = 259;             // enumeration index past the end
inline constexpr uint32_t ERROR_OPERATION_ABORTED = 995;         // overlapped I/O cancelled
inline constexpr uint32_t ERROR_IO_INCOMPLETE = 996;
inline constexpr uint32_t ERROR_IO_PENDING = 997;                // overlapped I/O under way
inline constexpr uint32_t ERROR_BADDB = 1009;                    // registry database unreadable (open)
inline constexpr uint32_t ERROR_REGISTRY_IO_FAILED = 1016;       // the registry write did not reach disk
inline constexpr uint32_t ERROR_KEY_DELETED = 1018;              // handle into a deleted registry key
inline constexpr uint32_t ERROR_SERVICE_REQUEST_TIMEOUT = 1053;
inline constexpr uint32_t ERROR_SERVICE_ALREADY_RUNNING = 1056;
inline constexpr uint32_t ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr uint32_t ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061;
inline constexpr uint32_t ERROR_SERVICE_NOT_ACTIVE = 1062;
inline constexpr uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;     // the adapter was removed
inline constexpr uint32_t ERROR_INVALID_PRINTER_NAME = 1801;

}  // namespace qrv::platform
