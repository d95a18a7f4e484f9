#pragma once
// PageApplyList: the apply worker's view of the main page's profile list. Each call
// passes on to the list; the marks and the enabling act only while the adapter is the
// one the list shows.

#include "engine/apply_worker.h"
#include "profiles/profile_list.h"

namespace qrv::ui {

class PageApplyList final : public engine::ApplyList {
 public:
  /// `list` outlives this object.
  explicit PageApplyList(profiles::ProfileList& list) : list_(list) {}

  bool selected(profiles::ProfileListEntry& out) override { return list_.selected(out); }
  void markApplying(AdapterEntry& adapter, std::string_view name) override { list_.markApplying(adapter, name); }
  void markInUse(AdapterEntry& adapter, std::string_view name) override { list_.markInUse(adapter, name); }
  void enableControls(AdapterEntry& adapter) override {
    if (list_.shownAdapter() == &adapter) list_.enableControls();
  }
  void turnOnAutoSwitch(std::string_view name) override { list_.turnOnAutoSwitch(name); }

 private:
  profiles::ProfileList& list_;
};

}  // namespace qrv::ui
