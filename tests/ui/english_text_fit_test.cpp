// English texts against the room they get: every text of the English dialog templates in
// the face that stands in for the templates' own, laid out as the framework builds the
// forms, and every fixed line of the popup notice in the popup's font. Both are measured
// by what the widgets and the canvas themselves use, on Qt's offscreen platform with the
// fonts installed here. The forms themselves keep the pixel sizes of the plain face's units.

#include "tests/framework/framework_fixture.h"
#include "tests/ui/program_application.h"

#include "common/message_catalogue.h"
#include "common/template_table.h"
#include "framework/canvas.h"
#include "framework/control.h"
#include "framework/font_faces.h"
#include "framework/form.h"
#include "ui/popup_notice.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qrv::ui::testing {
namespace {

using framework::ControlKind;

// Template texts that do not fit their controls in the chosen face, each with the reason
// (none at present: every template text has its room).
struct Exception {
  int dialog;
  int control;
  const char* reason;
};
constexpr std::array<Exception, 0> kTemplateExceptions{};

const Exception* templateException(int dialog, int control) {
  for (const Exception& e : kTemplateExceptions) {
    if (e.dialog == dialog && e.control == control) return &e;
  }
  return nullptr;
}

// The text's size against the room its widget draws it in, both in pixels.
struct Room {
  QSize need;
  QSize have;
  bool fits() const { return need.width() <= have.width() && need.height() <= have.height(); }
};

Room labelRoom(const QLabel& label) {
  const QRect have = label.contentsRect();
  const QRect need = QFontMetrics(label.font())
                         .boundingRect(QRect(0, 0, have.width(), 10 * have.height() + 100),
                                       Qt::TextWordWrap | label.alignment(), label.text());
  return Room{need.size(), have.size()};
}

Room buttonRoom(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  const QStyle::SubElement contents = qobject_cast<const QCheckBox*>(&button)      ? QStyle::SE_CheckBoxContents
                                      : qobject_cast<const QRadioButton*>(&button) ? QStyle::SE_RadioButtonContents
                                                                                   : QStyle::SE_PushButtonContents;
  const QRect have = button.style()->subElementRect(contents, &option, &button);
  const QSize need = QFontMetrics(button.font()).size(Qt::TextShowMnemonic, button.text());
  return Room{need, have.size()};
}

Room groupRoom(const QGroupBox& group) {
  QStyleOptionGroupBox option;
  option.initFrom(&group);
  option.text = group.title();
  option.textAlignment = group.alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  option.lineWidth = 1;
  const QRect label = group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
  // The caption keeps the margin it has on the left on the right as well.
  return Room{label.size(), QSize(group.width() - 2 * label.left(), label.height())};
}

// The room of a control with a text; nullopt for kinds whose text is not a caption.
std::optional<Room> roomOf(framework::Control& control) {
  QWidget* w = control.widget();
  if (!w) return std::nullopt;
  if (auto* label = qobject_cast<QLabel*>(w)) return labelRoom(*label);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return buttonRoom(*button);
  if (auto* group = qobject_cast<QGroupBox*>(w)) return groupRoom(*group);
  return std::nullopt;
}

// A template entry whose text the control shows as its caption.
bool hasCaption(const framework::ControlTemplate& t) {
  switch (t.kind) {
    case ControlKind::Static:
    case ControlKind::Button:
    case ControlKind::Check:
    case ControlKind::Radio:
    case ControlKind::Group: return !t.text.empty();
    default: return false;
  }
}

std::string describe(int dialog, const framework::ControlTemplate& t, const Room& r) {
  std::ostringstream out;
  out << "dialog " << dialog << " control " << t.id << " \"" << t.text << "\": needs " << r.need.width()
      << " x " << r.need.height() << ", has " << r.have.width() << " x " << r.have.height();
  return out.str();
}

// A plain form of a template, built as the pages build theirs.
class BuiltForm : public framework::Form {
 public:
  using Form::Form;
  using Form::build;
};

class EnglishTextFitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { framework::testing::qtApp(); }

  void SetUp() override {
    ASSERT_TRUE(makeProgramApplication(
        {.clock = clock_, .trace = trace_, .desktop = desktop_, .language = common::Language::English}, resources_,
        app_));
    host_ = std::make_unique<framework::Window>(*app_);
    framework::CreateParams p;
    p.className = "TextFitHost";
    p.rect = framework::Rect{0, 0, 900, 700};
    ASSERT_TRUE(host_->create(p));
  }

  void TearDown() override {
    forms_.clear();
    if (host_) host_->destroy();
  }

  // The form of an English template, a child of the host for child templates.
  framework::Form* build(int templateId) {
    auto form = std::make_unique<BuiltForm>(*app_, templateId);
    const framework::DialogTemplate* source = resources_.dialog(templateId, 1033);
    framework::CreateParams p;
    p.rect = framework::Rect{0, 0, 10, 10};
    if (source && (source->style & framework::kWsChild)) p.parent = host_.get();
    if (!form->build(p)) return nullptr;
    forms_.push_back(std::move(form));
    return forms_.back().get();
  }

  platform::VirtualClock clock_{platform::VirtualClock::Options{0x10000, true, "ui"}};
  platform::Trace trace_{clock_};
  framework::testing::FixedDesktop desktop_;
  framework::ResourceTable resources_;
  std::unique_ptr<framework::Application> app_;
  std::unique_ptr<framework::Window> host_;
  std::vector<std::unique_ptr<BuiltForm>> forms_;
};

TEST_F(EnglishTextFitTest, EveryTemplateTextFitsItsControl) {
  const common::DialogTemplateTable english(common::Language::English);
  size_t exceptionsMet = 0;
  for (int slot = 0; slot < 10; ++slot) {
    const int id = english[static_cast<common::TemplateSlot>(slot)];
    SCOPED_TRACE("dialog " + std::to_string(id));
    framework::Form* form = build(id);
    ASSERT_NE(form, nullptr);
    // The templates' face is not installed; the stand-in is the condensed Western face.
    EXPECT_EQ(QFontInfo(form->font()).family().toStdString(), framework::FontFaces::westernFace());
    for (const framework::ControlTemplate& t : form->source()->controls) {
      if (!hasCaption(t)) continue;
      framework::Control* c = form->control(t.id);
      ASSERT_NE(c, nullptr) << t.id;
      const std::optional<Room> room = roomOf(*c);
      ASSERT_TRUE(room.has_value()) << t.id;
      if (const Exception* e = templateException(id, t.id)) {
        ++exceptionsMet;
        // An exception that starts to fit is one to drop from the list.
        EXPECT_FALSE(room->fits()) << describe(id, t, *room) << " fits now (" << e->reason << ")";
      } else {
        EXPECT_TRUE(room->fits()) << describe(id, t, *room);
      }
    }
  }
  EXPECT_EQ(exceptionsMet, kTemplateExceptions.size()) << "an exception names no text of the templates";
}

// The English forms' pixel sizes: the plain face's 7 x 13 pixel units at 8 points, whatever
// face draws the texts. The pages' artwork (the banner, the gauge, the list's columns) is
// placed in pixels for these sizes; units of another face would shrink or grow every page
// under it.
TEST_F(EnglishTextFitTest, FormsKeepThePixelSizesTheirArtworkWasPlacedFor) {
  struct Size {
    common::TemplateSlot slot;
    int width;
    int height;
  };
  constexpr Size kSizes[] = {
      {common::TemplateSlot::about, 352, 312},
      {common::TemplateSlot::conversionPrompt, 385, 179},
      {common::TemplateSlot::conversionProgress, 350, 81},
      {common::TemplateSlot::initializing, 263, 65},
      {common::TemplateSlot::mainView, 578, 618},
      {common::TemplateSlot::noDevice, 560, 455},
      {common::TemplateSlot::settings, 560, 455},
      {common::TemplateSlot::tcpip, 560, 455},
      {common::TemplateSlot::wireless, 560, 455},
      {common::TemplateSlot::inspector, 770, 410},
  };
  const common::DialogTemplateTable english(common::Language::English);
  for (const Size& size : kSizes) {
    const int id = english[size.slot];
    SCOPED_TRACE("dialog " + std::to_string(id));
    framework::Form* form = build(id);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->rect().width(), size.width);
    EXPECT_EQ(form->rect().height(), size.height);
    EXPECT_EQ(form->units().baseX, 7);
    EXPECT_EQ(form->units().baseY, 13);
  }
}

// Fixed lines of the English popup notices that do not fit the popup, with the reason.
struct LineException {
  const char* line;
  const char* reason;
};
constexpr LineException kPopupExceptions[] = {
    {"Wireless connected to", "a few pixels wider than the popup in the condensed bold face, and in any face "
                              "of the named face's width"},
    {"is saved successfully!", "one pixel wider than the popup in the condensed bold face"},
    {"Wireless network is reconfigured", "twice the popup's width in any face: it ends in \"...\" by design"},
};

const char* popupException(const std::string& line) {
  for (const LineException& e : kPopupExceptions) {
    if (line == e.line) return e.reason;
  }
  return nullptr;
}

TEST_F(EnglishTextFitTest, PopupNoticeLinesFitThePopupWithoutAnEllipsis) {
  const int room = PopupWindow::kWidth - 2 * PopupWindow::kTextInset;
  int measured = 0;
  for (const common::catalogue_tables::NoticeForms& forms : common::catalogue_tables::kNotices) {
    std::istringstream text(forms.englishPopup);
    std::string line;
    while (std::getline(text, line)) {
      // Lines with a name put in are the user's data, not the program's text.
      if (line.empty() || line.find("%s") != std::string::npos) continue;
      const int width = framework::Canvas::measure(line, PopupWindow::textFont()).width();
      SCOPED_TRACE("\"" + line + "\": " + std::to_string(width) + " of " + std::to_string(room) + " pixels");
      ++measured;
      if (const char* reason = popupException(line)) {
        EXPECT_GT(width, room) << "an exception that fits now: " << reason;
      } else {
        EXPECT_LE(width, room);
      }
    }
  }
  EXPECT_GT(measured, 0);
}

}  // namespace
}  // namespace qrv::ui::testing
