/*
 * Checks two small functions that need no running program: the choice of a tray icon by signal
 * strength and the cutting of UTF-8 text to a byte limit.
 */
#include "platform/utf8.h"
#include "ui/system_tray.h"

#include <gtest/gtest.h>

namespace qrv::ui {
namespace {

// The weakest value of a band still gets that band's icon: -60 gives 168, -61 already 167.
TEST(SystemTray, SignalIconThresholds) {
  const std::pair<int, int> cases[] = {{-30, 170}, {-40, 170}, {-45, 169}, {-50, 169}, {-60, 168},
                                       {-61, 167}, {-70, 167}, {-80, 166}, {-81, 165}, {-90, 165}};
  for (auto [dBm, icon] : cases) EXPECT_EQ(CSystemTray::signalIcon(dBm), icon) << dBm;
}

TEST(Utf8, CutTo127BytesNeverInsideACharacter) {
  EXPECT_EQ(platform::cutUtf8(std::string(200, 'a'), 127).size(), 127u);
  EXPECT_EQ(platform::cutUtf8("short", 127), "short");
  const std::string korean = std::string(125, 'a') + "가나";  // 125 + 3 + 3 bytes
  EXPECT_EQ(platform::cutUtf8(korean, 127), std::string(125, 'a'));
  // 124 + 3 bytes fill the limit of 127 exactly, so the first character stays and the second goes.
  const std::string fits = std::string(124, 'a') + "가나";
  EXPECT_EQ(platform::cutUtf8(fits, 127), std::string(124, 'a') + "가");
}

}  // namespace
}  // namespace qrv::ui
