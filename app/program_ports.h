#pragma once
// Everything the program reaches of the machine it runs on, handed from the entry down
// to the objects that need it (nothing global). The simulated notebook supplies the
// ports of the notebook; the registry store, clock and trace are real platform objects.

#include "platform/clock.h"
#include "platform/device_file.h"
#include "platform/display_devices.h"
#include "platform/binding_order.h"
#include "platform/handle_table.h"
#include "platform/ip_helper.h"
#include "platform/machine_facts.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/sessions.h"
#include "platform/trace.h"

#include <string>

namespace qrv::app {

struct ProgramPorts {
  platform::Clock& clock;
  platform::Trace& trace;
  platform::Registry& registry;
  platform::HandleTable& handles;
  platform::MachineFacts& facts;
  platform::DeviceFiles& devices;
  platform::ServiceManager& services;
  platform::Sessions& sessions;
  platform::DisplayDevices& displays;
  platform::IpHelper& ipHelper;
  platform::BindingOrder& bindingOrder;
  /// The machine directory (single-instance mutex, registry store).
  std::string machineDir;
  /// The whole command line as one text (the autostart flag is looked for in it).
  std::string commandLine;
  /// The folder of the program's own files on this disk (help files), which is where the
  /// executable really is, whatever path the notebook reports for it.
  std::string programDir;
};

}  // namespace qrv::app
