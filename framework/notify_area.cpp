/*
 * Keeps a list of tray records keyed by window and identifier, and mirrors each one into a Qt tray
 * icon when the tray is in use. Changes run inside Application::call: apply updates the stored
 * record, traceChange logs it and showInTray displays it, so the trace and the tray both read the
 * stored, already shortened texts. Clicks travel the other way, from the Qt icon through click to
 * the record's window as a posted message. The private helpers do no marshalling of their own and
 * rely on their callers being inside such a call.
 */
#include "framework/notify_area.h"

#include "framework/application.h"
#include "framework/resources.h"

#include <QSystemTrayIcon>

#include "platform/utf8.h"

namespace qrv::framework {

using platform::cutUtf8;

// The tray decision is made once, here; Qt is asked about a tray only when useSystemTray is true.
NotifyArea::NotifyArea(Application& app, bool useSystemTray)
    : app_(app),
      useTray_(useSystemTray && QSystemTrayIcon::isSystemTrayAvailable()),
      taskbarCreated_(app.registerMessage("TaskbarCreated")) {}

// Defined here because destroying an Entry needs the complete QSystemTrayIcon type, which the
// header only forward-declares.
NotifyArea::~NotifyArea() = default;

// The returned pointer survives growth of entries_, since the vector holds owning pointers; it
// dies when remove or restartShell drops the entry.
NotifyArea::Entry* NotifyArea::entry(WindowHandle window, uint32_t id) {
  for (auto& e : entries_) {
    if (e->record.window == window && e->record.id == id) return e.get();
  }
  return nullptr;
}

void NotifyArea::apply(Entry& e, const TrayRecord& r, uint32_t flags) {
  if (flags & kNifMessage) e.record.callbackMessage = r.callbackMessage;
  if (flags & kNifIcon) e.record.icon = r.icon;
  if (flags & kNifTip) e.record.tip = cutUtf8(r.tip, kTrayTipMax);
  if (flags & kNifInfo) {
    e.record.balloonText = cutUtf8(r.balloonText, kTrayBalloonTextMax);
    e.record.balloonTitle = cutUtf8(r.balloonTitle, kTrayBalloonTitleMax);
    e.record.balloonTimeoutMs = r.balloonTimeoutMs;
    e.record.balloonIcon = r.balloonIcon;
  }
  // Holds the flags of the latest call, not a sum: adding with 0x07 and then modifying with 0x04
  // leaves 0x04, though the icon and callback stay set.
  e.record.flags = flags;
}

void NotifyArea::traceChange(const char* what, const TrayRecord& r, uint32_t flags) {
  std::string line = std::string(what) + " id=" + std::to_string(r.id);
  if (flags & kNifIcon) line += " icon=" + std::to_string(r.icon);
  if (flags & kNifTip) line += " tip=\"" + r.tip + "\"";
  app_.traceLine("tray", line);
  if ((flags & kNifInfo) && !r.balloonText.empty()) {
    app_.traceLine("tray", "balloon id=" + std::to_string(r.id) + " title=\"" + r.balloonTitle + "\" text=\"" +
                               r.balloonText + "\" timeout=" + std::to_string(r.balloonTimeoutMs) +
                               " icon=" + std::to_string(r.balloonIcon));
  }
}

void NotifyArea::showInTray(Entry& e, uint32_t flags) {
  if (!useTray_) return;
  if (!e.icon) {
    e.icon = std::make_unique<QSystemTrayIcon>();
    // The handler keeps the key rather than the Entry, so click looks the record up afresh and
    // uses its current callback message.
    const WindowHandle window = e.record.window;
    const uint32_t id = e.record.id;
    QObject::connect(e.icon.get(), &QSystemTrayIcon::activated, e.icon.get(),
                     [this, window, id](QSystemTrayIcon::ActivationReason reason) {
                       switch (reason) {
                         case QSystemTrayIcon::Trigger:
                           // Qt reports a single activation, so both the down and the up message
                           // are produced from it.
                           click(window, id, kWmLButtonDown);
                           click(window, id, kWmLButtonUp);
                           break;
                         case QSystemTrayIcon::Context:
                           click(window, id, kWmRButtonDown);
                           click(window, id, kWmRButtonUp);
                           break;
                         case QSystemTrayIcon::DoubleClick: click(window, id, kWmLButtonDblClk); break;
                         default: break;
                       }
                     });
  }
  if ((flags & kNifIcon) && app_.resources()) e.icon->setIcon(app_.resources()->icon(e.record.icon));
  if (flags & kNifTip) e.icon->setToolTip(QString::fromStdString(e.record.tip));
  e.icon->show();
  if ((flags & kNifInfo) && !e.record.balloonText.empty()) {
    const auto kind = e.record.balloonIcon == 2   ? QSystemTrayIcon::Warning
                      : e.record.balloonIcon == 3 ? QSystemTrayIcon::Critical
                      : e.record.balloonIcon == 1 ? QSystemTrayIcon::Information
                                                  : QSystemTrayIcon::NoIcon;
    e.icon->showMessage(QString::fromStdString(e.record.balloonTitle), QString::fromStdString(e.record.balloonText),
                        kind, static_cast<int>(e.record.balloonTimeoutMs));
  }
}

bool NotifyArea::add(const TrayRecord& record) {
  return app_.call([&] {
    if (!accepting_ || entry(record.window, record.id)) return false;
    auto e = std::make_unique<Entry>();
    e->record.window = record.window;
    e->record.id = record.id;
    apply(*e, record, record.flags);
    traceChange("add", e->record, record.flags);
    // Icon and tip are pushed even when the flags leave them out, so a new tray icon starts from
    // the record's values; the balloon still needs kNifInfo.
    showInTray(*e, record.flags | kNifIcon | kNifTip);
    entries_.push_back(std::move(e));
    return true;
  });
}

bool NotifyArea::modify(const TrayRecord& record) {
  return app_.call([&] {
    Entry* e = entry(record.window, record.id);
    if (!e) return false;
    apply(*e, record, record.flags);
    traceChange("modify", e->record, record.flags);
    showInTray(*e, record.flags);
    return true;
  });
}

bool NotifyArea::remove(WindowHandle window, uint32_t id) {
  return app_.call([&] {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->record.window == window && (*it)->record.id == id) {
        app_.traceLine("tray", "delete id=" + std::to_string(id));
        // Destroying the Entry also destroys its QSystemTrayIcon, which takes it off the tray. The
        // iterator is invalid afterwards, hence the immediate return.
        entries_.erase(it);
        return true;
      }
    }
    return false;
  });
}

std::vector<TrayRecord> NotifyArea::records() const {
  return app_.call([this] {
    std::vector<TrayRecord> out;
    for (const auto& e : entries_) out.push_back(e->record);
    return out;
  });
}

std::optional<TrayRecord> NotifyArea::find(WindowHandle window, uint32_t id) const {
  return app_.call([&]() -> std::optional<TrayRecord> {
    for (const auto& e : entries_) {
      if (e->record.window == window && e->record.id == id) return e->record;
    }
    return std::nullopt;
  });
}

Rect NotifyArea::trayGeometry(WindowHandle window, uint32_t id) const {
  return app_.call([&] {
    for (const auto& e : entries_) {
      if (e->record.window == window && e->record.id == id && e->icon) {
        const QRect g = e->icon->geometry();
        // Right and bottom lie one past the last pixel: x 100 with width 24 gives right 124.
        return Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
      }
    }
    return Rect{};
  });
}

bool NotifyArea::click(WindowHandle window, uint32_t id, uint32_t mouseMessage) {
  const std::optional<TrayRecord> r = find(window, id);
  if (!r || r->callbackMessage == 0) return false;
  // With callback 0x0401 and identifier 7, releasing the left button posts message 0x0401 with
  // word parameter 7 and long parameter 0x0202.
  return app_.post(window, r->callbackMessage, id, static_cast<LParam>(mouseMessage));
}

void NotifyArea::restartShell() {
  app_.call([this] {
    // The records must go before the broadcast: a window that answers by adding its icon again
    // would otherwise be refused as a duplicate.
    entries_.clear();
    app_.traceLine("tray", "taskbar re-created");
    app_.broadcast(taskbarCreated_, 0, 0);
  });
}

}  // namespace qrv::framework
