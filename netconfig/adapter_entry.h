#pragma once
// The adapter record as discovery and the rooms above it name it. The record itself lives
// with the driver channel (driver/adapter_entry.h), below this room, because the
// wireless control works on it too.

#include "driver/adapter_entry.h"

namespace qrv::netconfig {

using driver::AdapterEntry;
using driver::channelFromFrequency;
using driver::kMaxAdapters;
using driver::SharedText;
using driver::SharedWord;

}  // namespace qrv::netconfig
