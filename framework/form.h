#pragma once
// Forms from dialog templates. A Form lays its template's controls out in dialog units of
// the template's font, as the system's dialogs do, keeps them by id, answers Enter with
// its default button and Escape with IDCANCEL, keeps the template order as tab order,
// and asks its control-colour hook for each child's colours. FormView is a form that
// lives in a frame as a page; Dialog is a top-level form that runs modal (a nested loop
// that returns the end result) or modeless. Templates are looked up by number in the
// application's language when the window is created.

#include "framework/control.h"

#include <QFont>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qrv::framework {

class PushButton;

/// Dialog base units of a font: pixels per 4 horizontal and 8 vertical dialog units.
struct DialogUnits {
  int baseX = 0;
  int baseY = 0;
  /// A template rectangle in pixels.
  Rect toPixels(int x, int y, int width, int height) const;
  /// Dialog base units of the template font (points at 96 dots per inch, the face resolved),
  /// measured in the face that sizes layouts for it (FontFaces::layoutFace).
  static DialogUnits ofFont(const QFont& font);
};

class Form : public Window {
 public:
  Form(Application& app, int templateId);
  ~Form() override;

  int templateId() const { return templateId_; }
  /// The template the form was built from; null before creation.
  const DialogTemplate* source() const { return source_; }
  /// The control with a template id, or null.
  Control* control(int id) const;
  template <class T>
  T* controlAs(int id) const {
    return dynamic_cast<T*>(control(id));
  }
  /// Controls in template order.
  std::vector<Control*> controls() const;
  /// A control's readable state (Control::state), or "" when there is none with `id`.
  std::string controlState(int id) const;
  /// Every control's state, template order.
  std::vector<std::string> controlStates() const;
  /// Ids of the controls Tab visits, in order (tab stops that are shown and enabled).
  std::vector<int> tabOrder() const;
  /// The template font and its dialog units.
  const QFont& font() const { return font_; }
  const DialogUnits& units() const { return units_; }
  /// The default push button (the template's, else id 1), or null.
  PushButton* defaultButton() const;
  /// Enter as the user gives it: clicks the default button.
  virtual void pressEnter();
  /// Escape as the user gives it: sends WM_COMMAND IDCANCEL.
  virtual void pressEscape();

  /// Asks the control-colour hook again for every control.
  void refreshControlColours();
  /// A hook used when onControlColour is not overridden (tests, simple forms).
  void setControlColourHook(std::function<std::optional<ControlColours>(Control&)> hook);

 protected:
  /// Builds the form window and its controls from the template (`params` gives class,
  /// parent or owner and position; the size comes from the template).
  bool build(CreateParams params);
  /// Makes the control of a template entry; override to put skinned controls in place.
  virtual std::unique_ptr<Control> makeControl(const ControlTemplate& t);
  /// The colours of a child (the control-colour request). The default asks the hook.
  virtual std::optional<ControlColours> onControlColour(Control& control);
  /// After the controls exist, before the form is shown (the dialog's initialisation).
  virtual void onInitDialog() {}
  bool onKey(QKeyEvent& key) override;
  void onFinalDestroy() override;

 private:
  int templateId_;
  const DialogTemplate* source_ = nullptr;
  QFont font_;
  DialogUnits units_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::function<std::optional<ControlColours>(Control&)> colourHook_;
};

/// A page in a frame, made from a template.
class FormView : public Form {
 public:
  FormView(Application& app, int templateId) : Form(app, templateId) {}
  /// Creates the view inside `frame` with its pane id (the view's own id) and run-time
  /// class name; hidden until the frame shows it.
  bool createView(Window& frame, int paneId, const std::string& className);
};

/// A dialog, made from a template: modal (runModal) or modeless (createModeless).
class Dialog : public Form {
 public:
  Dialog(Application& app, int templateId) : Form(app, templateId) {}
  /// Creates, shows and runs the dialog in a nested loop until endDialog; the owner is
  /// disabled meanwhile. Returns the end result, or -1 when it could not be made or a
  /// quit ended the loop.
  int runModal(Window* owner);
  /// Creates and shows the dialog without a loop of its own.
  bool createModeless(Window* owner);
  /// Ends the dialog with `result` (a modal loop returns it).
  void endDialog(int result);
  bool running() const { return running_; }
  int result() const { return result_; }

 protected:
  /// IDOK and IDCANCEL; the defaults end the dialog with that result.
  virtual void onOk() { endDialog(kIdOk); }
  virtual void onCancel() { endDialog(kIdCancel); }
  bool onCommand(uint16_t id, uint16_t code, WindowHandle from) override;
  void onClose() override { onCancel(); }

 private:
  bool make(Window* owner);
  bool running_ = false;
  bool ended_ = false;
  bool modal_ = false;
  int result_ = 0;
};

}  // namespace qrv::framework
