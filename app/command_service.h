#pragma once
// The running program's side of the command line: answers `list`, `status`, `apply`,
// `export` and `import` on the user-interface thread from the engine's objects the main
// view owns. All but `apply` answer at once (export and import hand the profiles over
// in the frames; the program never opens a file the command line names); `apply` takes the Apply button's path and answers when
// the apply worker has completed it.

#include "app/command_line.h"
#include "common/program_options.h"
#include "engine/apply_worker.h"
#include "engine/engine_state.h"
#include "platform/clock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qrv::ui {
class CQRV3View;
}

namespace qrv::app {

class CommandService {
 public:
  /// Hands the answer back; called once, on the user-interface thread.
  using Reply = CommandReply;

  /// `view` may be null (the program has no main view: every command says so).
  CommandService(ui::CQRV3View* view, common::ProgramOptions& options, platform::Clock& clock);
  ~CommandService();
  CommandService(const CommandService&) = delete;
  CommandService& operator=(const CommandService&) = delete;

  /// Answers `words` through `reply` (now, or for an apply when it completes).
  void handle(const std::vector<std::string>& words, Reply reply);

  /// The apply worker's completion of `request` with `result`: answers the command that
  /// started it, if any.
  void applyCompleted(const engine::ApplyRequest& request, uint32_t result);

 private:
  struct PendingApply {
    engine::AdapterEntry* adapter;
    std::string name;
    bool json;
    Reply reply;
  };

  CommandAnswer list(const CommandUse& use);
  CommandAnswer status(const CommandUse& use);
  /// export: the profile file's text for the command line to write.
  CommandAnswer exportProfiles(const CommandUse& use);
  /// import: the handed-over profiles checked and written, the main page's list rebuilt.
  CommandAnswer importProfiles(const CommandUse& use);
  void apply(const CommandUse& use, Reply reply);
  /// The answer for an apply of `name` on `a` that did not start, and why.
  CommandAnswer notStartedAnswer(const std::string& name, const engine::AdapterEntry& a,
                                 engine::ApplyWorker::EntryStart why) const;
  /// The adapter `use` names (1-based), or the one the main page shows; null with `error` set.
  engine::AdapterEntry* adapterFor(const CommandUse& use, std::string* error);

  ui::CQRV3View* view_;
  common::ProgramOptions& options_;
  platform::Clock& clock_;
  std::vector<PendingApply> pending_;
};

/// The texts of apply result codes, as `apply` prints them.
const char* applyResultText(uint32_t result);

}  // namespace qrv::app

