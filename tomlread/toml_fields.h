#pragma once
// Reading one TOML table field by field (the scenario files, the profile files): each
// read checks the type and range, every key of the table must be read by someone (an
// unread key is an unknown key), and the first failure is kept as
// "FILE:LINE: key 'PATH': WHAT".

#include "tomlread/addresses.h"

#include <toml++/toml.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qrv::tomlread {

/// The errors of one parse: the first as a message, and with `every` set all of them,
/// for a reader that reports every problem of a file at once.
struct ParseErrors {
  struct Problem {
    uint32_t line = 0;
    std::string path;
    std::string what;
  };
  std::string source;
  std::string first;
  bool every = false;
  std::vector<Problem> all;  ///< filled only with `every`
  bool failed() const { return !first.empty(); }
  /// Whether reading stops here: at the first error unless every error is wanted.
  bool stop() const { return !every && failed(); }
  /// The message names the file `node` came from (a scenario's base contributes nodes
  /// of its own file), else `source`.
  void fail(const toml::node& node, const std::string& path, const std::string& what);
};

/// The line a node starts on (0 when unknown).
uint32_t lineOf(const toml::node& node);

class TomlFields {
 public:
  /// Reads `table`, known in messages as `path` ("" for the top level). A read of a
  /// key that is there but does not fit is reported and leaves `out` as it was.
  TomlFields(const toml::table& table, std::string path, ParseErrors& errors);

  void boolean(const char* key, bool& out);
  void u32(const char* key, uint32_t& out, uint32_t min = 0, uint32_t max = 0xFFFFFFFFu);
  void u64(const char* key, uint64_t& out);
  void i32(const char* key, int32_t& out, int32_t min, int32_t max);
  /// False when the key is there but is no text within `maxBytes` (reported).
  bool text(const char* key, std::string& out, size_t maxBytes = 1024);
  /// False when the key is there but is no IPv4 address (reported).
  bool ip(const char* key, Ip& out);
  void ipList(const char* key, std::vector<Ip>& out);
  void mac(const char* key, Mac& out);
  /// False when the key is there but is no list of texts (reported).
  bool textList(const char* key, std::vector<std::string>& out);
  void u32List(const char* key, std::vector<uint32_t>& out);
  /// A text that must be one of `names`; `out` receives the value paired with it.
  void choice(const char* key, const std::vector<std::pair<const char*, uint32_t>>& names,
              uint32_t& out);
  /// Requires `key` to be present (reports it missing otherwise).
  bool require(const char* key);
  /// Each table of the array `key`, with its path "key[i]".
  void tables(const char* key, const std::function<void(TomlFields&, uint32_t index)>& each);
  /// The sub-table `key`, if present.
  void table(const char* key, const std::function<void(TomlFields&)>& body);
  /// Whether the table has `key`.
  bool has(const char* key) const { return table_.contains(key); }
  /// The line of `key`, or of the table when it is absent.
  uint32_t lineOfKey(const char* key) const;
  const std::string& path() const { return path_; }

  /// Reports every key nobody read as unknown.
  void finish();

  /// Reports `what` about `key`.
  void fail(const char* key, const std::string& what);
  /// Reports `what` about `key` and counts it as read (not also unknown).
  void refuse(const char* key, const std::string& what);

 private:
  const toml::node* node(const char* key);
  std::string keyPath(const std::string& key) const;

  const toml::table& table_;
  std::string path_;
  ParseErrors& errors_;
  std::set<std::string> read_;
};

}  // namespace qrv::tomlread
