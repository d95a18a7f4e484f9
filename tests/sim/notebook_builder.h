#pragma once
// The scenario text of a small test notebook, put together from named parts: the
// machine, the segments, the networks in range, printers, the adapters present, the
// binding order, and what the registry holds at the start (markers, options, stored
// profiles). Each part brings its own TOML lines; the builder puts them under their
// headers, in one fixed order, so a test names only what it is about.

#include <optional>
#include <string>
#include <vector>

namespace qrv::sim::test {

/// One `[[adapters]]` entry; an empty field is left out.
struct AdapterSpec {
  std::string id = {};
  std::string guid = {};
  std::string description = {};
  std::string kind = {};  ///< "wireless" or "wired"
  std::string pnpId = {};  ///< written as a literal string: backslashes stay as they are
  std::string connection = {};
  std::string bands = {};  ///< a TOML list, as `["b", "g"]`
  std::optional<std::string> cable = {};  ///< the segment its cable is in ("": a cable line naming none)
  std::string more = {};  ///< further lines of the entry
};

/// One `[[networks]]` entry: `more` holds its other lines (`segment`, `in_range = false`,
/// keys, signal).
struct NetworkSpec {
  std::string ssid = {};
  std::string bssid = {};
  int channel = 1;
  std::string more = {};
};

/// One `[[stored.profiles]]` entry: `more` holds its lines after name and kind.
struct ProfileSpec {
  std::string name = {};
  std::string kind = {};
  std::string more = {};
};

class NotebookBuilder {
 public:
  /// The `[machine]` section's lines (none given: no section).
  NotebookBuilder& machine(std::string lines) {
    machine_ = std::move(lines);
    return *this;
  }
  /// The `[driver]` section's lines (none given: no section).
  NotebookBuilder& driver(std::string lines) {
    driver_ = std::move(lines);
    return *this;
  }
  /// The `[timing]` section's lines (none given: no section).
  NotebookBuilder& timing(std::string lines) {
    timing_ = std::move(lines);
    return *this;
  }
  /// A network segment behind `gateway`; `more` are its other lines (its DHCP server,
  /// hosts, traffic).
  NotebookBuilder& segment(const std::string& name, const std::string& gateway,
                           const std::string& more = "traffic_ms = 0") {
    segments_ += "\n[[segments]]\nname = \"" + name + "\"\ngateway = \"" + gateway + "\"\n" + lines(more);
    return *this;
  }
  /// A network in the air (in range unless its lines say otherwise).
  NotebookBuilder& network(const NetworkSpec& n) {
    networks_ += "\n[[networks]]\nssid = \"" + n.ssid + "\"\nbssid = \"" + n.bssid +
                 "\"\nchannel = " + std::to_string(n.channel) + "\n" + lines(n.more);
    return *this;
  }
  /// A printer of the spooler, the default one if `isDefault`.
  NotebookBuilder& printer(const std::string& name, bool isDefault = false) {
    printers_ += "\n[[printers]]\nname = \"" + name + "\"\n" + (isDefault ? "default = true\n" : "");
    return *this;
  }
  /// An adapter present; adapters take their slots in the order they are added.
  NotebookBuilder& adapter(const AdapterSpec& a) {
    adapters_ += "\n[[adapters]]\nid = \"" + a.id + "\"\nguid = \"" + a.guid + "\"\ndescription = \"" +
                 a.description + "\"\nkind = \"" + a.kind + "\"\n";
    if (!a.pnpId.empty()) adapters_ += "pnp_id = '" + a.pnpId + "'\n";
    if (!a.connection.empty()) adapters_ += "connection = \"" + a.connection + "\"\n";
    if (!a.bands.empty()) adapters_ += "bands = " + a.bands + "\n";
    if (a.cable) adapters_ += "cable = \"" + *a.cable + "\"\n";
    adapters_ += lines(a.more);
    return *this;
  }
  /// The binding order by adapter ids.
  NotebookBuilder& binding(const std::vector<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "\"" : ", \"") + id + "\"";
    binding_ = "\n[binding]\norder = [" + list + "]\n";
    return *this;
  }
  /// The `[stored]` section's own lines: the active and candidate markers.
  NotebookBuilder& markers(std::string lines) {
    markers_ = std::move(lines);
    return *this;
  }
  /// The stored options' lines (given, even empty: the section is written).
  NotebookBuilder& options(std::string lines) {
    options_ = std::move(lines);
    return *this;
  }
  /// A profile stored in the registry at the start.
  NotebookBuilder& profile(const ProfileSpec& p) {
    profiles_ += "\n[[stored.profiles]]\nname = \"" + p.name + "\"\nkind = \"" + p.kind + "\"\n" + lines(p.more);
    return *this;
  }
  /// Whole sections after all the rest (a timeline, stored keys, services).
  NotebookBuilder& then(const std::string& toml) {
    then_ += "\n" + toml + "\n";
    return *this;
  }

  std::string toml() const {
    std::string out;
    if (machine_) out += "[machine]\n" + lines(*machine_);
    if (driver_) out += "\n[driver]\n" + lines(*driver_);
    if (timing_) out += "\n[timing]\n" + lines(*timing_);
    out += segments_ + networks_ + printers_ + adapters_ + binding_;
    if (markers_) out += "\n[stored]\n" + lines(*markers_);
    if (options_) out += "\n[stored.options]\n" + lines(*options_);
    return out + profiles_ + then_;
  }
  operator std::string() const { return toml(); }  // NOLINT: a builder stands where the text does

 private:
  static std::string lines(const std::string& text) {
    return text.empty() || text.back() == '\n' ? text : text + "\n";
  }

  std::optional<std::string> machine_, driver_, timing_, markers_, options_;
  std::string segments_, networks_, printers_, adapters_, binding_, profiles_, then_;
};

/// One `[[timeline]]` entry: `action` at `ms` into the run; `more` are its other lines.
inline std::string timelineAt(int ms, const std::string& action, const std::string& more = "") {
  return "\n[[timeline]]\nat_ms = " + std::to_string(ms) + "\naction = \"" + action + "\"\n" + more + "\n";
}

/// A wired profile with a fixed address in a /24 and that segment's gateway, probed in
/// `order`.
inline ProfileSpec fixedWiredProfile(const std::string& name, const std::string& ip, const std::string& gateway,
                                     int order) {
  return {name, "wired",
          "dhcp = false\nip = \"" + ip + "\"\nsubnet = \"255.255.255.0\"\ngateway = \"" + gateway +
              "\"\norder = " + std::to_string(order)};
}

}  // namespace qrv::sim::test
