// Loading a library by the name the program knows it by.

#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include "platform/machine_facts.h"

namespace qrv::platform {
namespace {

// The extension is dropped in either case, the rest is lowercased and wrapped as lib*.so; a bare
// name such as "x" is accepted too. An empty result means refused: no base name, a path separator
// of either kind, or another extension.
TEST(SharedLibrary, FileNameMapping) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"tunnelux.dll", "libtunnelux.so"}, {"Tunnelux.DLL", "libtunnelux.so"}, {"x", "libx.so"},
      {"wtsapi32.dll", "libwtsapi32.so"}, {"", ""},  {".dll", ""},         {"a/b.dll", ""},
      {"..\\x.dll", ""},                   {"x.drv", ""}, {"libx.so", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SharedLibrary::linuxFileName(c.in), c.out) << c.in;
}

// Cuts at the last slash and drops it, so "/a/b/prog" gives "/a/b"; the expected path below adds
// the slash again.
std::string programDir() {
  std::string path = RealMachineFacts().programPath();
  return path.substr(0, path.rfind('/'));
}

TEST(SharedLibrary, LoadsBesideTheProgramLooksUpSymbolsAndUnloads) {
  std::string error;
  auto lib = SharedLibrary::load("QrvTestLib.dll", programDir(), &error);
  ASSERT_TRUE(lib) << error;
  EXPECT_EQ(lib->path(), programDir() + "/libqrvtestlib.so");
  using Fn = int (*)(int);
  auto twice = reinterpret_cast<Fn>(lib->symbol("qrvTestTwice"));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice(21), 42);
  EXPECT_EQ(lib->symbol("NoSuchEntryPoint"), nullptr);
  // Unloads the library before the failing lookups; `twice` must not be called after this.
  lib.reset();

  // Not beside the program: the usual search is tried, and a missing one fails.
  EXPECT_FALSE(SharedLibrary::load("qrvtestlib.dll", "/nonexistent", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(SharedLibrary::load("qrv-no-such-library.dll", programDir()));
  EXPECT_FALSE(SharedLibrary::load("../qrvtestlib.dll", programDir()));
}

TEST(SharedLibrary, FallsBackToTheSystemSearch) {
  auto lib = SharedLibrary::load("sodium.dll", "/nonexistent");
  ASSERT_TRUE(lib) << "libsodium.so from the development package";
  // A library found by the system search reports just its file name, whereas one found beside the
  // program reports its full path.
  EXPECT_EQ(lib->path(), "libsodium.so");
  EXPECT_NE(lib->symbol("sodium_init"), nullptr);
}

}  // namespace
}  // namespace qrv::platform
