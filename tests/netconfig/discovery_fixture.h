#pragma once
// A small notebook with the program's driver channel opened on it and an adapter table
// over it, for the tests of discovery and of what builds on the table.

#include "driver/driver_channel.h"
#include "netconfig/adapter_table.h"
#include "tests/sim/notebook_builder.h"
#include "tests/sim/sim_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qrv::netconfig::testing {

using sim::test::Notebook;

/// One `[[adapters]]` entry of a scenario.
inline std::string adapter(const std::string& id, int n, const std::string& description, const std::string& kind,
                    const std::string& extra = "") {
  char guid[64];
  std::snprintf(guid, sizeof guid, "{%08d-0000-0000-0000-000000000000}", n);
  return sim::test::NotebookBuilder()
      .adapter({.id = id, .guid = guid, .description = description, .kind = kind, .more = extra})
      .toml();
}

/// A notebook, the program's driver channel opened on it and the table.
class Discovery {
 public:
  explicit Discovery(const std::string& toml)
      : book(toml),
        channel(driver::DriverChannel::Ports{book.clock, book.nb().deviceFiles(), book.nb().serviceManager(), book.handles}),
        table(AdapterTable::Ports{channel, *book.registry, book.nb().ipHelper(), book.nb().bindingOrder(), book.trace,
                                  [](int n) { return "text " + std::to_string(n); }}) {
    EXPECT_TRUE(channel.open());
  }

  /// "description:wireless|wired[:built-in]" of every entry, in slot order.
  std::vector<std::string> slots() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < table.count(); ++i) {
      const AdapterEntry& e = table.at(i);
      out.push_back(e.description.get() + (e.wireless != 0 ? ":wireless" : ":wired") + (e.builtIn != 0 ? ":built-in" : ""));
    }
    return out;
  }

  Notebook book;
  driver::DriverChannel channel;
  AdapterTable table;
};

}  // namespace qrv::netconfig::testing
