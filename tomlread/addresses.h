#pragma once
// The address values the TOML reads give: byte arrays in network order, written in the
// files as "10.0.0.1" and "00:0C:F1:12:34:56".

#include <array>
#include <cstdint>

namespace qrv::tomlread {

using Ip = std::array<uint8_t, 4>;   ///< an IPv4 address
using Mac = std::array<uint8_t, 6>;  ///< a station address

}  // namespace qrv::tomlread
