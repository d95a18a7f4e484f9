/*
 * Turns a flag word into a modal QMessageBox and returns the button that ended it. The low four
 * bits of the flags choose the buttons, the next four the icon and a higher bit the default
 * button. show() packs the request and runs it through the application; run() opens the box,
 * disables the owner, takes the answer from the scripted source or a nested loop, then restores
 * the owner and traces the result.
 */
#include "framework/message_box.h"

#include "framework/application.h"
#include "framework/window.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cctype>

namespace qrv::framework {

const char* MessageBoxRequest::buttons() const { return (flags & 0x0F) == kMbYesNo ? "yesno" : "ok"; }

const char* MessageBoxRequest::icon() const {
  // Icons are values in four bits, not single bits: exclamation (0x30) contains both stop (0x10)
  // and question (0x20), so the field is compared whole.
  switch (flags & 0xF0) {
    case kMbIconStop: return "stop";
    case kMbIconQuestion: return "question";
    case kMbIconExclamation: return "exclamation";
    case kMbIconInformation: return "information";
    default: return "none";
  }
}

// Flags 0x124 give No: 0x124 & 0x0F is 4 (Yes/No) and bit 0x100 is set. An OK box ignores that
// bit.
int MessageBoxRequest::defaultAnswer() const {
  if ((flags & 0x0F) != kMbYesNo) return kIdOk;
  return (flags & kMbDefButton2) ? kIdNo : kIdYes;
}

bool MessageBoxRequest::offers(int answer) const {
  return (flags & 0x0F) == kMbYesNo ? (answer == kIdYes || answer == kIdNo) : answer == kIdOk;
}

const char* answerName(int answer) {
  switch (answer) {
    case kIdOk: return "OK";
    case kIdCancel: return "Cancel";
    case kIdYes: return "Yes";
    case kIdNo: return "No";
    default: return "?";
  }
}

const char* standardButtonText(int id, uint16_t language) {
  const bool korean = language == 1042;
  switch (id) {
    case kIdOk: return korean ? "확인" : "OK";
    case kIdCancel: return korean ? "취소" : "Cancel";
    case kIdAbort: return korean ? "중단" : "Abort";
    case kIdRetry: return korean ? "다시 시도" : "Retry";
    case kIdIgnore: return korean ? "무시" : "Ignore";
    case kIdYes: return korean ? "예" : "Yes";
    case kIdNo: return korean ? "아니요" : "No";
    default: return "";
  }
}

// An unknown name leaves *answer untouched. "cancel" parses although no box offers it; run() then
// takes the default.
bool parseAnswer(const std::string& name, int* answer) {
  std::string n = name;
  // std::tolower is undefined for most negative values, hence the unsigned char.
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (n == "ok") *answer = kIdOk;
  else if (n == "yes") *answer = kIdYes;
  else if (n == "no") *answer = kIdNo;
  else if (n == "cancel") *answer = kIdCancel;
  else return false;
  return true;
}

int MessageBoxes::show(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t flags) {
  MessageBoxRequest box{caption, text, flags};
  return app_.call([&] { return run(owner, box); });
}

int MessageBoxes::run(WindowHandle owner, const MessageBoxRequest& box) {
  ++count_;
  Window* ownerWindow = app_.fromHandle(owner);
  // No Qt parent: the owner may be destroyed while the box is open.
  QMessageBox qbox;
  qbox.setWindowTitle(QString::fromStdString(box.caption));
  qbox.setText(QString::fromStdString(box.text));
  qbox.setTextFormat(Qt::PlainText);
  switch (box.flags & 0xF0) {
    case kMbIconStop: qbox.setIcon(QMessageBox::Critical); break;
    case kMbIconQuestion: qbox.setIcon(QMessageBox::Question); break;
    case kMbIconExclamation: qbox.setIcon(QMessageBox::Warning); break;
    case kMbIconInformation: qbox.setIcon(QMessageBox::Information); break;
    default: qbox.setIcon(QMessageBox::NoIcon); break;
  }
  const bool yesNo = (box.flags & 0x0F) == kMbYesNo;
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  QPushButton* ok = nullptr;
  // Qt labels its standard buttons from its own translations, which this program does not
  // load: the labels come from the interface language instead.
  const auto label = [&](QPushButton* b, int id) { b->setText(QString::fromUtf8(standardButtonText(id, app_.language()))); };
  if (yesNo) {
    yes = qbox.addButton(QMessageBox::Yes);
    no = qbox.addButton(QMessageBox::No);
    label(yes, kIdYes);
    label(no, kIdNo);
    qbox.setDefaultButton(box.defaultAnswer() == kIdNo ? no : yes);
  } else {
    ok = qbox.addButton(QMessageBox::Ok);
    label(ok, kIdOk);
    qbox.setDefaultButton(ok);
    qbox.setEscapeButton(ok);
  }
  // 0 means still open; the wait below depends on no button having that number.
  int answer = 0;
  QObject::connect(&qbox, &QMessageBox::buttonClicked, &qbox, [&](QAbstractButton* b) {
    // In an OK box `yes` and `no` are null, so the click falls through to kIdOk.
    answer = b == yes ? kIdYes : b == no ? kIdNo : kIdOk;
    app_.wake();
  });
  // Modal as on the system: the owner takes no input meanwhile; the loop keeps running.
  const bool ownerWasEnabled = ownerWindow && ownerWindow->enabled();
  if (ownerWasEnabled) ownerWindow->enable(false);
  qbox.setModal(false);
  qbox.show();

  std::string note;
  if (answers_) {
    const std::optional<ScriptedAnswer> scripted = answers_->next(box);
    // The predicate is never true, so a click does not end this wait, and its answer is
    // overwritten below.
    if (scripted && scripted->afterMs > 0) app_.runModalFor([] { return false; }, scripted->afterMs);
    answer = box.defaultAnswer();
    if (scripted && box.offers(scripted->answer)) {
      answer = scripted->answer;
    } else if (scripted) {
      // Cancel scripted for a Yes/No box whose default is No gives No and the note " (scripted
      // Cancel not offered)".
      note = std::string(" (scripted ") + answerName(scripted->answer) + " not offered)";
    } else {
      note = " (default)";
    }
  } else {
    app_.runModal([&] { return answer != 0; });
    if (answer == 0) answer = box.defaultAnswer();  // a quit ended the box
  }
  qbox.hide();
  // Looked up again by handle: ownerWindow may dangle if the owner was destroyed while the loop
  // ran.
  if (Window* o = app_.fromHandle(owner); ownerWasEnabled && o) o->enable(true);
  app_.traceLine("msgbox", std::string("caption=\"") + box.caption + "\" icon=" + box.icon() + " buttons=" +
                               box.buttons() + " text=\"" + box.text + "\" answer=" + answerName(answer) + note);
  return answer;
}

}  // namespace qrv::framework
