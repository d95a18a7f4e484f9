#pragma once
// The profile store: the readers of a profile key (for applying, for the list and for
// the editor), each with its own rules for values that cannot be read; the validity
// checks of an apply; the order numbers; the save of the editor's record; and the
// searches of automatic switching. Nothing is cached: every call opens, reads and
// closes the keys it needs, and copes with a key that disappears in between (it is
// skipped). See registry_layout.h for the layout.
//
// Threads: any thread may call the readers and searches (the engine's threads do);
// save and loadForEdit belong to the user-interface thread, which owns the editor's
// record. A save is one registry transaction, so a reader on another thread sees the
// profile as it was before the save or as it is after, never half of it.

#include "netconfig/adapter_entry.h"
#include "platform/data_protection.h"
#include "platform/registry.h"
#include "platform/trace.h"
#include "profiles/profile_list_entry.h"
#include "profiles/profile_markers.h"
#include "profiles/profile_record.h"
#include "profiles/registry_layout.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::profiles {

/// What the profile list reads of a profile (missing values already filled in by the
/// list's rules). Addresses in their registry form.
struct ListValues {
  uint32_t wireless = 0;        ///< 802.11NIC
  uint32_t order = kOrderAfterAll;
  // Wireless profiles.
  std::string ssid;
  uint32_t constructAdhoc = 0;
  uint32_t ibss = 0;
  uint32_t band = 0;
  std::optional<uint32_t> auth; ///< none: cannot be read, which counts as supported
  uint32_t autoSwitch = 0;
  // Every profile (a wired one needs DHCPIP and Ip).
  uint32_t dhcpIp = 1;
  uint32_t dhcpDns = 1;
  uint32_t ip = 0;
  uint32_t subnet = 0;
  uint32_t gateway = 0;
  uint32_t dns1 = 0;
};

/// The outcome of reading a subkey for the list.
enum class ListRead {
  listed,          ///< a profile of the kind asked for; the values are filled
  notListed,       ///< another kind, or a value the list needs cannot be read
  previousLayout,  ///< ProfileVer is not "3.0": a profile of the previous layout
  notOpened,       ///< the key does not open (gone since the enumeration)
};

class ProfileStore {
 public:
  /// What the store reaches; everything referenced must outlive the store.
  struct Ports {
    platform::Registry& registry;
    /// Machine-scope protection of KeyData.
    const platform::DataProtection& protection;
    /// Where the "profiles" trace lines go; may be null.
    platform::Trace* trace = nullptr;
    /// The program's adapter entries (forgetInUseName, save); may be empty.
    std::function<std::span<netconfig::AdapterEntry>()> adapters;
    /// ManualSwitch as the options hold it (1 manual, 0 automatic); null counts as 1.
    const std::atomic<uint32_t>* manualSwitch = nullptr;
    /// Catalogue text by number, for status texts written into an adapter entry; null
    /// leaves such texts empty.
    std::function<std::string(int number)> messageText;
  };

  explicit ProfileStore(Ports ports);

  ProfileMarkers& markers() { return markers_; }

  // ---- Readers.

  /// Reads profile `name` to apply it to `adapter`, checking it in this order: the key
  /// opens (else message::kNotExist); 802.11NIC reads (kDamaged) and equals the
  /// adapter's kind (kKindMismatch); for a wireless profile SSID, ConstructAdhoc, IBSS
  /// and 80211mode read (kDamaged), the adapter supports the band (kBandMismatch), and
  /// KeyData reads when Key and Encryption are both non-zero (kDamaged); Ip reads
  /// (kDamaged). Returns 0 when the profile can be applied, with `out` holding a copy
  /// of `adapter` carrying the profile's values (missing ones: DSConfig by band,
  /// Privacy, Auth, Encryption, Key 0, KeyData empty, DHCPIP and DHCPDNS 1, the other
  /// addresses 0, Printer empty); else the catalogue number of the reason.
  int readForApply(std::string_view name, const netconfig::AdapterEntry& adapter, ProfileRecord& out) const;

  /// Reads subkey `name` for the list of profiles of `kind` (1 wireless, 0 wired): a
  /// current-layout profile whose 802.11NIC equals `kind` and, for a wireless one,
  /// whose SSID, ConstructAdhoc, IBSS and 80211mode read, and for a wired one whose
  /// DHCPIP and Ip read, is listed with Order 0x7F000000, Switch 0, DHCPDNS 1 and
  /// Subnet, Gateway, Dns1 0 when those cannot be read.
  ListRead readForList(std::string_view name, uint32_t kind, ListValues& out) const;

  /// Fills the editor's `record` from list entry `entry` of adapter `adapter` (the one
  /// shown in the main window) and the profile's key: the copy of the adapter, name,
  /// previous name, edit mode (kEditExisting, with kEditActive too when the adapter is
  /// the built-in wireless one and the entry is in use), order and Switch from the
  /// entry, and for a wireless entry ConstructAdhoc, IBSS, band and SSID from it too;
  /// then the key's DSConfig, Privacy, Auth, Encryption, Key, KeyData (wireless) and
  /// the TCP/IP values, with the editor's defaults for what cannot be read (DSConfig by
  /// band, Key 1, DHCPIP and DHCPDNS 1, the rest 0 or empty). False, with the record
  /// filled from the entry only, when the key does not open ("Profile is not exist.").
  bool loadForEdit(const ProfileListEntry& entry, const netconfig::AdapterEntry& adapter,
                   ProfileRecord& record) const;

  /// A stored current-layout profile whose 802.11NIC reads, as the editor lists it.
  struct StoredProfile {
    std::string name;
    bool wireless = false;
  };
  /// Every such profile, in enumeration order (empty when the root key does not open).
  std::vector<StoredProfile> storedProfiles() const;
  /// The TCP/IP settings and printer of profile `name` for an import: DHCPIP and DHCPDNS
  /// 1, the addresses 0 and the printer empty when they cannot be read. False when the
  /// key does not open.
  bool readTcpip(std::string_view name, TcpipSettings& out) const;
  /// Whether a key named `name` exists below the root key.
  bool exists(std::string_view name) const;

  /// The Order of profile `name` as a signed number; -1 when the key or the value
  /// cannot be read.
  int32_t readOrder(std::string_view name) const;

  /// The order a newly ordered profile of `kind` (1 wireless, 0 wired) gets: 1 + the
  /// largest Order below 0x7F000000 (unsigned) among the current-layout profiles of
  /// that kind whose Order reads (1 when there is none); 0 when the root key does not
  /// open.
  uint32_t nextOrder(uint32_t kind) const;

  // ---- Whole profiles (export and import).

  /// The outcome of reading a whole profile.
  enum class WholeRead {
    read,            ///< `out` holds the profile
    previousLayout,  ///< ProfileVer is not "3.0": left to the conversion
    damaged,         ///< 802.11NIC, or for a wireless profile SSID, ConstructAdhoc, IBSS or 80211mode, does not read
    notOpened,       ///< the key does not open (gone since the enumeration)
  };
  /// Reads profile `name` with every value the save writes: Order as stored (0x7F000000
  /// when it does not read), Switch 0, and the editor's defaults for the rest (as
  /// loadForEdit). The key text is unprotected only when `withKey`; else it stays empty.
  WholeRead readWhole(std::string_view name, bool withKey, ProfileRecord& out) const;
  /// The name of every subkey of the root key that fits 30 bytes, in enumeration order.
  std::vector<std::string> subkeyNames() const;
  /// Stores every record as it is (names already checked, orders settled), each
  /// replacing a key of its name, in one registry transaction; the key text is stored
  /// protected as a save stores it. False, with nothing changed, when any step fails.
  bool saveAll(const std::vector<ProfileRecord>& records);

  // ---- Writers.

  enum class SaveResult {
    saved,        ///< show notice kNoticeSaved with the name, then reload the list
    writeFailed,  ///< show message::kWriteError; the profile stored before is as it was
  };

  /// Stores the editor's `record` (its order is settled here: -1 for a wireless ad
  /// hoc builder and a wired DHCP profile; a new ordered profile, or an edited one
  /// that was not ordered, gets nextOrder of its kind). A new profile replaces a key of
  /// the same name; an edited one replaces the key of its previous name, which is gone
  /// afterwards when the name changed. With kEditActive, ActiveProfile80211 becomes the
  /// name. Before that the in-use name (the new name for a new profile, the previous
  /// one for an edited) is forgotten by every adapter (forgetInUseName).
  ///
  /// All registry changes are one transaction: when any step fails (a name that is
  /// empty, longer than 30 bytes or holds a backslash; the key cannot be created; a
  /// value cannot be written) nothing of the save remains and writeFailed is returned;
  /// on success the key holds exactly the values of the current layout. The caller
  /// shows the message or notice and reloads the list (the window side of a save).
  SaveResult save(ProfileRecord& record);

  /// One row of the list for renumber(): its profile, whether it stands outside the
  /// switching order, and its order (updated when its key was rewritten).
  struct OrderRow {
    std::string name;
    bool unordered = false;
    int32_t order = 0;
  };

  /// Gives the rows, in list order, the orders 0, 1, 2, ... (-1 for an unordered row):
  /// Order is deleted and written anew in each key, all in one transaction. A key that
  /// does not open is left alone, and so is its row. Write failures are not reported
  /// (the orders stay as they were stored).
  void renumber(std::vector<OrderRow>& rows);

  /// Deletes profile `name` with all its subkeys; false when it could not be deleted.
  bool remove(std::string_view name);

  /// Writes Switch of profile `name`; a key that does not open is left alone.
  void writeSwitch(std::string_view name, uint32_t autoSwitch);

  /// Clears the profileName of every adapter entry whose profileName or
  /// lastAppliedName equals `name`.
  void forgetInUseName(std::string_view name);

  // ---- Searches of automatic switching.

  /// The next switching candidate for adapter `a` after order `threshold` (-1: from
  /// the start): with ManualSwitch 0, the current-layout profile with the smallest
  /// Order (signed) above `threshold` among those that are wireless (lowest byte of
  /// 802.11NIC non-zero), do not build an ad hoc network (lowest byte of
  /// ConstructAdhoc not 1), have a band `a` supports, an Order other than -1 and
  /// below 0x7FFFFFFF, and a non-zero Switch; every value must read. Among equal
  /// orders the first enumerated wins. Writes its name to `out` and returns true.
  bool findSwitchCandidate(const netconfig::AdapterEntry& a, std::string& out, int32_t threshold) const;

  /// False only when profile `profile` has an SSID that reads (at most 32 bytes) and
  /// differs from `ssid` (case-sensitive); a missing profile or value matches.
  bool ssidMatches(std::string_view ssid, std::string_view profile) const;

  /// Whether wireless adapter `a` is off the network of the profile it should be on:
  /// its profileName (not built-in; and built-in in manual mode without an active
  /// marker), ActiveProfile80211 (built-in), or the first switching candidate
  /// (built-in, automatic mode, no active marker). True when there is no such profile.
  bool isOffProfile(const netconfig::AdapterEntry& a) const;

  /// For a connected wired adapter `a`: clears its profileName and statusText, then
  /// takes the wired current-layout profile that matches its present TCP/IP state
  /// (address by DHCP or equal Ip, Subnet and Gateway; DNS by DHCP or equal Dns1) with
  /// the smallest Order (unsigned; the last enumerated among equals), writing its name
  /// and "In use" into the entry. A disconnected adapter is left alone.
  void matchWiredProfile(netconfig::AdapterEntry& a) const;

  /// The wired match of one profile read for the list: whether connected adapter `a`'s
  /// present TCP/IP state is that profile's (the rule of matchWiredProfile).
  static bool wiredProfileMatches(const ListValues& v, const netconfig::AdapterEntry& a);

 private:
  std::optional<std::string> readKeyData(const class OpenKey& key) const;
  /// DSConfig, Privacy, Auth, Encryption, Key and (with `withKey`) the key text of an
  /// open wireless profile key, with the editor's defaults; the band must be set.
  void readKeySettings(const class OpenKey& key, netconfig::AdapterEntry& w, bool withKey) const;
  /// The TCP/IP values and printer of an open profile key, with the editor's defaults
  /// (DHCPIP and DHCPDNS 1, the addresses 0, the printer empty) for what does not read.
  static void readTcpipValues(const class OpenKey& key, TcpipSettings& out);
  bool manualMode() const;
  bool writeProfile(platform::HKEY key, const ProfileRecord& record) const;
  /// The profile's key under `root` written afresh (removed, made, filled).
  bool rewriteProfile(platform::HKEY root, const ProfileRecord& record) const;

  Ports ports_;
  ProfileMarkers markers_;
  ProfileTrace trace_;
};

}  // namespace qrv::profiles
