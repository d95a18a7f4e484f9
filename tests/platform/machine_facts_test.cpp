// Machine facts: the administrator and locale rules, the program path.

#include "platform/machine_facts.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace qrv::platform {
namespace {

// User 0 is an administrator even with no groups. Anyone else needs a group named exactly sudo,
// wheel or admin; the last row shows that longer names, a capital letter and "adm" do not match.
TEST(MachineFacts, AdministratorRule) {
  struct Case {
    uid_t euid;
    std::vector<std::string> groups;
    bool admin;
  } cases[] = {
      {0, {}, true},
      {1000, {"users"}, false},
      {1000, {"users", "sudo"}, true},
      {1000, {"wheel"}, true},
      {1000, {"admin", "users"}, true},
      {1000, {"sudoers", "wheels", "Admin", "adm"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RealMachineFacts::administratorFrom(c.euid, c.groups), c.admin)
        << "uid " << c.euid << " groups " << ::testing::PrintToString(c.groups);
  }
}

// The first value that is neither null nor empty decides, in the order LC_ALL, LC_MESSAGES, LANG,
// so "C" hides a Korean LANG. Its language part, up to "_", "." or "@", must be exactly "ko",
// which is why "kok_IN" is not Korean. Anything else, or nothing set, gives English.
TEST(MachineFacts, LocaleRule) {
  struct Case {
    const char *lcAll, *lcMessages, *lang;
    uint32_t id;
  } cases[] = {
      {nullptr, nullptr, nullptr, kLocaleEnglishUs},
      {nullptr, nullptr, "ko_KR.UTF-8", kLocaleKorean},
      {nullptr, nullptr, "ko", kLocaleKorean},
      {"ko_KR.eucKR", "en_US.UTF-8", "en_US.UTF-8", kLocaleKorean},
      {"", "ko_KR", "en_US", kLocaleKorean},       // empty LC_ALL does not count
      {"en_US.UTF-8", "ko_KR", "ko_KR", kLocaleEnglishUs},
      {nullptr, "C", "ko_KR.UTF-8", kLocaleEnglishUs},
      {nullptr, nullptr, "kok_IN", kLocaleEnglishUs},  // Konkani
      {nullptr, nullptr, "ko.UTF-8", kLocaleKorean},
      {nullptr, nullptr, "ko@euro", kLocaleKorean},
      {nullptr, nullptr, "de_DE", kLocaleEnglishUs},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RealMachineFacts::localeIdFrom(c.lcAll, c.lcMessages, c.lang), c.id)
        << (c.lcAll ? c.lcAll : "-") << " / " << (c.lcMessages ? c.lcMessages : "-") << " / "
        << (c.lang ? c.lang : "-");
  }
}

TEST(MachineFacts, RealFactsOfThisProcess) {
  RealMachineFacts facts;
  EXPECT_EQ(facts.osMajorVersion(), 5u);
  EXPECT_EQ(RealMachineFacts(6).osMajorVersion(), 6u);
  std::string path = facts.programPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // This ties the test to the name of its own binary: renaming that makes the check fail.
  EXPECT_NE(path.find("platform_machine_tests"), std::string::npos) << path;
  // Another user may or may not belong to an administrators' group, so the answer is known
  // beforehand for root alone.
  if (::geteuid() == 0) {
    EXPECT_TRUE(facts.isAdministrator());
  }
  // The value depends on the environment the test runs in, so either of the two is accepted.
  uint32_t id = facts.localeId();
  EXPECT_TRUE(id == kLocaleKorean || id == kLocaleEnglishUs);
}

}  // namespace
}  // namespace qrv::platform
