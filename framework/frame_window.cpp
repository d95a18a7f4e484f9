/*
 * Builds the frame's widget tree, keeps its menu bar in step with a Menu and shows one FormView
 * child at a time. A chosen menu item is posted to the frame as kWmCommand, and onCommand passes
 * it on to the active view. The bar and client pointers are null until makeWidget has run, so
 * rebuildMenuBar and recalcLayout test for that. setActiveView leaves the frame's size alone;
 * recalcLayout fits it afterwards.
 */
#include "framework/frame_window.h"

#include "framework/application.h"

#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace qrv::framework {

QWidget* FrameWindow::makeWidget(QWidget* parent) {
  auto* frame = new WidgetHost<QWidget>(this, parent);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new QMenuBar(frame);
  // Keeps the bar inside the frame even on desktops with a global menu bar; recalcLayout counts
  // its height.
  bar_->setNativeMenuBar(false);
  bar_->hide();
  client_ = new QWidget(frame);
  layout->setMenuBar(bar_);
  layout->addWidget(client_, 1);
  return frame;
}

QWidget* FrameWindow::clientWidget() const { return client_ ? client_ : widget(); }

bool FrameWindow::createFrame(const CreateParams& params) { return create(params); }

void FrameWindow::rebuildMenuBar() {
  if (!bar_) return;
  bar_->clear();
  if (!menu_) {
    bar_->hide();
    return;
  }
  const WindowHandle self = handle();
  Application& a = app();
  auto chosen = [&a, self](int command) {
    // Only 16 bits of the command survive the cast: 70000 would arrive as 4464.
    a.post(self, kWmCommand, makeWParam(static_cast<uint16_t>(command), 0), 0);
  };
  for (int i = 0; i < menu_->count(); ++i) {
    const Menu::Item* item = menu_->item(i);
    if (item->popup) {
      QMenu* sub = bar_->addMenu(QString::fromStdString(item->text));
      item->popup->fill(*sub, chosen);
    } else if (item->kind == MenuItemTemplate::Kind::Command) {
      QAction* action = bar_->addAction(QString::fromStdString(item->text));
      const int command = item->command;
      QObject::connect(action, &QAction::triggered, bar_, [chosen, command] { chosen(command); });
    }
  }
  bar_->show();
}

void FrameWindow::setMenu(std::unique_ptr<Menu> menu) {
  onUi([&] {
    menu_ = std::move(menu);
    if (menu_) menu_->setChangedHook([this] { rebuildMenuBar(); });
    rebuildMenuBar();
  });
}

void FrameWindow::setIcon(int id) {
  onUi([&] {
    iconId_ = id;
    const ResourceTable* resources = app().resources();
    if (widget() != nullptr && resources != nullptr) widget()->setWindowIcon(resources->icon(id));
  });
}

void FrameWindow::setActiveView(FormView* view) {
  onUi([&] {
    for (Window* child : children()) {
      auto* v = dynamic_cast<FormView*>(child);
      if (v && v != view) v->show(ShowCommand::Hide);
    }
    active_ = view;
    if (view) {
      view->move(Rect{0, 0, view->rect().width(), view->rect().height()});
      view->show(ShowCommand::Show);
    }
  });
}

void FrameWindow::recalcLayout() {
  onUi([this] {
    if (!active_ || !widget()) return;
    const Rect v = active_->rect();
    const int barHeight = bar_ && menu_ ? bar_->sizeHint().height() : 0;
    const Rect r = rect();
    // A 400 by 300 view under a 22 pixel bar gives a rect 400 wide and 322 high.
    move(Rect{r.left, r.top, r.left + v.width(), r.top + v.height() + barHeight});
  });
}

bool FrameWindow::onCommand(uint16_t id, uint16_t code, WindowHandle from) {
  // A command that the view itself sent up must not go back to it, or the two would pass it round
  // in a loop.
  if (active_ && active_->exists() && from != active_->handle()) {
    return app().send(active_->handle(), kWmCommand, makeWParam(id, code), static_cast<LParam>(from)) != 0;
  }
  return false;
}

}  // namespace qrv::framework
