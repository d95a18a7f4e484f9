#pragma once
// ProfileList: the stored profiles that fit the adapter shown on the main page, as rows
// of the page's list control, kept in switching order; and what the user does with
// them: move up and down (renumbering the stored orders), delete, add, edit, switch
// automatic switching per profile, and the in-use and applying marks.
//
// Rows. Each row's data word points at its ProfileListEntry, owned by the list (freed
// with the row, at a rebuild and with the list). The list keeps the entries in row
// order as well, so the monitor can read them under `listLock` without going to the
// user-interface thread.
//
// Threads. Every operation runs on the user-interface thread, except markApplying,
// which any thread may call (it is handed to the user-interface thread and waits for
// it). Each change of rows holds `listLock`. The rule that keeps the lock free of
// deadlocks: nobody holding `listLock` waits for the user-interface thread; the
// user-interface thread takes the lock itself and changes the control directly.
// `generation()` counts the changes of rows so that a thread that read the rows under
// the lock can tell, later on the user-interface thread, whether they are still the
// same rows.
//
// Columns and images. The control's columns (headings, widths, tips, the check-box
// column that comes and goes with automatic switching) belong to the list's view,
// reached through ListColumns; the pictures are indexes into the view's image list,
// named below by what they show.

#include "framework/list_view.h"
#include "netconfig/adapter_entry.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "profiles/profile_list_entry.h"
#include "profiles/profile_record.h"
#include "profiles/profile_store.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::profiles {

using netconfig::AdapterEntry;

/// Indexes into the list's image list, by what the picture shows.
namespace list_image {
inline constexpr int kAntenna = 0;
inline constexpr int kComputer = 1;      ///< joins an ad hoc network
inline constexpr int kAccessPoint = 2;
inline constexpr int kNetworkCard = 3;
inline constexpr int kAdhocBuilder = 4;  ///< "adh": builds an ad hoc network
inline constexpr int kBandB = 5;
inline constexpr int kBandA = 6;
inline constexpr int kBandG = 7;
inline constexpr int kSignalWeakest = 8;    ///< one bar
inline constexpr int kSignalStrongest = 13; ///< six bars
inline constexpr int kBlank = 14;
inline constexpr int kEth = 15;
inline constexpr int kNotAvailable = 16;    ///< "N/A"
inline constexpr int kInUse = 17;           ///< check mark
inline constexpr int kSwitchOn = 18;        ///< ticked box
inline constexpr int kSwitchOff = 19;       ///< empty box
inline constexpr int kApplying = 20;        ///< turning arrows
inline constexpr int kCount = 21;
}  // namespace list_image

/// The list control's columns, as the view that owns them gives them.
class ListColumns {
 public:
  virtual ~ListColumns() = default;
  /// Deletes every column and inserts the columns for adapter `a` in the present
  /// switching mode (with the check-box column while it is shown for `a`).
  virtual void resetColumns(const AdapterEntry& a) = 0;
  /// Whether the check-box column (column 1) is shown now.
  virtual bool switchColumnShown() const = 0;
};

/// Which buttons of the main page a selection enables.
struct RowButtons {
  bool apply = false;
  bool edit = false;
  bool remove = false;
  bool moveUp = false;
  bool moveDown = false;
  bool operator==(const RowButtons&) const = default;
};

/// The profile editor's two first pages.
enum class EditorPage { wireless, tcpip };

/// The profile and status lines the main page shows for wired adapter `a` when its
/// list is loaded: the profile in effect and the adapter's status text, or what stands
/// in for them while the cable is out, the probe runs (`probing`) or no profile is in
/// effect. `text` gives the catalogue's texts.
struct WiredLines {
  std::string profile;
  std::string status;
  bool named = false;  ///< the profile line names the profile in effect
};
WiredLines wiredPageLines(const AdapterEntry& a, bool probing, const std::function<std::string(int)>& text);

/// The main page as the list's operations use it. The page implements it.
class ProfileListPage {
 public:
  virtual ~ProfileListPage() = default;
  /// The page's profile line ("Profile :") and status line ("Status :").
  virtual void showListLines(std::string_view profileLine, std::string_view statusLine) = 0;
  /// Enables or disables Apply (1031), Edit (1001), Delete (1034), Move Up (1040) and
  /// Move Down (1041).
  virtual void enableRowButtons(const RowButtons& buttons) = 0;
  /// Enables Add (1032) and the list (1039): the end of an apply.
  virtual void enableAddAndList() = 0;
  /// The connection state line after the radio was restarted (message 76).
  virtual void showConnectionLine(std::string_view text) = 0;
  /// Opens the editor on `record` (the list's own record, which outlives the editor's
  /// pages): the wireless page with the list's entries in list order, or the TCP/IP page
  /// with the main page as the page to return to (`entries` empty).
  virtual void openEditor(EditorPage page, ProfileRecord& record,
                          const std::vector<const ProfileListEntry*>& entries) = 0;
};

class ProfileList {
 public:
  /// What the list uses; everything referenced must outlive it.
  struct Ports {
    /// The page's list control 1039.
    framework::ListView& list;
    ListColumns& columns;
    ProfileStore& store;
    /// The registry the store works on (the list enumerates the root key's subkeys).
    platform::Registry& registry;
    /// `listLock` and `listRebuildEvent` of the engine's state.
    platform::CriticalSection& listLock;
    platform::Event& listRebuildEvent;
    /// Options: ManualSwitch (1 manual, 0 automatic) and ExclusiveMode.
    const std::atomic<uint32_t>& manualSwitch;
    const std::atomic<uint8_t>& exclusiveMode;
    /// The wired probe runs (the wired network analysis).
    const std::atomic<bool>& probeRunning;
    platform::Clock& clock;
    /// Catalogue text by number.
    std::function<std::string(int number)> text;
    /// Restarts a released radio (wireless control); null does nothing.
    std::function<void(AdapterEntry&)> restartRadio;
    /// The "list" trace channel; may be null.
    platform::Trace* trace = nullptr;
  };

  explicit ProfileList(Ports ports);
  ~ProfileList();
  ProfileList(const ProfileList&) = delete;
  ProfileList& operator=(const ProfileList&) = delete;

  /// The main page (null detaches). User-interface thread.
  void attachPage(ProfileListPage* page) { page_ = page; }

  /// Rebuilds the list for adapter `a` (which becomes the shown adapter): columns, rows
  /// from the registry in sort order, the in-use row and the page's two lines. False
  /// when a subkey of the root key is not a current-layout profile (profiles of the
  /// previous layout exist); the current-layout profiles are listed all the same.
  bool load(AdapterEntry& a);
  /// The shown adapter (null before the first load).
  AdapterEntry* shownAdapter() const { return shown_; }

  /// Move Up and Move Down: the selected row one place up or down, then every row's
  /// order renumbered from 0 (one registry transaction). Nothing at the ends.
  void moveUp();
  void moveDown();
  /// Delete: refuses the row in use, asks, then deletes the profile and its row.
  void remove();
  /// Add and Edit: prepare the editor's record and open its first page.
  void add();
  void edit();
  /// The list's item-changed notification: the row buttons follow the selection.
  void selectionChanged(const framework::Notification& n);
  /// The list's click (check-box column) and key-down (space) notifications.
  void click(const framework::Notification& n);
  void keyDown(const framework::Notification& n);
  /// Flips the Switch of row `row` as the check-box column does; ignored unless the
  /// shown adapter is the built-in wireless one in automatic switching and the row is
  /// ordered and supported.
  void toggleAutoSwitch(int row);
  /// Turns the Switch of profile `name` on as its check box does (nothing when on).
  void turnOnAutoSwitch(std::string_view name);

  /// Marks the row named `name` as in use and every other row as not (only when `a` is
  /// the shown adapter).
  void markInUse(const AdapterEntry& a, std::string_view name);
  /// Shows the applying picture on the row named `name` (empty: none), the check mark on
  /// the other in-use rows while `a`'s profile is in effect, blank on the rest (only
  /// when `a` is the shown adapter). Any thread.
  void markApplying(const AdapterEntry& a, std::string_view name);
  /// Enables Add and the list, and the row buttons as the selection decides.
  void enableControls();

  /// The selected entry into `out`; false when no row is selected.
  bool selected(ProfileListEntry& out) const;
  /// The entries in row order. The caller holds `listLock`.
  const std::vector<std::unique_ptr<ProfileListEntry>>& entriesLocked() const { return entries_; }
  /// Counts the changes of rows (load, move, delete). Read it under `listLock`.
  uint64_t generation() const { return generation_; }
  /// Column of the profile name (3, or 4 with the check-box column).
  int nameColumn() const;

  /// The editor's record, as the last add or edit prepared it.
  ProfileRecord& record() { return record_; }

  /// The sort of the list: negative puts `l` first.
  static int compare(const ProfileListEntry& l, const ProfileListEntry& r);
  /// Arms `a`'s switching timer so that the monitor checks a candidate at its next poll.
  static void armSwitchTimerSoon(AdapterEntry& a, uint32_t now);

 private:
  void clearRows();
  bool readRows(AdapterEntry& a, const std::string& activeName);
  void fillRow(int row, const ProfileListEntry& e);
  void showLines(AdapterEntry& a);
  void move(int from, int to);
  void renumber();
  void deleteRow(int row);
  void openEditorFor(AdapterEntry& a, bool wireless);
  bool switchColumnShown() const { return ports_.columns.switchColumnShown(); }
  void trace(const std::string& text) const;
  std::string text(int number) const { return ports_.text ? ports_.text(number) : std::string(); }
  int ask(const std::string& text, uint32_t flags) const;

  Ports ports_;
  ProfileListPage* page_ = nullptr;
  AdapterEntry* shown_ = nullptr;
  std::vector<std::unique_ptr<ProfileListEntry>> entries_;  ///< in row order
  uint64_t generation_ = 0;
  ProfileRecord record_;
};

}  // namespace qrv::profiles
