#pragma once
// FrameWindow: the main frame: a top-level window with a menu bar and a client area in
// which its views (FormView pages) live, one shown at a time. Menu commands arrive as
// WM_COMMAND on the frame (onCommand); the frame passes commands it does not take to
// the active view.

#include "framework/form.h"
#include "framework/menu.h"

#include <memory>

class QMenuBar;

namespace qrv::framework {

class FrameWindow : public Window {
 public:
  explicit FrameWindow(Application& app) : Window(app) {}

  /// Creates the frame (hidden unless `params.style` has kWsVisible).
  bool createFrame(const CreateParams& params);
  /// Puts a menu bar on the frame (owned); null removes it.
  void setMenu(std::unique_ptr<Menu> menu);
  Menu* menu() const { return menu_.get(); }
  /// Shows icon resource `id` as the frame's icon (title bar, task switcher).
  void setIcon(int id);
  /// The icon resource shown (0: none).
  int iconId() const { return iconId_; }
  /// Shows `view` in the client area and hides the other views.
  void setActiveView(FormView* view);
  FormView* activeView() const { return active_; }
  /// Sizes the frame so its client area fits the active view (position kept).
  void recalcLayout();
  QWidget* clientWidget() const override;

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  bool onCommand(uint16_t id, uint16_t code, WindowHandle from) override;

 private:
  void rebuildMenuBar();
  std::unique_ptr<Menu> menu_;
  int iconId_ = 0;
  FormView* active_ = nullptr;
  QWidget* client_ = nullptr;
  QMenuBar* bar_ = nullptr;
};

}  // namespace qrv::framework
