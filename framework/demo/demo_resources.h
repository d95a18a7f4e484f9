#pragma once
// The framework's demo resource set: templates 901 (Korean) / 902 (English) with one
// control of every kind, dialogs 903 / 904, menus 910 / 911, bitmap 920 (three 16 x 16
// list pictures on white) and icons 930 (program, 32 and 16) and 931 (grey). For the
// framework's tests and the minimal program; the program's own resources live in ui/.

#include "framework/resources.h"

#include <string>

namespace qrv::framework {

/// Adds the demo set to `table`; false (with `error`) if the embedded text does not parse.
bool loadDemoResources(ResourceTable& table, std::string* error);

}  // namespace qrv::framework
