#pragma once
// The program's resources: its dialog templates and menus (ui/resources/program.qres)
// and its pictures (drawn by the artwork generator's "program" set), compiled in.

#include "framework/resources.h"

#include <string>

namespace qrv::ui {

/// Adds the program's resources to `table`; false with `error` when they do not load.
bool loadProgramResources(framework::ResourceTable& table, std::string* error);

}  // namespace qrv::ui
