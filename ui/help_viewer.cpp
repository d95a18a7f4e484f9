/*
 * Shows the program's help file as HTML in a window that frees itself. helpFilePath builds the
 * path that open takes. open looks first for a window with the same class and title and restores
 * it, otherwise reads the whole file into memory and creates a viewer, whose makeWidget hands that
 * text to a browser widget.
 */
#include "ui/help_viewer.h"

#include "framework/application.h"
#include "framework/window_host.h"

#include <QTextBrowser>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace qrv::ui {

using namespace qrv::framework;

namespace {
constexpr int kMsgHelpTitle = 109;
constexpr int kMsgHelpFile = 110;
}  // namespace

std::string HelpViewer::helpFilePath(const common::MessageCatalogue& catalogue, const std::string& programDir) {
  const std::string dir = programDir.empty() ? "." : programDir;
  // Message 110 is "%s\QRV_Eng.chm": the name after the separator, in the program's folder.
  std::string pattern = catalogue.text(kMsgHelpFile);
  // With message "%s\QRV_Eng.chm" and an empty programDir the result is "./QRV_Eng.chm"; a message
  // without a backslash is taken whole as the name.
  const size_t sep = pattern.find('\\');
  const std::string name = sep == std::string::npos ? pattern : pattern.substr(sep + 1);
  return dir + "/" + name;
}

bool HelpViewer::open(Application& app, const common::MessageCatalogue& catalogue, const std::string& helpFile) {
  const std::string title = catalogue.text(kMsgHelpTitle);
  if (Window* open = app.findWindow(kClassName, title)) {
    open->show(ShowCommand::Restore);
    open->setForeground();
    return true;
  }
  std::ifstream in(helpFile, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  // Once created, the viewer belongs to itself and onFinalDestroy deletes it; open deletes it only
  // when create fails.
  auto* viewer = new HelpViewer(app, text.str());
  CreateParams p;
  p.className = kClassName;
  p.title = title;
  const Rect work = app.workArea();
  p.rect = Rect{work.left + 40, work.top + 40, work.left + 640, work.top + 520};
  p.style = kWsCaption | kWsSysMenu | kWsMinimizeBox;
  if (!viewer->create(p)) {
    delete viewer;
    return false;
  }
  viewer->show(ShowCommand::Normal);
  viewer->setForeground();
  return true;
}

QWidget* HelpViewer::makeWidget(QWidget* parent) {
  auto* browser = new WidgetHost<QTextBrowser>(this, parent);
  browser->setOpenExternalLinks(false);
  browser->setHtml(QString::fromUtf8(text_.data(), static_cast<int>(text_.size())));
  return browser;
}

}  // namespace qrv::ui
