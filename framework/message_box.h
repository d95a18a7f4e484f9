#pragma once
// Message boxes: modal, with a caption, a text, an icon and OK or Yes/No buttons with a
// default button. Every box is traced with its answer. In a scripted run a
// MessageBoxAnswers source answers it (its next scripted answer, else the default
// button); otherwise the user does.

#include "framework/messages.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qrv::framework {

class Application;

/// Message box flags with the system's numbers.
inline constexpr uint32_t kMbOk = 0x00;
inline constexpr uint32_t kMbYesNo = 0x04;
inline constexpr uint32_t kMbIconStop = 0x10;
inline constexpr uint32_t kMbIconQuestion = 0x20;
inline constexpr uint32_t kMbIconExclamation = 0x30;
inline constexpr uint32_t kMbIconInformation = 0x40;
inline constexpr uint32_t kMbDefButton2 = 0x100;

/// One box as the answer source and the trace see it.
struct MessageBoxRequest {
  std::string caption;
  std::string text;
  uint32_t flags = 0;
  /// "ok" or "yesno".
  const char* buttons() const;
  /// "none", "stop", "question", "exclamation" or "information".
  const char* icon() const;
  /// The default button's result (kIdOk, kIdYes or kIdNo).
  int defaultAnswer() const;
  /// True when the box offers `answer`.
  bool offers(int answer) const;
};

/// A scripted answer: the button, given after the box was open `afterMs` of clock time.
struct ScriptedAnswer {
  int answer = kIdOk;
  uint32_t afterMs = 0;
};

/// The source of scripted answers (the scenario's timeline in a headless run).
class MessageBoxAnswers {
 public:
  virtual ~MessageBoxAnswers() = default;
  /// The next scripted answer for `box`, or nullopt to take the default button.
  virtual std::optional<ScriptedAnswer> next(const MessageBoxRequest& box) = 0;
};

/// The name of an answer in the trace ("OK", "Yes", "No", "Cancel").
const char* answerName(int answer);
/// The label of a standard button (kIdOk ... kIdNo) in the interface language, as the
/// system's own boxes label them: Korean for 1042, English otherwise; "" for another id.
const char* standardButtonText(int id, uint16_t language);
/// Parses "ok", "yes", "no", "cancel" (any case); false when unknown.
bool parseAnswer(const std::string& name, int* answer);

class MessageBoxes {
 public:
  explicit MessageBoxes(Application& app) : app_(app) {}
  /// Shows a modal box over `owner` (0: none) and returns the answer (kIdOk, kIdYes,
  /// kIdNo). Any thread; the box runs on the user-interface thread.
  int show(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t flags);
  /// The answer source (not owned; null: the user answers).
  void setAnswers(MessageBoxAnswers* answers) { answers_ = answers; }
  /// Boxes shown so far.
  int count() const { return count_; }

 private:
  int run(WindowHandle owner, const MessageBoxRequest& box);
  Application& app_;
  MessageBoxAnswers* answers_ = nullptr;
  int count_ = 0;
};

}  // namespace qrv::framework
