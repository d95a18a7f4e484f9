#pragma once
// The About box: a modal dialog on template slot 0 with the product name, the version
// and the maker's line. It will host the tunnel animation; for now it is the plain box.

#include "app/message_catalogue.h"
#include "app/template_table.h"
#include "framework/form.h"

namespace qrv::ui {

class CAboutDlg : public framework::Dialog {
 public:
  CAboutDlg(framework::Application& app, const app::DialogTemplateTable& templates,
            const app::MessageCatalogue& catalogue)
      : Dialog(app, templates[app::TemplateSlot::about]), catalogue_(catalogue) {}

 protected:
  void onInitDialog() override;

 private:
  const app::MessageCatalogue& catalogue_;
};

}  // namespace qrv::ui
