#pragma once
// The popup notice: a small picture window that slides out from behind the taskbar,
// rests a moment and fades away. PopupNotices opens it (one at a time: a new notice turns
// the one still shown into a fading copy where it stands); PopupWindow is the window
// itself, animated by a 10 ms window timer on the application's clock (virtual in tests).
// The slide's start, direction and length follow from the taskbar's rectangle
// (popupStart). User-interface thread only.

#include "framework/window.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qrv::ui {

/// The kind of a notice, chosen by the caller. Any other number shows nothing.
namespace NoticeKind {
inline constexpr int Info = 0;
inline constexpr int Done = 1;
inline constexpr int Warning = 2;
}  // namespace NoticeKind

/// The direction a window drifts in; one step moves it by (0,-1), (-1,0), (+1,0), (0,+1)
/// or (0,0) pixels. The numbers are also the faders' motion styles.
namespace DriftDirection {
inline constexpr int Up = 0;
inline constexpr int Left = 1;
inline constexpr int Right = 2;
inline constexpr int Down = 3;
inline constexpr int None = 4;
}  // namespace DriftDirection

/// The one-pixel move of a drift direction.
framework::Point driftStep(int direction);

/// What one popup shows; the window keeps its own copy.
struct PopupRecord {
  static constexpr size_t kTextMax = 255;  ///< bytes of text and detail (cut, never inside a character)
  std::string text;
  std::string detail;  ///< the adapter's display name, or empty
  int direction = DriftDirection::Up;
  int kind = NoticeKind::Info;
  int steps = 0;  ///< timer ticks the slide lasts
};

/// Where a popup starts, where it goes and for how many ticks.
struct PopupStart {
  framework::Point position;
  int direction = DriftDirection::Up;
  int steps = 0;
};

/// The start for a screen of `screen`'s size and the taskbar's rectangle (nullopt: no
/// taskbar). A slide of `steps` ticks moves the popup by 2 x steps pixels: just clear of
/// a taskbar lying on the screen, or the popup's own size when the taskbar reaches past
/// the screen's edge (an automatically hidden one).
PopupStart popupStart(const framework::Rect& screen, const std::optional<framework::Rect>& taskbar);

/// The popup window. It deletes itself when it is destroyed.
class PopupWindow : public framework::Window {
 public:
  static constexpr int kWidth = 174;
  static constexpr int kHeight = 120;
  static constexpr uint32_t kTimer = 1;
  static constexpr uint32_t kTickMs = 10;
  /// Ticks the popup rests after its slide before it closes.
  static constexpr int kRestTicks = 150;
  static constexpr const char* kClassName = "QRV3 Popup Class";
  static constexpr const char* kTitle = "Message Window";
  static constexpr const char* kFaderTitle = "QRV3_POPUPFADER";
  static constexpr uint32_t kFadeMs = 500;
  static constexpr uint8_t kFadeAlpha = 255;
  /// The notice text keeps this far from the left and right edges.
  static constexpr int kTextInset = 5;
  /// The notice text's font: "Tahoma", 15 pixels, bold.
  static framework::FontChoice textFont() { return framework::FontChoice{"Tahoma", 15, 700, false}; }

  /// Creates and shows (without activation) a popup at `start` with `record`; null when
  /// the window cannot be made.
  static PopupWindow* open(framework::Application& app, const PopupRecord& record, framework::Point start);

  /// The picture resource of a notice kind (173, 176, 175); 0 for any other kind.
  static int pictureFor(int kind);

  const PopupRecord& record() const { return record_; }
  int counter() const { return counter_; }
  /// Makes a fading copy of the popup where it stands (title kFaderTitle, drifting on
  /// in the popup's direction).
  void leaveFadingCopy();

 protected:
  void onCreate() override;
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override;
  void onTimer(uint32_t id) override;
  bool onMouse(uint32_t message, framework::Point client) override;
  framework::LResult onMessage(uint32_t message, framework::WParam wParam, framework::LParam lParam) override;
  void onClose() override;
  void onFinalDestroy() override { delete this; }
  /// The popup's place is the program's alone: a window manager's or platform's idea of
  /// where it should be (a window partly off the screen) is not taken over.
  void hostGeometry(const QRect& /*geometry*/) override {}

 private:
  PopupWindow(framework::Application& app, PopupRecord record) : Window(app), record_(std::move(record)) {}
  void clicked();
  void drift();

  PopupRecord record_;
  QImage picture_;
  framework::FontChoice textFont_;
  framework::FontChoice detailFont_;
  int counter_ = 0;
};

/// Opens the popups and remembers the one shown, so that the next notice finds it.
class PopupNotices {
 public:
  /// `app` outlives the object.
  explicit PopupNotices(framework::Application& app) : app_(app) {}
  /// Takes the popup and its fading copies away at once.
  ~PopupNotices();
  PopupNotices(const PopupNotices&) = delete;
  PopupNotices& operator=(const PopupNotices&) = delete;

  /// Opens a popup of `kind` with `text` and `detail` (empty: none). A popup still shown
  /// is replaced by a fading copy first, and earlier fading copies vanish at once.
  void open(int kind, std::string_view text, std::string_view detail);
  /// The popup shown now, or null.
  PopupWindow* current() const;

 private:
  framework::Application& app_;
  framework::WindowHandle handle_ = 0;
};

}  // namespace qrv::ui
