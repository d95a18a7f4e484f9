#pragma once
// ProfileListView: the main page's profile list control 1039 itself: its style, the
// 21-picture image list, the columns for the adapter shown (wireless with or without
// the check-box column of automatic switching, wired), the column tips, the Enable and
// Disable radios of automatic switching (1150, 1250) and the signal column that the
// monitor refreshes from the adapter's scan list. The rows are the profile list's
// (profiles/profile_list.h); this view gives it the columns (ListColumns).
//
// Threads. Everything runs on the user-interface thread except refreshSignalColumn,
// which the monitor thread calls: it only tries `listLock`, reads the scan list and the
// entries under it, lets the lock go and then hands the pictures to the user-interface
// thread, which drops them when the rows changed in between.

#include "common/message_catalogue.h"
#include "common/program_options.h"
#include "driver/bssid_list.h"
#include "framework/control.h"
#include "framework/list_view.h"
#include "framework/resources.h"
#include "netconfig/adapter_entry.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "profiles/profile_list.h"
#include "profiles/profile_markers.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qrv::ui {

using netconfig::AdapterEntry;

/// Bitmap numbers of the list's pictures, in image-list order (profiles::list_image).
inline constexpr int kListBitmaps[profiles::list_image::kCount] = {158, 137, 138, 156, 157, 141, 142, 143, 144, 145, 146,
                                                                   147, 149, 150, 159, 160, 179, 186, 192, 193, 201};
/// Size of one picture of the list.
inline constexpr int kListImageWidth = 65;
inline constexpr int kListImageHeight = 17;
/// Width of an image column.
inline constexpr int kImageColumnWidth = 22;

/// The picture a scan entry's signal gives a row: 13 at -40 dBm or more, one picture
/// less for each of -50, -60, -70, -80 dBm not reached, 8 below -80 dBm.
int signalImage(int32_t rssiDbm);

/// Reads the scan list reply (OID_802_11_BSSID_LIST) for the signal column: nothing
/// when the reply is too short for a count, announces no entry, or holds fewer than
/// 100 bytes per announced entry after the count (the column stays as it was); else
/// the entries the bounds-checked walk reaches (driver::BssidList), maybe none.
std::optional<std::vector<driver::BssidItem>> readScanReply(std::span<const uint8_t> reply);

/// The signal picture of each of `rows` (in row order) for the scan `entries`:
/// kBlank for a row no entry matches. Rows that are wired, unsupported or build an ad
/// hoc network are settled at once without a picture (kBlank). An entry matches a row
/// not yet settled when its network name begins with the row's whole network name, its
/// network type equals the row's band and its mode agrees with the row's ad hoc flag
/// (ad hoc row with mode 0, other rows with mode 1); the first matching entry wins.
std::vector<int> signalImages(const std::vector<const profiles::ProfileListEntry*>& rows,
                              const std::vector<driver::BssidItem>& entries);

class ProfileListView final : public profiles::ListColumns {
 public:
  /// What the view uses; everything referenced must outlive it.
  struct Ports {
    /// The page's list control 1039 (created from the template).
    framework::ListView& list;
    /// The Enable (1150) and Disable (1250) radios; null when the page has none.
    framework::CheckButton* enableRadio = nullptr;
    framework::CheckButton* disableRadio = nullptr;
    common::ProgramOptions& options;
    const common::MessageCatalogue& catalogue;
    profiles::ProfileMarkers& markers;
    /// `currentAdapter` and `listLock` of the engine's state.
    const std::atomic<AdapterEntry*>& currentAdapter;
    platform::CriticalSection& listLock;
    platform::Clock& clock;
    /// Queries the scan list (OID_802_11_BSSID_LIST) of an adapter: the value or nothing.
    std::function<std::optional<std::vector<uint8_t>>(const AdapterEntry&)> queryScanList;
  };

  explicit ProfileListView(Ports ports);
  ProfileListView(const ProfileListView&) = delete;
  ProfileListView& operator=(const ProfileListView&) = delete;

  /// The list whose rows this view shows (null detaches). User-interface thread.
  void attachList(profiles::ProfileList* rows) { rows_ = rows; }

  /// Gives the control its style and image list (the pictures from the program's
  /// bitmaps; a missing bitmap leaves a white picture in its place, so the indexes
  /// hold). Once, after the control exists.
  void setUp();
  const framework::ImageList& images() const { return images_; }

  // profiles::ListColumns
  void resetColumns(const AdapterEntry& a) override;
  bool switchColumnShown() const override { return switchColumn_; }

  /// Removes the column tips and sets those of the columns now shown: one per column
  /// for a wireless adapter (texts 45, 44 with the check-box column, 46 to 50), for a
  /// wired one on columns 0, 3, 4 and 5 (texts 51 to 54).
  void setColumnTips();

  /// The Enable (true) and Disable (false) radios: the radios follow; and only when
  /// the shown adapter is the built-in wireless one and the mode changes, ManualSwitch
  /// changes (written to the options key), the adapter's fields follow and the
  /// check-box column is inserted or deleted (off: without a profile in effect, the
  /// active marker is demoted and the adapter's profile name emptied).
  void setAutoSwitch(bool on);

  /// Refreshes the signal column of the shown wireless adapter from its scan list.
  /// Monitor thread (or user-interface thread); does nothing when `listLock` is held.
  void refreshSignalColumn();

  /// Column of the signal (5, or 6 with the check-box column).
  int signalColumn() const { return switchColumn_ ? 6 : 5; }

 private:
  bool wantsSwitchColumn(const AdapterEntry& a) const;
  void insertWirelessColumns(bool withSwitch);
  void insertWiredColumns();
  void setSwitchImages();
  void applySignalImages(uint64_t generation, const std::vector<int>& images);
  /// What the last refresh handed over (the monitor's thread alone reads and writes them).
  uint64_t handedGeneration_ = ~uint64_t{0};
  std::vector<int> handedImages_;
  std::string text(int number) const { return ports_.catalogue.text(number); }
  bool korean() const { return ports_.catalogue.language() == common::Language::Korean; }

  Ports ports_;
  profiles::ProfileList* rows_ = nullptr;
  framework::ImageList images_{kListImageWidth, kListImageHeight};
  bool switchColumn_ = false;
  bool wiredColumns_ = false;
};

}  // namespace qrv::ui
