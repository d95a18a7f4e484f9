#pragma once
// The help viewer: a top-level window of class "HH Parent" titled with message 109 that
// shows the program's help file ("QRV_Eng.chm" or "QRV_Kor.chm" in the program's
// directory). Opening it again restores the open one.

#include "common/message_catalogue.h"
#include "framework/window.h"

#include <string>

namespace qrv::ui {

class HelpViewer : public framework::Window {
 public:
  static constexpr const char* kClassName = "HH Parent";

  /// Brings an open viewer forward, else opens `helpFile`; false when the file is missing
  /// (the caller then says message 111). The viewer deletes itself when closed.
  static bool open(framework::Application& app, const common::MessageCatalogue& catalogue,
                   const std::string& helpFile);

  /// The help file's path: message 110 with the program's folder `programDir`, the
  /// separator written as this system's.
  static std::string helpFilePath(const common::MessageCatalogue& catalogue, const std::string& programDir);

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  void onFinalDestroy() override { delete this; }

 private:
  HelpViewer(framework::Application& app, std::string text) : Window(app), text_(std::move(text)) {}
  std::string text_;
};

}  // namespace qrv::ui
