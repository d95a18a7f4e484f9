#include "ui/popup_notice.h"

#include "framework/application.h"
#include "framework/canvas.h"
#include "framework/resources.h"
#include "platform/utf8.h"
#include "ui/fade_window.h"

#include <QWidget>

#include <string>

namespace qrv::ui {

using framework::Point;
using framework::Rect;
using framework::Window;

namespace {
// The popup has a dialog frame; the framework draws top-level popups without one, so the
// bit only records the style.
constexpr uint32_t kWsDlgFrame = 0x00400000u;
// Slide lengths when the taskbar reaches past the screen's edge, and without a taskbar.
constexpr int kStepsPastEdgeVertical = 60;
constexpr int kStepsPastEdgeHorizontal = 87;
// At two pixels a tick this is 150 pixels, so the 120-pixel popup comes to rest 30 pixels above
// the screen's bottom edge.
constexpr int kStepsNoTaskbar = 75;

constexpr framework::Rgb kTextColour{0, 0, 0};
constexpr framework::Rgb kDetailColour{0, 0, 128};
constexpr int kTextTop = 57;
constexpr Rect kDetailBox{45, 34, PopupWindow::kWidth - 5, 64};

const char* directionName(int direction) {
  switch (direction) {
    case DriftDirection::Up: return "up";
    case DriftDirection::Left: return "left";
    case DriftDirection::Right: return "right";
    case DriftDirection::Down: return "down";
    default: return "none";
  }
}

std::string at(const Rect& r) { return std::to_string(r.left) + "," + std::to_string(r.top); }
}  // namespace

Point driftStep(int direction) {
  switch (direction) {
    case DriftDirection::Up: return Point{0, -1};
    case DriftDirection::Left: return Point{-1, 0};
    case DriftDirection::Right: return Point{1, 0};
    case DriftDirection::Down: return Point{0, 1};
    default: return Point{0, 0};
  }
}

// The popup starts just outside the edge the taskbar lies on, and the step count is half the
// distance because drift() moves two pixels a tick. On a 1920x1080 screen with a 40-pixel taskbar
// at the bottom it starts at (1746,1080) and takes (40+120)/2 = 80 ticks, so its top ends at 920
// and its bottom at 1040, the taskbar's top.
PopupStart popupStart(const Rect& screen, const std::optional<Rect>& taskbar) {
  const int32_t w = screen.width();
  const int32_t h = screen.height();
  constexpr int32_t pw = PopupWindow::kWidth;
  constexpr int32_t ph = PopupWindow::kHeight;
  if (!taskbar) return {{w - pw, h}, DriftDirection::Up, kStepsNoTaskbar};
  const Rect& bar = *taskbar;
  // The first rule that holds decides; the order matters for a taskbar that touches two
  // edges' worth of tests (a right one also has its top at 0).
  if (bar.top > 0) {
    // A bar reaching below the screen gets the fixed 60 ticks, 120 pixels, so the popup ends flush
    // with the screen's bottom edge instead of above the bar.
    return {{w - pw, h}, DriftDirection::Up, bar.bottom > h ? kStepsPastEdgeVertical : (bar.height() + ph) / 2};
  }
  // A bar at the right: 60 pixels wide gives (60+174)/2 = 117 ticks, which take the left edge from
  // 1920 to 1686 and the right edge to 1860, where the bar begins.
  if (bar.left > 0) {
    return {{w, h - ph}, DriftDirection::Left, bar.right > w ? kStepsPastEdgeHorizontal : (bar.width() + pw) / 2};
  }
  // Top and left are both ruled out as positive here, so a bar that does not end at the screen's
  // bottom lies along the top; one that does is taken as a left bar below.
  if (bar.bottom != h) {
    return {{w - pw, -ph}, DriftDirection::Down, bar.top < 0 ? kStepsPastEdgeVertical : (bar.height() + ph) / 2};
  }
  return {{-pw, h - ph}, DriftDirection::Right, bar.left < 0 ? kStepsPastEdgeHorizontal : (bar.width() + pw) / 2};
}

// ---- PopupWindow

int PopupWindow::pictureFor(int kind) {
  switch (kind) {
    case NoticeKind::Info: return 173;
    case NoticeKind::Done: return 176;
    case NoticeKind::Warning: return 175;
    default: return 0;
  }
}

PopupWindow* PopupWindow::open(framework::Application& app, const PopupRecord& record, Point start) {
  auto* popup = new PopupWindow(app, record);
  framework::CreateParams p;
  p.className = kClassName;
  p.title = kTitle;
  p.rect = Rect{start.x, start.y, start.x + kWidth, start.y + kHeight};
  p.style = framework::kWsPopup | kWsDlgFrame;
  p.exStyle = framework::kWsExToolWindow | framework::kWsExTopmost | framework::kWsExNoActivate;
  // Once creation succeeds the window owns itself through onFinalDestroy; only on this failure
  // path is it deleted by hand.
  if (!popup->create(p)) {
    delete popup;
    return nullptr;
  }
  // It starts off the screen and moves every 10 ms: a window manager must neither place
  // nor frame it.
  if (QWidget* w = popup->widget()) w->setWindowFlag(Qt::X11BypassWindowManagerHint, true);
  popup->show(framework::ShowCommand::NoActivate);
  return popup;
}

void PopupWindow::onCreate() {
  if (const framework::ResourceTable* resources = app().resources()) picture_ = resources->bitmap(pictureFor(record_.kind));
  textFont_ = textFont();
  detailFont_ = framework::FontChoice{"Arial", 15, 700, false};
  counter_ = 0;
  setTimer(kTimer, kTickMs);
}

void PopupWindow::onPaint(framework::Canvas& canvas) {
  if (!picture_.isNull()) canvas.picture(0, 0, picture_);
  const Rect client{0, 0, rect().width(), rect().height()};
  // Lines break only at the text's own line breaks; each line is cut at a word with "..."
  // when it is wider than the popup.
  const int lineHeight = framework::Canvas::measure("Xg", textFont_).height();
  int top = client.top + kTextTop;
  size_t from = 0;
  // The test is <= so that an empty text or one ending in a line break still passes through substr
  // at its very end, giving an empty line. Drawing stops once a line would start below the popup.
  while (from <= record_.text.size() && top < client.bottom) {
    const size_t end = record_.text.find('\n', from);
    const std::string line = record_.text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    canvas.text(Rect{client.left + kTextInset, top, client.right - kTextInset, client.bottom}, line, textFont_,
                kTextColour, framework::kDtCenter | framework::kDtSingleLine | framework::kDtWordEllipsis);
    if (end == std::string::npos) break;
    from = end + 1;
    top += lineHeight;
  }
  if (!record_.detail.empty()) {
    const Rect box{kDetailBox.left, kDetailBox.top, client.right - kTextInset, kDetailBox.bottom};
    canvas.text(box, record_.detail, detailFont_, kDetailColour,
                framework::kDtLeft | framework::kDtSingleLine | framework::kDtEndEllipsis);
  }
}

// Two one-pixel moves make one tick's travel. Right and bottom are derived from the fixed size, so
// the popup stays 174 by 120 wherever it goes.
void PopupWindow::drift() {
  const Point step = driftStep(record_.direction);
  for (int i = 0; i < 2; ++i) {
    Rect r = rect();
    r.left += step.x;
    r.right = r.left + kWidth;
    r.top += step.y;
    r.bottom = r.top + kHeight;
    move(r);
    invalidate();
  }
}

// With 80 steps, ticks 1 to 80 slide, ticks 81 to 230 rest, and tick 231 closes the popup.
void PopupWindow::onTimer(uint32_t /*id*/) {
  // Every tick counts, whatever the timer.
  if (counter_ < record_.steps) drift();
  ++counter_;
  if (counter_ > record_.steps + kRestTicks) {
    // The timer stops first so that no further tick can start a second close before the posted
    // message arrives. The close is posted, not sent, because it ends in the object's deletion
    // while this method would still be running.
    killTimer(kTimer);
    app().traceLine("popup", std::string("closing at ") + at(rect()) + " after " + std::to_string(counter_) +
                                 " ticks");
    leaveFadingCopy();
    post(framework::kWmClose);
  }
}

void PopupWindow::leaveFadingCopy() {
  FadeWindow::overWindow(*this, kFadeMs, kFadeAlpha, kFaderTitle, record_.direction, 0);
}

void PopupWindow::clicked() {
  // The next tick closes the popup where it is, in its slide as well as at rest.
  if (counter_ < record_.steps + kRestTicks) {
    app().traceLine("popup", "clicked at " + at(rect()) + " on tick " + std::to_string(counter_));
  }
  // The limit itself does not close; the next tick raises the counter past it and does. A second
  // click finds the counter already there and leaves no trace line.
  counter_ = record_.steps + kRestTicks;
}

bool PopupWindow::onMouse(uint32_t message, Point /*client*/) {
  if (message != framework::kWmLButtonDown) return false;
  clicked();
  return true;
}

framework::LResult PopupWindow::onMessage(uint32_t message, framework::WParam wParam, framework::LParam lParam) {
  if (message == framework::kWmLButtonDown) {
    clicked();
    return 0;
  }
  return Window::onMessage(message, wParam, lParam);
}

// destroy() comes last because it leads to the object's deletion; no member may be touched after
// it.
void PopupWindow::onClose() {
  picture_ = QImage();
  destroy();
}

// ---- PopupNotices

PopupNotices::~PopupNotices() {
  // The lambda uses this object, so it has to finish before the destructor returns. The loop ends
  // only because a destroyed fader is no longer found by its title.
  app_.call([this] {
    if (PopupWindow* popup = current()) popup->destroy();
    // The copies delete themselves when destroyed; nothing ticks them after this.
    while (Window* fader = app_.findWindow("", std::string(PopupWindow::kFaderTitle))) fader->destroy();
  });
}

// The popup may have closed and deleted itself since it was opened, so the handle is looked up
// afresh on each call and callers must expect null.
PopupWindow* PopupNotices::current() const {
  return handle_ != 0 ? dynamic_cast<PopupWindow*>(app_.fromHandle(handle_)) : nullptr;
}

void PopupNotices::open(int kind, std::string_view text, std::string_view detail) {
  if (PopupWindow* previous = current()) {
    // Older copies go before the new one is made, since all of them share one title and the new
    // copy would be closed with them.
    closeWindowsByTitle(app_, PopupWindow::kFaderTitle);
    app_.traceLine("popup", "replaced at " + at(previous->rect()) + " on tick " + std::to_string(previous->counter()));
    previous->leaveFadingCopy();
    previous->send(framework::kWmClose);  // gone before the next popup is made
  }
  handle_ = 0;
  const Rect bar = app_.desktop().taskbarRect();
  // A rectangle without area counts as no taskbar.
  const bool found = bar.width() > 0 && bar.height() > 0;
  const PopupStart start = popupStart(app_.screenRect(), found ? std::optional<Rect>(bar) : std::nullopt);
  PopupRecord record;
  record.kind = kind;
  record.text = platform::cutUtf8(text, PopupRecord::kTextMax);
  record.detail = platform::cutUtf8(detail, PopupRecord::kTextMax);
  record.direction = start.direction;
  record.steps = start.steps;
  PopupWindow* popup = PopupWindow::open(app_, record, start.position);
  if (popup == nullptr) {
    app_.traceLine("popup", "the window cannot be made: nothing shown");
    return;
  }
  handle_ = popup->handle();
  std::string line = "open kind=" + std::to_string(kind) + " \"" + record.text + "\"";
  if (!record.detail.empty()) line += " detail=\"" + record.detail + "\"";
  line += " at " + std::to_string(start.position.x) + "," + std::to_string(start.position.y) + " " +
          directionName(start.direction) + " steps=" + std::to_string(start.steps);
  app_.traceLine("popup", line);
}

}  // namespace qrv::ui
