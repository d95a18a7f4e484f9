// Resources: the template and menu text format, lookups by number and language, the
// embedded artwork and image lists with their mask colour.

#include "framework_fixture.h"

#include "framework/menu.h"

namespace qrv::framework::testing {
namespace {

// Feeds resource text to a ResourceTable and checks the parsed dialogs and menus, the exact error
// texts and the lookup by number and language, then reads artwork and menus through the fixture's
// resources_. The first three tests fill tables of their own from text in the test, while the
// DemoResourcesTest cases depend on the numbers of the loaded resources, such as bitmap 920, icon
// 930 and menu 911. ImageList and Menu are built from those resources and then followed through
// additions, removals and changes.
TEST(ResourceTextTest, ParsesADialogWithEveryAttribute) {
  ResourceTable t;
  std::string error;
  // The raw string keeps its backslashes, so the parser receives \" and \n as two characters and
  // must decode them itself.
  ASSERT_TRUE(t.addSource(R"(# a comment
dialog 185 1042 "설정 \"페이지\""
  font 9 "굴림"
  size 200 100
  class "QRV3Option"
  style popup caption 0x4
  control edit 1002 70 5 100 12 "a\nb" tabstop group limit=16 password readonly number
  control updown 1010 1 2 3 4 "" range=-5:10 hidden disabled
  control picture 1013 1 2 3 4 "" image=920 style=0x80 default
  control combo 1008 1 2 3 4 "" sort noprefix   # trailing comment
end
)", &error)) << error;
  const DialogTemplate* d = t.dialog(185, 1042);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->caption, "설정 \"페이지\"");
  EXPECT_EQ(d->fontPoints, 9);
  EXPECT_EQ(d->fontFace, "굴림");
  EXPECT_EQ(d->className, "QRV3Option");
  // Style words and bare numbers are OR-ed into one value.
  EXPECT_EQ(d->style, kWsPopup | kWsCaption | 0x4u);
  ASSERT_EQ(d->controls.size(), 4u);
  const ControlTemplate& e = d->controls[0];
  EXPECT_EQ(e.kind, ControlKind::Edit);
  EXPECT_EQ(e.text, "a\nb");
  // tabstop, group and limit go to fields of their own, so the style must equal these three bits
  // exactly.
  EXPECT_EQ(e.style, kEsPassword | kEsReadOnly | kEsNumber);
  EXPECT_TRUE(e.tabStop && e.group);
  EXPECT_EQ(e.limit, 16);
  const ControlTemplate& u = d->controls[1];
  EXPECT_EQ(u.low, -5);
  EXPECT_EQ(u.high, 10);
  EXPECT_TRUE(u.hidden && u.disabled);
  EXPECT_EQ(d->controls[2].image, 920);
  EXPECT_EQ(d->controls[2].style, 0x80u);
  EXPECT_TRUE(d->controls[2].isDefault);
  // noprefix sets its bit on a combo too; the word is not tied to one control kind.
  EXPECT_EQ(d->controls[3].style, kCbsSort | kSsNoPrefix);
}

TEST(ResourceTextTest, FaultsNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"dialog 1 1033 \"x\"\n  size 1\nend", "line 2: size needs: size W H"},
      {"dialog 1 1033 \"x\n", "line 1: unterminated text"},
      {"dialog 1 1033 \"x\"\n  control knob 1 0 0 1 1 \"\"\nend", "line 2: unknown control kind 'knob'"},
      {"dialog 1 1033 \"x\"\n  control edit 1 0 0 1 \"\"\nend", "line 2: control needs: kind id x y width height \"text\""},
      {"dialog 1 1033 \"x\"\n  control edit 1 0 0 1 1 \"\" limit=-1\nend", "line 2: bad limit 'limit=-1'"},
      {"dialog 1 1033 \"x\"\n  control edit 1 0 0 1 1 \"\" shiny\nend", "line 2: unknown control attribute 'shiny'"},
      {"dialog 1 1033 \"x\"\n", "line 1: dialog 1 has no end"},
      {"menu 5 1033\n  popup \"a\"\n    item x \"b\"\n  end\nend", "line 3: item needs: item COMMAND \"text\""},
      {"menu 5 1033\n  item 1 \"b\"\n", "line 2: menu has no end"},
      {"\n\nicon 5 \"x\"", "line 3: expected 'dialog' or 'menu', found 'icon'"},
      {"dialog 99999999999 1033 \"x\"\nend", "line 1: dialog needs: dialog ID LANGUAGE \"caption\""},
  };
  for (const Case& c : cases) {
    // A fresh table per case keeps one refused text from influencing the next.
    ResourceTable t;
    std::string error;
    EXPECT_FALSE(t.addSource(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ResourceTextTest, LooksUpByNumberAndLanguageWithAFallback) {
  ResourceTable t;
  std::string error;
  ASSERT_TRUE(t.addSource("dialog 7 1042 \"ko\"\nend\ndialog 7 1033 \"en\"\nend\nmenu 8 1042\nend\n", &error)) << error;
  EXPECT_EQ(t.dialog(7, 1042)->caption, "ko");
  EXPECT_EQ(t.dialog(7, 1033)->caption, "en");
  EXPECT_EQ(t.dialog(7, 1041)->caption, "ko");  // no Japanese: the number's first
  EXPECT_EQ(t.dialog(6, 1033), nullptr);
  // Menu 8 exists in Korean alone, so asking for 1033 shows that menus fall back as dialogs do.
  EXPECT_NE(t.menu(8, 1033), nullptr);
  EXPECT_TRUE(t.has(ResourceType::Dialog, 7));
  // The type is part of the key: dialog 7 does not answer for a bitmap 7.
  EXPECT_FALSE(t.has(ResourceType::Bitmap, 7));
}

class DemoResourcesTest : public FrameworkTest {};

TEST_F(DemoResourcesTest, ArtworkIsEmbeddedWithItsSizes) {
  EXPECT_EQ(resources_.bitmap(920).size(), QSize(48, 16));
  EXPECT_EQ(resources_.iconImage(930, 32).size(), QSize(32, 32));
  EXPECT_EQ(resources_.iconImage(930, 16).size(), QSize(16, 16));
  EXPECT_FALSE(resources_.icon(931).isNull());
  // One icon object however often it is asked for (so its scaled pictures are cached once).
  EXPECT_EQ(resources_.icon(931).cacheKey(), resources_.icon(931).cacheKey());
  EXPECT_TRUE(resources_.bitmap(921).isNull());
  EXPECT_TRUE(resources_.icon(932).isNull());
}

TEST_F(DemoResourcesTest, ImageListCutsBitmapsAndMasksWhite) {
  ImageList list(16, 16);
  // add returns the index of the first image it cut. The 48 by 16 strip gives three cells of 16,
  // so the first call returns 0 and the second 3.
  EXPECT_EQ(list.add(resources_.bitmap(920)), 0);
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.add(resources_.bitmap(920)), 3);
  EXPECT_EQ(list.count(), 6);
  const QImage first = list.image(0);
  EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);        // white background: transparent
  EXPECT_EQ(qAlpha(first.pixel(8, 8)), 255);      // the blue square
  EXPECT_EQ(QColor(first.pixel(8, 8)), QColor(40, 90, 200));
  // Six images have the indexes 0 to 5; an index outside them yields a null image.
  EXPECT_TRUE(list.image(6).isNull());
  EXPECT_TRUE(list.image(-1).isNull());
}

TEST_F(DemoResourcesTest, MenusLoadAndChangeByCommandAndPosition) {
  std::unique_ptr<Menu> bar = Menu::load(resources_, 911, 1033);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->describe(), "&Option{Setting(&S)=32777, -, Close(&C)=57665}, &Help{About Quorvane(&A)=57664}");
  Menu* option = bar->subMenu(0);
  ASSERT_NE(option, nullptr);
  int changes = 0;
  // The hook sits on the bar, although most of the edits below go to its pop-up.
  bar->setChangedHook([&] { ++changes; });
  // The animation item change of the main frame: remove Close, add two items, check one.
  EXPECT_TRUE(option->removeAt(1));
  // The first removal took the separator, which moved Close from position 2 to 1, so the same
  // position is removed again.
  EXPECT_TRUE(option->removeAt(1));
  // Position -1 appends.
  EXPECT_TRUE(option->insertCommand(-1, 32772, "Animation Effect(&A)"));
  EXPECT_TRUE(option->insertCommand(-1, 57665, "Close(&C)"));
  EXPECT_TRUE(option->checkPosition(1, true));
  EXPECT_TRUE(bar->setTextByCommand(57664, "About(&A)"));
  EXPECT_FALSE(bar->setTextByCommand(32775, "missing"));
  EXPECT_FALSE(option->removeAt(5));
  EXPECT_EQ(option->describe(), "Setting(&S)=32777, Animation Effect(&A)=32772 [checked], Close(&C)=57665");
  EXPECT_EQ(bar->subMenu(1)->describe(), "About(&A)=57664");
  // Two removals, two insertions, one check and one text change make six; the two refused calls
  // report nothing.
  EXPECT_EQ(changes, 6);  // pop-ups report to the menu they belong to
  // The bar finds the command inside its pop-up.
  EXPECT_TRUE(bar->checkCommand(32772, false));
  EXPECT_FALSE(bar->findCommand(32772)->checked);
  EXPECT_EQ(Menu::load(resources_, 999, 1033), nullptr);
}

}  // namespace
}  // namespace qrv::framework::testing
