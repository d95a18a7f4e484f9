#pragma once
// The small "Initializing..." window: a modal dialog on template slot 3 (the program
// icon and one line, no buttons) that covers a piece of work on the user-interface
// thread. 50 ms after it opens it runs the work and closes itself; the user cannot end
// it early (Escape and the caption's close do nothing), so the main window stays out of
// reach until the work is done.

#include "common/template_table.h"
#include "framework/form.h"

#include <functional>

namespace qrv::ui {

class CInitializingDlg : public framework::Dialog {
 public:
  CInitializingDlg(framework::Application& app, const common::DialogTemplateTable& templates, std::function<void()> work)
      : Dialog(app, templates[common::TemplateSlot::initializing]), work_(std::move(work)) {}

  /// Shows the window over `owner`, runs the work in it and returns once it closed.
  /// False when the window could not be made (the work has then not run).
  bool run(framework::Window* owner);

 protected:
  void onInitDialog() override;
  void onTimer(uint32_t id) override;
  void onOk() override {}
  void onCancel() override {}

 private:
  std::function<void()> work_;
  bool ran_ = false;
};

}  // namespace qrv::ui
