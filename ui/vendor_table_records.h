#pragma once
// The vendor table's two parallel arrays, defined in the generated
// ui/vendor_table_records.cpp; everything else reads them through VendorTable.

#include "ui/vendor_table.h"

namespace qrv::ui {

extern const VendorPrefix kVendorPrefixes[VendorTable::kRecordCount];
extern const char* const kVendorNames[VendorTable::kRecordCount];

}  // namespace qrv::ui
