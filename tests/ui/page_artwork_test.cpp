// The pages' bitmaps as the program loads them: each exists with the size its users cut
// it by (the status strip takes the left 20 x 17 of the list pictures, the gauge draws
// its fill 2 pixels inside its frame), on the white mask colour, and not blank.

#include "framework/resources.h"
#include "tests/framework/framework_fixture.h"
#include "tests/ui/program_application.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

struct Expected {
  int id;
  int width;
  int height;
  bool blank;  ///< nothing but the mask colour
};

constexpr Expected kBitmaps[] = {
    {135, 161, 9, false},  {137, 65, 17, false}, {138, 65, 17, false}, {141, 65, 17, false},
    {142, 65, 17, false},  {143, 65, 17, false}, {144, 65, 17, false}, {145, 65, 17, false},
    {146, 65, 17, false},  {147, 65, 17, false}, {149, 65, 17, false}, {150, 65, 17, false},
    {152, 165, 13, false}, {156, 65, 17, false}, {157, 65, 17, false}, {158, 65, 17, false},
    {159, 65, 17, true},   {160, 65, 17, false}, {179, 65, 17, false}, {186, 65, 17, false},
    {192, 65, 17, false},  {193, 65, 17, false}, {201, 65, 17, false}, {207, 577, 52, false},
    {208, 65, 17, false},  {209, 65, 17, false}, {210, 65, 17, false}, {211, 65, 17, false},
    {212, 16, 16, false},  {213, 16, 16, false}, {214, 32, 32, false}, {215, 16, 16, false},
    {219, 577, 52, false},
};

int maskedPixels(const QImage& image, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
  return count;
}

class PageArtwork : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qrv::framework::testing::qtApp(); }
  void SetUp() override { ASSERT_TRUE(qrv::ui::testing::addProgramResources(resources_)); }
  qrv::framework::ResourceTable resources_;
};

TEST_F(PageArtwork, EveryBitmapHasItsSizeAndContent) {
  for (const Expected& e : kBitmaps) {
    SCOPED_TRACE("bitmap " + std::to_string(e.id));
    const QImage image = resources_.bitmap(e.id);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), e.width);
    EXPECT_EQ(image.height(), e.height);
    const int area = e.width * e.height;
    const int masked = maskedPixels(image, image.rect());
    if (e.blank) {
      EXPECT_EQ(masked, area);
    } else {
      EXPECT_LT(masked, area);
    }
  }
}

// What a 22-pixel image column and the status strip show is the left 20 x 17: each list
// picture but the signal bars and the blank one draws there, and the mask shows round it.
TEST_F(PageArtwork, ListPicturesDrawInTheirLeftTwentyPixels) {
  for (int id : {137, 138, 141, 142, 143, 156, 157, 158, 160, 179, 186, 192, 193, 201, 208, 209, 210, 211}) {
    SCOPED_TRACE("bitmap " + std::to_string(id));
    const QImage image = resources_.bitmap(id);
    ASSERT_FALSE(image.isNull());
    EXPECT_LT(maskedPixels(image, QRect(0, 0, 20, 17)), 20 * 17);
    EXPECT_EQ(maskedPixels(image, QRect(20, 0, 45, 17)), 45 * 17);
  }
}

}  // namespace
