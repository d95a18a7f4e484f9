// A writer killed with SIGKILL at pseudo-random moments loses no acknowledged change,
// leaves no half transaction, and leaves a store that opens and checks intact. The
// number of kills is QRV_CRASH_TRIALS (50 when unset), so a long run can be asked for:
//   QRV_CRASH_TRIALS=1000 build/bin/registry_tests --gtest_filter='RegistryCrash.*'

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "platform/registry.h"
#include "tests/platform/temp_machine_dir.h"

extern char** environ;

namespace qrv::platform {
namespace {

using testing::TempMachineDir;

constexpr int kDefaultRounds = 50;
constexpr int kMaxRounds = 4000;  // sequence numbers stay below 2^32
constexpr uint32_t kRoundSpan = 1'000'000;  // sequence numbers of round r start at (r + 1) * span

// The number of kills: QRV_CRASH_TRIALS when it is a number from 1 to kMaxRounds.
int trialCount() {
  const char* text = std::getenv("QRV_CRASH_TRIALS");
  if (text == nullptr || *text == '\0') return kDefaultRounds;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  return (*end == '\0' && n >= 1 && n <= kMaxRounds) ? static_cast<int>(n) : -1;
}

struct Child {
  pid_t pid = -1;
  int acks = -1;  // read end of the child's stdout
};

Child spawnWriter(const std::string& dir, uint32_t first) {
  Child c;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return c;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::string firstText = std::to_string(first);
  char* argv[] = {const_cast<char*>(QRV_CRASH_WRITER), const_cast<char*>(dir.c_str()), firstText.data(), nullptr};
  if (posix_spawn(&c.pid, QRV_CRASH_WRITER, &actions, nullptr, argv, environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  c.acks = fds[0];
  return c;
}

// Reads one acknowledgement; false at the end of the stream.
bool readAck(int fd, uint64_t& n) {
  size_t got = 0;
  auto* p = reinterpret_cast<char*>(&n);
  while (got < sizeof n) {
    ssize_t r = ::read(fd, p + got, sizeof n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

int64_t dword(Registry& reg, HKEY k, const std::string& name) {
  uint32_t v = 0, size = 4;
  if (reg.queryValue(k, name, nullptr, reinterpret_cast<uint8_t*>(&v), &size) != ERROR_SUCCESS) return -1;
  return v;
}

// Checks the store after a round whose acknowledged sequence numbers ran from
// `first` to `last` (last < first when none was acknowledged). The change numbered
// last + 1 was under way at the kill and may or may not be there.
void checkStore(const std::string& dir, uint32_t first, int64_t last, int round) {
  SCOPED_TRACE("round " + std::to_string(round) + ", acknowledged up to " + std::to_string(last));
  std::unique_ptr<Registry> reg;
  ASSERT_EQ(Registry::open(dir, reg), ERROR_SUCCESS);
  ASSERT_TRUE(reg->checkIntegrity());
  int64_t inFlight = last + 1;
  HKEY single = 0, tx = 0, keys = 0;
  if (last < first) {
    // Nothing acknowledged: the store must merely be intact (checked above).
    return;
  }
  ASSERT_EQ(reg->openKey(HKEY_USERS, "Crash\\Single", KEY_READ, &single), ERROR_SUCCESS);
  ASSERT_EQ(reg->openKey(HKEY_USERS, "Crash\\Tx", KEY_READ, &tx), ERROR_SUCCESS);
  ASSERT_EQ(reg->openKey(HKEY_USERS, "Crash\\Keys", KEY_READ, &keys), ERROR_SUCCESS);

  std::map<uint32_t, int64_t> lastSingle;  // slot -> last acknowledged value this round
  int64_t lastTx = -1;
  for (int64_t n = first; n <= last; ++n) {
    if (n % 5 == 0) {
      lastTx = n;
    } else {
      lastSingle[static_cast<uint32_t>(n % 16)] = n;
      if (n % 7 == 0) {
        HKEY k = 0;
        EXPECT_EQ(reg->openKey(keys, "k" + std::to_string(n), KEY_READ, &k), ERROR_SUCCESS) << n;
      }
    }
  }
  for (auto [slot, expected] : lastSingle) {
    int64_t v = dword(*reg, single, "s" + std::to_string(slot));
    bool laterInFlight = v == inFlight && inFlight % 5 != 0 && inFlight % 16 == slot;
    EXPECT_TRUE(v == expected || laterInFlight) << "slot " << slot << ": " << v << ", acknowledged " << expected;
  }

  // The transaction's 25 values and its group key agree with each other.
  int64_t seq = dword(*reg, tx, "t0");
  for (int i = 1; i < 25; ++i) EXPECT_EQ(dword(*reg, tx, "t" + std::to_string(i)), seq) << "half a transaction";
  char name[32];
  uint32_t size = sizeof name;
  ASSERT_EQ(reg->enumKey(tx, 0, name, &size), ERROR_SUCCESS);
  size = sizeof name;
  HKEY group = 0;
  ASSERT_EQ(reg->openKey(tx, "Group", KEY_READ, &group), ERROR_SUCCESS);
  ASSERT_EQ(reg->enumKey(group, 0, name, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(name, size), std::to_string(seq));
  size = sizeof name;
  EXPECT_EQ(reg->enumKey(group, 1, name, &size), ERROR_NO_MORE_ITEMS);
  if (lastTx >= 0) {
    EXPECT_TRUE(seq == lastTx || (seq == inFlight && inFlight % 5 == 0)) << seq << ", acknowledged " << lastTx;
  }
}

TEST(RegistryCrash, KilledWriterLosesNothingAcknowledged) {
  TempMachineDir dir;
  ASSERT_FALSE(dir.path().empty());
  const int trials = trialCount();
  ASSERT_GT(trials, 0) << "QRV_CRASH_TRIALS must be a number from 1 to " << kMaxRounds;
  std::mt19937 rng(20061218);
  int acknowledgedTotal = 0;
  for (int round = 0; round < trials; ++round) {
    uint32_t first = static_cast<uint32_t>(round + 1) * kRoundSpan;
    Child c = spawnWriter(dir.path(), first);
    ASSERT_GT(c.pid, 0);
    // Kill after a pseudo-random number of acknowledgements (0 = during start-up),
    // and after a pseudo-random spin so the kill lands anywhere in the next change.
    int killAfter = static_cast<int>(rng() % 20);
    int64_t last = static_cast<int64_t>(first) - 1;
    uint64_t n = 0;
    bool ended = false;
    for (int i = 0; i < killAfter; ++i) {
      if (!readAck(c.acks, n)) {
        ended = true;
        break;
      }
      last = static_cast<int64_t>(n);
    }
    volatile uint32_t spin = rng() % 3000000;
    while (spin > 0) spin = spin - 1;
    ::kill(c.pid, SIGKILL);
    // Acknowledgements written before the kill still count.
    while (readAck(c.acks, n)) last = static_cast<int64_t>(n);
    ::close(c.acks);
    int status = 0;
    ASSERT_EQ(::waitpid(c.pid, &status, 0), c.pid);
    ASSERT_FALSE(ended && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
        << "the writer stopped by itself, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    acknowledgedTotal += static_cast<int>(last - first + 1);
    checkStore(dir.path(), first, last, round);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // The rounds must have written something for the test to mean anything.
  EXPECT_GT(acknowledgedTotal, trials * 5);
  ::testing::Test::RecordProperty("trials", trials);
  ::testing::Test::RecordProperty("acknowledged", acknowledgedTotal);
  std::printf("%d kills, %d acknowledged changes checked\n", trials, acknowledgedTotal);
}

}  // namespace
}  // namespace qrv::platform
