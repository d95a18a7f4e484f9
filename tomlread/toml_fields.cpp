/*
 * Reads typed values out of a parsed TOML table and reports what does not fit, with file, line and
 * dotted key path. The readers take a key and an output: an absent key leaves the output at the
 * caller's default, and a value of the wrong kind is reported through the shared ParseErrors
 * instead of thrown. Looking a key up also notes it as read, and finish() later reports the keys
 * nobody asked for, so it has to run after the last read. Nested tables get their own TomlFields
 * with a longer path and the same error collector.
 */
#include "tomlread/toml_fields.h"

#include "platform/ip_helper.h"

#include <cstdio>

namespace qrv::tomlread {

void ParseErrors::fail(const toml::node& node, const std::string& path, const std::string& what) {
  // Comes before the early return, so that with `every` set the later problems are still
  // collected, while `first` keeps the earliest one.
  if (every) all.push_back(Problem{lineOf(node), path, what});
  if (failed()) return;
  // A node that carries its own source path is reported under it; otherwise the collector's
  // general source name is used.
  const std::string& file = node.source().path ? *node.source().path : source;
  first = file + ":" + std::to_string(lineOf(node)) + ": key '" + path + "': " + what;
}

uint32_t lineOf(const toml::node& node) { return static_cast<uint32_t>(node.source().begin.line); }

TomlFields::TomlFields(const toml::table& table, std::string path, ParseErrors& errors)
    : table_(table), path_(std::move(path)), errors_(errors) {}

// The root has an empty path and adds no dot, so a key "port" stays "port" there and becomes
// "net.port" inside the table "net".
std::string TomlFields::keyPath(const std::string& key) const {
  return path_.empty() ? key : path_ + "." + key;
}

uint32_t TomlFields::lineOfKey(const char* key) const {
  const toml::node* n = table_.get(key);
  return n != nullptr ? lineOf(*n) : lineOf(table_);
}

void TomlFields::fail(const char* key, const std::string& what) {
  // An absent key has no position of its own, so the problem is placed at the line of the table
  // that should hold it.
  const toml::node* n = table_.get(key);
  errors_.fail(n != nullptr ? *n : static_cast<const toml::node&>(table_), keyPath(key), what);
}

void TomlFields::refuse(const char* key, const std::string& what) {
  // Marking the key as read keeps finish() from reporting it a second time as unknown.
  read_.insert(key);
  fail(key, what);
}

const toml::node* TomlFields::node(const char* key) {
  read_.insert(key);
  return table_.get(key);
}

// Only checks presence and does not mark the key as read; the caller still has to read it, or
// finish() reports it as unknown.
bool TomlFields::require(const char* key) {
  if (table_.contains(key)) return true;
  fail(key, "missing");
  return false;
}

void TomlFields::boolean(const char* key, bool& out) {
  const toml::node* n = node(key);
  if (n == nullptr) return;
  // value<bool>() also converts integers, so the type check is what refuses `key = 1`.
  if (auto v = n->value<bool>(); v && n->is_boolean()) {
    out = *v;
  } else {
    fail(key, "expected true or false");
  }
}

void TomlFields::u64(const char* key, uint64_t& out) {
  const toml::node* n = node(key);
  if (n == nullptr) return;
  // The type is tested first, so the dereference always finds a value. TOML integers are signed
  // 64-bit, which makes a check for negatives enough before the cast.
  if (!n->is_integer() || *n->value<int64_t>() < 0) {
    fail(key, "expected a whole number of at least 0");
    return;
  }
  out = static_cast<uint64_t>(*n->value<int64_t>());
}

void TomlFields::u32(const char* key, uint32_t& out, uint32_t min, uint32_t max) {
  const toml::node* n = node(key);
  if (n == nullptr) return;
  const int64_t v = n->is_integer() ? *n->value<int64_t>() : -1;
  // Compared in 64 bits before narrowing: 4294967296 is refused here instead of wrapping to 0.
  if (!n->is_integer() || v < static_cast<int64_t>(min) || v > static_cast<int64_t>(max)) {
    fail(key, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return;
  }
  out = static_cast<uint32_t>(v);
}

void TomlFields::i32(const char* key, int32_t& out, int32_t min, int32_t max) {
  const toml::node* n = node(key);
  if (n == nullptr) return;
  // Widened before the subtraction, so that the lowest 32-bit value as `min` does not overflow.
  const int64_t v = n->is_integer() ? *n->value<int64_t>() : int64_t{min} - 1;
  if (!n->is_integer() || v < min || v > max) {
    fail(key, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return;
  }
  out = static_cast<int32_t>(v);
}

// False means that a problem was reported; an absent key gives true and leaves `out` alone. The
// limit counts bytes, not characters.
bool TomlFields::text(const char* key, std::string& out, size_t maxBytes) {
  const toml::node* n = node(key);
  if (n == nullptr) return true;
  if (!n->is_string()) {
    fail(key, "expected a text");
    return false;
  }
  const std::string& s = n->as_string()->get();
  if (s.size() > maxBytes) {
    fail(key, "text longer than " + std::to_string(maxBytes) + " bytes");
    return false;
  }
  out = s;
  return true;
}

namespace {
bool parseMac(const std::string& s, Mac& out) {
  unsigned b[6];
  char tail = 0;
  // Six pairs and five colons make 17 characters, which rules out one-digit groups that sscanf
  // would accept. `out` is written only once all six have been read.
  if (s.size() != 17 || std::sscanf(s.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2],
                                    &b[3], &b[4], &b[5], &tail) != 6) {
    return false;
  }
  for (int i = 0; i < 6; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(b[i]);
  return true;
}
}  // namespace

bool TomlFields::ip(const char* key, Ip& out) {
  std::string s;
  // text() also returns true for an absent key, so without this check the empty string would be
  // parsed and reported as a bad address.
  if (!has(key)) return true;
  if (!text(key, s)) return false;
  auto v = platform::ipv4FromText(s);
  if (!v) {
    fail(key, "expected an IPv4 address such as \"192.168.0.1\"");
    return false;
  }
  out = *v;
  return true;
}

void TomlFields::mac(const char* key, Mac& out) {
  std::string s;
  if (!has(key)) return;
  if (!text(key, s)) return;
  if (!parseMac(s, out)) fail(key, "expected a station address such as \"00:0C:F1:12:34:56\"");
}

bool TomlFields::textList(const char* key, std::vector<std::string>& out) {
  const toml::node* n = node(key);
  if (n == nullptr) return true;
  const toml::array* arr = n->as_array();
  if (arr == nullptr) {
    fail(key, "expected a list of texts");
    return false;
  }
  // Cleared only once the value is known to be a list, so a list in the file replaces the defaults
  // rather than adding to them.
  out.clear();
  for (const toml::node& item : *arr) {
    if (!item.is_string()) {
      fail(key, "expected a list of texts");
      return false;
    }
    out.push_back(*item.value<std::string>());
  }
  return true;
}

void TomlFields::u32List(const char* key, std::vector<uint32_t>& out) {
  const toml::node* n = node(key);
  if (n == nullptr) return;
  const toml::array* arr = n->as_array();
  out.clear();
  // A null `arr` serves as the failure mark for both a value that is no list and a bad item, so
  // both end in the one message below.
  for (size_t i = 0; arr != nullptr && i < arr->size(); ++i) {
    const toml::node& item = *arr->get(i);
    if (!item.is_integer() || *item.value<int64_t>() < 0 || *item.value<int64_t>() > 0xFFFFFFFFll) {
      arr = nullptr;
      break;
    }
    out.push_back(static_cast<uint32_t>(*item.value<int64_t>()));
  }
  if (arr == nullptr) fail(key, "expected a list of whole numbers from 0 to 4294967295");
}

void TomlFields::ipList(const char* key, std::vector<Ip>& out) {
  std::vector<std::string> texts;
  if (!has(key)) return;
  if (!textList(key, texts)) return;
  out.clear();
  for (const std::string& t : texts) {
    auto v = platform::ipv4FromText(t);
    if (!v) {
      // Names the offending text, since the key alone does not tell which entry of the list is
      // wrong.
      fail(key, "\"" + t + "\" is not an IPv4 address");
      return;
    }
    out.push_back(*v);
  }
}

void TomlFields::choice(const char* key, const std::vector<std::pair<const char*, uint32_t>>& names,
                        uint32_t& out) {
  std::string s;
  if (!has(key)) return;
  if (!text(key, s)) return;
  std::string allowed;
  for (const auto& [name, value] : names) {
    if (s == name) {
      out = value;
      return;
    }
    // Collects the names tried so far; the list is complete exactly when none matched and the
    // message needs it.
    allowed += allowed.empty() ? std::string(name) : std::string(", ") + name;
  }
  fail(key, "\"" + s + "\" is not one of " + allowed);
}

void TomlFields::tables(const char* key, const std::function<void(TomlFields&, uint32_t)>& each) {
  const toml::node* n = node(key);
  if (n == nullptr) return;
  const toml::array* arr = n->as_array();
  if (arr == nullptr || !arr->is_array_of_tables()) {
    fail(key, "expected an array of tables ([[" + std::string(key) + "]])");
    return;
  }
  uint32_t i = 0;
  for (const toml::node& item : *arr) {
    if (errors_.stop()) return;
    // The index goes into the path, so a problem in the second entry of "ap" reads "ap[1].key".
    // Each entry gets its own record of read keys and is finished before the next one starts.
    TomlFields fields(*item.as_table(), keyPath(key) + "[" + std::to_string(i) + "]", errors_);
    each(fields, i);
    fields.finish();
    ++i;
  }
}

void TomlFields::table(const char* key, const std::function<void(TomlFields&)>& body) {
  const toml::node* n = node(key);
  if (n == nullptr) return;
  if (!n->is_table()) {
    fail(key, "expected a table ([" + std::string(key) + "])");
    return;
  }
  TomlFields fields(*n->as_table(), keyPath(key), errors_);
  body(fields);
  fields.finish();
}

void TomlFields::finish() {
  for (const auto& [k, v] : table_) {
    if (errors_.stop()) return;
    const std::string name(k.str());
    // Reported at the value's own node, so the line is that of the unknown key and not of the
    // table.
    if (read_.count(name) == 0) errors_.fail(v, keyPath(name), "unknown key");
  }
}

}  // namespace qrv::tomlread
