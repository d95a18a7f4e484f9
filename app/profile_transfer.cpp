#include "app/profile_transfer.h"

#include "app/command_line.h"
#include "profiles/profile_checks.h"

#include <algorithm>

namespace qrv::app {

namespace {

using profiles::ProfileStore;

// Whether `p` reads back from its own file text: what the reader refuses is never written.
bool readsBack(const FileProfile& p) {
  ProfileFile one;
  one.profiles.push_back(p);
  ProfileFile back;
  std::vector<FileProblem> problems;
  return readProfileFile(writeProfileFile(one), back, problems);
}

// The ordered profiles of one kind after the stored ones, in the order the file gives.
void appendOrders(ProfileStore& store, std::vector<profiles::ProfileRecord>& records, uint32_t kind) {
  std::vector<profiles::ProfileRecord*> ordered;
  for (profiles::ProfileRecord& r : records) {
    if (r.wireless.kind() == kind && r.order != -1) ordered.push_back(&r);
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const profiles::ProfileRecord* a, const profiles::ProfileRecord* b) {
    return static_cast<uint32_t>(a->order) < static_cast<uint32_t>(b->order);
  });
  const uint32_t first = std::max<uint32_t>(store.nextOrder(kind), 1);
  for (size_t i = 0; i < ordered.size(); ++i) ordered[i]->order = static_cast<int32_t>(first + i);
}

std::string jsonNames(const std::vector<std::string>& names) {
  std::string out = "[";
  for (size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + jsonString(names[i]);
  return out + "]";
}

std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
  return out;
}

}  // namespace

ProfileFile gatherProfiles(const ProfileStore& store, bool withKeys) {
  ProfileFile file;
  for (const std::string& name : store.subkeyNames()) {
    FileProfile p;
    switch (store.readWhole(name, withKeys, p.record)) {
      case ProfileStore::WholeRead::read: break;
      case ProfileStore::WholeRead::previousLayout: file.previousLayout.push_back(name); continue;
      case ProfileStore::WholeRead::damaged: file.damaged.push_back(name); continue;
      case ProfileStore::WholeRead::notOpened: continue;  // gone since the enumeration
    }
    // An empty key text is no key: the file says nothing of it, as without --with-keys.
    p.hasKey = withKeys && p.record.wireless.wireless == 1 && !p.record.wireless.keyData.get().empty();
    if (!readsBack(p)) {
      file.damaged.push_back(name);
      continue;
    }
    file.profiles.push_back(std::move(p));
  }
  if (file.profiles.size() > kMaxFileProfiles) {
    for (size_t i = kMaxFileProfiles; i < file.profiles.size(); ++i) file.overLimit.push_back(file.profiles[i].record.name);
    file.profiles.resize(kMaxFileProfiles);
  }
  return file;
}

ImportOutcome importProfiles(ProfileStore& store, const ProfileFile& file, bool replace) {
  ImportOutcome outcome;
  std::vector<profiles::ProfileRecord> records;
  for (const FileProfile& p : file.profiles) {
    const std::string& name = p.record.name;
    if (store.exists(name)) {
      (replace ? outcome.replaced : outcome.kept).push_back(name);
      if (!replace) continue;
    } else {
      outcome.imported.push_back(name);
    }
    const netconfig::AdapterEntry& w = p.record.wireless;
    if (!p.hasKey && w.wireless == 1 && profiles::keyIsEntered(w.privacy, w.authMode, w.encryption, w.keyIndex)) {
      outcome.withoutKey.push_back(name);
    }
    records.push_back(p.record);
  }
  appendOrders(store, records, 1);
  appendOrders(store, records, 0);
  outcome.written = records.empty() || store.saveAll(records);
  if (!outcome.written) {
    outcome.imported.clear();
    outcome.replaced.clear();
    outcome.withoutKey.clear();
  }
  return outcome;
}

CommandAnswer exportAnswer(const std::string& file, const ProfileFile& written, bool withKeys, bool json) {
  const std::string count = std::to_string(written.profiles.size());
  if (json) {
    return CommandAnswer{kExitOk, "{\"version\":" + std::to_string(kJsonShapeVersion) + ",\"file\":" + jsonString(file) +
                                      ",\"profiles\":" + count + ",\"keys\":" + (withKeys ? "true" : "false") +
                                      ",\"previousLayout\":" + jsonNames(written.previousLayout) +
                                      ",\"damaged\":" + jsonNames(written.damaged) +
                                      ",\"overLimit\":" + jsonNames(written.overLimit) + "}\n"};
  }
  std::string text = "exported " + count + " profile" + (written.profiles.size() == 1 ? "" : "s") + " to " + file + "\n";
  if (withKeys) {
    text += "the network keys are in " + file + " as plain text (the file is readable by you alone): keep it safe\n";
  } else {
    text += "no network keys were written (--with-keys writes them)\n";
  }
  for (const std::string& name : written.previousLayout) {
    text += "skipped " + name + ": a profile of the previous layout (the program converts it first)\n";
  }
  for (const std::string& name : written.damaged) {
    text += "skipped " + name + ": its stored values cannot be read or are not a profile's\n";
  }
  for (const std::string& name : written.overLimit) {
    text += "skipped " + name + ": a profile file holds at most " + std::to_string(kMaxFileProfiles) + " profiles\n";
  }
  return CommandAnswer{kExitOk, text};
}

CommandAnswer importAnswer(const ImportOutcome& o, bool json) {
  const uint8_t status = o.written ? kExitOk : kExitFailed;
  if (json) {
    return CommandAnswer{status, "{\"version\":" + std::to_string(kJsonShapeVersion) +
                                     ",\"success\":" + (o.written ? "true" : "false") + ",\"imported\":" +
                                     jsonNames(o.imported) + ",\"replaced\":" + jsonNames(o.replaced) +
                                     ",\"kept\":" + jsonNames(o.kept) + ",\"withoutKey\":" + jsonNames(o.withoutKey) + "}\n"};
  }
  if (!o.written) return CommandAnswer{status, "quorvane: the profiles could not be written; the store is as it was\n"};
  std::string text;
  if (o.imported.empty() && o.replaced.empty()) text = "imported no profile\n";
  if (!o.imported.empty()) text += "imported " + listed(o.imported) + "\n";
  if (!o.replaced.empty()) text += "replaced " + listed(o.replaced) + "\n";
  if (!o.kept.empty()) text += "kept the stored " + listed(o.kept) + " (a profile of that name exists; --replace replaces it)\n";
  if (!o.withoutKey.empty()) text += "without a network key: " + listed(o.withoutKey) + " (enter it in the editor)\n";
  return CommandAnswer{status, text};
}

CommandAnswer problemsAnswer(const std::string& file, const std::vector<FileProblem>& problems, bool json) {
  if (json) {
    std::string text = "{\"version\":" + std::to_string(kJsonShapeVersion) + ",\"success\":false,\"file\":" +
                       jsonString(file) + ",\"problems\":[";
    for (size_t i = 0; i < problems.size(); ++i) {
      text += std::string(i ? "," : "") + "{\"line\":" + std::to_string(problems[i].line) +
              ",\"key\":" + jsonString(problems[i].key) + ",\"message\":" + jsonString(problems[i].what) + "}";
    }
    return CommandAnswer{kExitFailed, text + "]}\n"};
  }
  std::string text;
  for (const FileProblem& p : problems) text += "quorvane: " + problemLine(file, p) + "\n";
  return CommandAnswer{kExitFailed, text + "quorvane: nothing was imported\n"};
}

}  // namespace qrv::app
