// The profile list's part of the main page: the list and its view built over control
// 1039, the list's load for the adapter shown, its notifications and commands, the
// automatic-switching radios and the list's side of the page.

#include "ui/qrv3_view.h"

#include "driver/ndis_oids.h"
#include "framework/application.h"
#include "framework/list_view.h"

namespace qrv::ui {

using namespace qrv::framework;
using namespace page_id;

void CQRV3View::buildList() {
  auto* control = controlAs<ListView>(kList);
  if (control == nullptr || !store_ || list_) return;
  listView_ = std::make_unique<ProfileListView>(ProfileListView::Ports{
      .list = *control,
      .enableRadio = controlAs<CheckButton>(kAutoSwitchOn),
      .disableRadio = controlAs<CheckButton>(kAutoSwitchOff),
      .options = context_.options,
      .catalogue = context_.catalogue,
      .markers = store_->markers(),
      .currentAdapter = engine_.currentAdapter,
      .listLock = engine_.listLock,
      .clock = context_.ports.clock,
      .queryScanList = [this](const AdapterEntry& a) {
        return context_.driver.queryOid(a.deviceName.get(), driver::kOid80211BssidList);
      }});
  listView_->setUp();
  const common::MessageCatalogue& catalogue = context_.catalogue;
  list_ = std::make_unique<profiles::ProfileList>(profiles::ProfileList::Ports{
      .list = *control,
      .columns = *listView_,
      .store = *store_,
      .registry = context_.ports.registry,
      .listLock = engine_.listLock,
      .listRebuildEvent = engine_.listRebuildEvent,
      .manualSwitch = context_.options.manualSwitch,
      .exclusiveMode = context_.options.exclusiveMode,
      .probeRunning = engine_.probeRunning,
      .clock = context_.ports.clock,
      .text = [&catalogue](int n) { return std::string(catalogue.text(n)); },
      .restartRadio = [this](AdapterEntry& a) {
        if (wireless_) wireless_->restartRadio(a);
      },
      .trace = &context_.ports.trace});
  listView_->attachList(list_.get());
  list_->attachPage(this);
  applyList_ = std::make_unique<PageApplyList>(*list_);
  if (worker_) worker_->attachList(applyList_.get());
}

void CQRV3View::rebuildList(AdapterEntry& a) {
  if (!list_) {
    // Without the profile store there is no list: the lines show the adapter's fields.
    surface_.setText(kProfileValue, a.profileName.get());
    surface_.setText(kStatusValue, a.statusText.get());
    return;
  }
  if (!list_->load(a) && !engine_.conversionDeclined.load()) engine_.conversionPromptPending = true;
  if (a.applying != 0) list_->markApplying(a, a.lastAppliedName.get());
  // The row buttons follow what the load selected.
  if (status_ && engine_.currentAdapter.load() == &a) redrawStatus(&a);
}

void CQRV3View::setColumnTips() {
  if (listView_) listView_->setColumnTips();
}

LResult CQRV3View::onNotify(const Notification& n) {
  // The spin is handled before the list test, so it also works when there is no profile store.
  if (n.id == kSchemeSpin && n.code == kUdnDeltaPos) {
    stepScheme(n.delta);
    // The spin keeps no position of its own: the scheme is the position.
    return 1;
  }
  if (n.id != kList || !list_) return 0;
  switch (n.code) {
    case kLvnItemChanged: list_->selectionChanged(n); break;
    case kNmClick: list_->click(n); break;
    case kLvnKeyDown: list_->keyDown(n); break;
    default: break;
  }
  return 0;
}

void CQRV3View::listCommand(uint16_t id) {
  if (!list_) {
    // Without a store the buttons do nothing but leave a trace.
    context_.app.traceLine("page", "list command " + std::to_string(id) + ": no profile store");
    return;
  }
  switch (id) {
    case kAdd: list_->add(); break;
    case kEdit: list_->edit(); break;
    case kDelete: list_->remove(); break;
    case kMoveUp: list_->moveUp(); break;
    case kMoveDown: list_->moveDown(); break;
    default: break;
  }
}

void CQRV3View::onAutoSwitchRadio(bool on) {
  // buildList gave both radio buttons to the list view, so it sets them along with its own state.
  // Only without it does the page write them itself.
  if (listView_) {
    listView_->setAutoSwitch(on);
  } else {
    surface_.check(kAutoSwitchOn, on);
    surface_.check(kAutoSwitchOff, !on);
  }
}

void CQRV3View::showListManualSwitching() {
  // Manual switching was set by the engine: the check-box column goes with a new load.
  if (AdapterEntry* a = engine_.currentAdapter.load(); a != nullptr && list_) rebuildList(*a);
  // The tips come after the load because it can change which columns are there.
  setColumnTips();
}

void CQRV3View::clearInUse() {
  onPage([this] {
    // Marking an empty name as in use leaves no row marked. The adapter is looked up when the call
    // runs, so the mark goes from the list then on screen.
    if (AdapterEntry* a = engine_.currentAdapter.load(); a != nullptr && list_) list_->markInUse(*a, "");
  });
}

void CQRV3View::showListLines(std::string_view profileLine, std::string_view statusLine) {
  // Written straight to the page, unlike the setters that go through onPage, so the list must call
  // this and the two functions after it on the interface thread.
  surface_.setText(kProfileValue, profileLine);
  surface_.setText(kStatusValue, statusLine);
}

void CQRV3View::enableRowButtons(const profiles::RowButtons& b) {
  // The list works out which actions fit its selection, and this only copies the result. Add is
  // left out because it needs no selected row.
  surface_.enable(kApply, b.apply);
  surface_.enable(kEdit, b.edit);
  surface_.enable(kDelete, b.remove);
  surface_.enable(kMoveUp, b.moveUp);
  surface_.enable(kMoveDown, b.moveDown);
}

void CQRV3View::enableAddAndList() {
  surface_.enable(kAdd, true);
  surface_.enable(kList, true);
}

void CQRV3View::openEditor(profiles::EditorPage page, profiles::ProfileRecord& record,
                           const std::vector<const profiles::ProfileListEntry*>& entries) {
  // The record is passed on by reference, so the opener works on the caller's own record. Without
  // an opener the record stays unchanged and the request is only traced.
  if (editorOpener_) {
    editorOpener_(page, record, entries);
    return;
  }
  context_.app.traceLine("page", std::string("editor asked: ") +
                                     (page == profiles::EditorPage::wireless ? "wireless" : "TCP/IP") + " page, " +
                                     std::to_string(entries.size()) + " entries (the editor is not built yet)");
}

}  // namespace qrv::ui
