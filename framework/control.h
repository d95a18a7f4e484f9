#pragma once
// Control: a child window made from a template entry, with a kind, a command id and a
// state that tests read as a readable string. The standard controls (static, push
// button, check box, radio button, group box, edit, picture, placeholder, up-down,
// progress bar) live here; the combo box, list view and IPv4 address field have files of
// their own. Controls tell their parent about user actions with WM_COMMAND (and
// WM_NOTIFY for the list view and up-down), sent on the user-interface thread.

#include "framework/resources.h"
#include "framework/window.h"

#include <memory>
#include <optional>
#include <string>

class QButtonGroup;

namespace qrv::framework {

/// Colours a form gives a control (the control-colour hook); unset parts keep Qt's.
struct ControlColours {
  std::optional<Rgb> text;
  std::optional<Rgb> background;  ///< filled behind the control; unset: transparent
};

class Control : public Window {
 public:
  Control(Application& app, ControlKind kind);
  ControlKind kind() const { return kind_; }
  /// Creates the control inside `parent` at `pixels` (parent client pixels) from `t`.
  bool createFrom(Window& parent, const ControlTemplate& t, const Rect& pixels);
  /// The readable state: "KIND ID \"text\"" then the kind's own parts, then "hidden" or
  /// "disabled" when so (see docs/trace-and-runner.md). A password shows as marks only;
  /// text() gives the typed text.
  std::string state() const;
  /// The control's text (for an edit, what the user typed).
  virtual std::string text() const { return title(); }
  void setText(const std::string& text) { setTitle(text); }
  /// Applies colours from the form's control-colour hook.
  void applyColours(const ControlColours& colours);
  /// The colours last applied (none before the first request).
  ControlColours colours() const {
    return onUi([this] { return colours_; });
  }
  /// The font the form lays out with (the template's font).
  void setFormFont(const QFont& font);

 protected:
  /// The kind's own part of state() (after the text); empty for none.
  virtual std::string stateDetails() const { return {}; }
  /// The text as state() shows it; a password edit shows only marks.
  virtual std::string stateText() const { return text(); }
  void onFocus(bool gained) override;
  const ControlTemplate& source() const { return source_; }

 private:
  ControlKind kind_;
  ControlTemplate source_;
  std::optional<bool> ownFill_;  // whether the widget fills its background by itself
  ControlColours colours_;
};

/// A static text. Without kSsNoPrefix "&x" shows x (the system's prefix rule).
class StaticText : public Control {
 public:
  explicit StaticText(Application& app) : Control(app, ControlKind::Static) {}

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  void onTextChanged() override;
  void onCreate() override { onTextChanged(); }
};

/// A push button; a click sends BN_CLICKED. The default button answers Enter.
class PushButton : public Control {
 public:
  explicit PushButton(Application& app) : Control(app, ControlKind::Button) {}
  bool isDefault() const { return source().isDefault; }
  /// Clicks the button as the user would (the click is handled before this returns).
  void click();

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  void onTextChanged() override;
  void onCreate() override { onTextChanged(); }
  std::string stateDetails() const override { return isDefault() ? "default" : ""; }
};

/// A check box or a radio button (two-state); a click sends BN_CLICKED.
class CheckButton : public Control {
 public:
  CheckButton(Application& app, ControlKind kind) : Control(app, kind) {}
  bool checked() const;
  void setChecked(bool on);
  void click();

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  void onTextChanged() override;
  void onCreate() override { onTextChanged(); }
  std::string stateDetails() const override;
};

/// A group box frame with a caption; paints itself when a subclass says so.
class GroupBox : public Control {
 public:
  explicit GroupBox(Application& app) : Control(app, ControlKind::Group) {}

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  void onTextChanged() override;
  void onCreate() override { onTextChanged(); }
};

/// A one-line edit: password style, a length limit in UTF-8 bytes (a cut never splits a
/// character), read-only, digits only. Sends EN_CHANGE, EN_SETFOCUS and EN_KILLFOCUS.
class Edit : public Control {
 public:
  explicit Edit(Application& app) : Control(app, ControlKind::Edit) {}
  std::string text() const override;
  /// Limits what the user can type to `bytes` (0: no limit); a longer present text stays.
  void setLimit(int bytes);
  int limit() const { return limit_; }
  bool password() const { return (style() & kEsPassword) != 0; }
  /// Types `text` as the user would (replacing the present text, limit applied).
  void type(const std::string& text);

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  void onTextChanged() override;
  void onCreate() override;
  std::string stateDetails() const override;
  std::string stateText() const override;

 private:
  void userEdited();
  int limit_ = 0;
  bool settingText_ = false;
};

/// A picture (a bitmap resource) or a hidden placeholder that only marks a place.
class Picture : public Control {
 public:
  Picture(Application& app, ControlKind kind) : Control(app, kind) {}
  void setImage(const QImage& image);
  int imageId() const { return imageId_; }

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  void onCreate() override;
  std::string stateDetails() const override;

 private:
  int imageId_ = 0;
};

/// An up-down control: a position in a range, moved by its arrows; each move sends
/// WM_NOTIFY with kUdnDeltaPos, and an optional buddy edit shows the number.
class UpDown : public Control {
 public:
  explicit UpDown(Application& app) : Control(app, ControlKind::UpDown) {}
  void setRange(int low, int high);
  int position() const { return position_; }
  void setPosition(int position);
  /// Moves by `delta` as a click on an arrow would (notifies the parent).
  void step(int delta);
  void setBuddy(Edit* buddy) { buddy_ = buddy; }

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  void onCreate() override;
  std::string stateDetails() const override;

 private:
  int low_ = 0;
  int high_ = 100;
  int position_ = 0;
  Edit* buddy_ = nullptr;
};

/// A progress bar with a range and a position.
class ProgressBar : public Control {
 public:
  explicit ProgressBar(Application& app) : Control(app, ControlKind::Progress) {}
  void setRange(int low, int high);
  void setPosition(int position);
  int position() const { return position_; }

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  void onCreate() override;
  std::string stateDetails() const override;

 private:
  int low_ = 0;
  int high_ = 100;
  int position_ = 0;
};

/// WM_NOTIFY: the record a control sends its parent; lParam points at it for the call.
struct Notification {
  WindowHandle from = 0;
  int id = 0;
  int code = 0;
  int item = -1;     ///< list view row
  int subItem = -1;  ///< list view column
  int key = 0;       ///< LVN_KEYDOWN: the key
  int delta = 0;     ///< UDN_DELTAPOS: the move
  int position = 0;  ///< UDN_DELTAPOS: the position before the move
  uint32_t newState = 0;  ///< LVN_ITEMCHANGED: 2 when the row became selected
  uint32_t oldState = 0;
};

inline constexpr int kNmClick = -2;
inline constexpr int kNmDblClk = -3;
inline constexpr int kNmRClick = -5;
inline constexpr int kLvnItemChanged = -101;
inline constexpr int kLvnKeyDown = -155;
inline constexpr int kUdnDeltaPos = -722;
inline constexpr uint32_t kLvisSelected = 0x0002;

/// Sends WM_NOTIFY with `n` (from and id filled from `control`) to the control's parent.
LResult sendNotify(Control& control, Notification n);

/// Makes the standard control of a template entry's kind (not yet created).
std::unique_ptr<Control> makeStandardControl(Application& app, const ControlTemplate& t);

/// The text as the system shows it with the prefix rule: "&&" is "&", "&x" is x.
std::string stripPrefix(const std::string& text);
/// Quotes a text for a state string: "..." with \" and \\ and \n escaped.
std::string quoteState(const std::string& text);

}  // namespace qrv::framework
