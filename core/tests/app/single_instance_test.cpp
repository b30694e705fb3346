/*
 * Tests the per-folder instance lock and claim_instance. InstanceLock::try_acquire fails when the
 * folder cannot be locked, gives an empty optional when another holder has it, and otherwise gives
 * a lock tied to the folder itself rather than its path. claim_instance takes a free folder, or
 * asks the holder's program, through the raise callback, to show its window. It repeats this until
 * the window is raised, the holder lets go or the wait runs out, and then it refuses with the
 * reason.
 */
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>
#include <vector>

#include "base/failure_checks.h"
#include "base/temp_dir.h"

// Passed to posix_spawnp so the child gets this process's environment.
extern char** environ;

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(InstanceLock, OneHolderAtATimeAndFreedWhenReleased) {
  TempDir temp("instance");
  const fs::path folder = temp.path() / "data" / "ru.vellumark.desktop";
  auto first = InstanceLock::try_acquire(folder);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(first->has_value());
  struct stat info {};
  // try_acquire made the missing folders, and the data folder ends with mode 0700.
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(folder)) << "the lock needs no file in the data folder";

  auto second = InstanceLock::try_acquire(folder);
  ASSERT_TRUE(second.has_value()) << second.error();
  // The call itself succeeds, but the empty optional means the folder is already held.
  EXPECT_FALSE(second->has_value());

  // Dropping the lock object frees the folder for the next attempt.
  first->reset();
  auto third = InstanceLock::try_acquire(folder);
  ASSERT_TRUE(third.has_value()) << third.error();
  EXPECT_TRUE(third->has_value());
}

// Whatever a sync or clean-up tool does to the files inside the folder, and wherever the folder
// itself is moved, the lock stays with the folder. The path then names another folder, which a new
// start may take; the lock tells the program that its data is no longer at its path.
TEST(InstanceLock, HoldsTheFolderWhateverIsRenamedOrDeleted) {
  TempDir temp("instance");
  const fs::path folder = temp.path() / "ru.vellumark.desktop";
  auto held = InstanceLock::try_acquire(folder);
  ASSERT_TRUE(held.has_value() && held->has_value());
  // An earlier version's lock file, renamed and deleted; every file in the folder deleted.
  std::ofstream(folder / "vellumark.lock").put('x');
  fs::rename(folder / "vellumark.lock", folder / "vellumark.lock.old");
  fs::remove(folder / "vellumark.lock.old");
  auto again = InstanceLock::try_acquire(folder);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_FALSE(again->has_value());
  EXPECT_TRUE((*held)->still_at(folder));

  // The folder itself renamed: the lock went with it.
  const fs::path moved = temp.path() / "перенесённая";
  fs::rename(folder, moved);
  // still_at follows the folder's identity: after the rename only the new path matches.
  EXPECT_FALSE((*held)->still_at(folder));
  EXPECT_TRUE((*held)->still_at(moved));
  auto at_moved = InstanceLock::try_acquire(moved);
  ASSERT_TRUE(at_moved.has_value()) << at_moved.error();
  EXPECT_FALSE(at_moved->has_value());
  // A new folder at the old path is a folder of its own.
  auto at_path = InstanceLock::try_acquire(folder);
  ASSERT_TRUE(at_path.has_value()) << at_path.error();
  ASSERT_TRUE(at_path->has_value());
  EXPECT_NE((*at_path)->folder(), (*held)->folder());
  EXPECT_NE(instance_bus_name((*at_path)->folder()), instance_bus_name((*held)->folder()));
  EXPECT_FALSE((*held)->still_at(folder));

  // Removed altogether.
  fs::remove_all(moved);
  EXPECT_FALSE((*held)->still_at(moved));
}

TEST(InstanceLock, ProgramsStartedMeanwhileDoNotKeepItAlive) {
  TempDir temp("instance");
  const fs::path folder = temp.path() / "data";
  auto held = InstanceLock::try_acquire(folder);
  ASSERT_TRUE(held.has_value() && held->has_value());
  // As the web view's helper processes are started while the program holds its lock.
  pid_t child = 0;
  char sleep_name[] = "sleep";
  char seconds[] = "30";
  char* argv[] = {sleep_name, seconds, nullptr};
  // The child starts while the lock is held, as a helper process would.
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  held->reset();
  // Tried before the child is killed, so the child is alive while the lock is taken again.
  auto again = InstanceLock::try_acquire(folder);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_TRUE(again->has_value()) << "the child process still holds the lock";
}

TEST(InstanceBusName, NamesTheFolderByItsNumbersAsTheBusAllows) {
  // Each number is written in lowercase hex with no leading zeros: 0x803 becomes 803, and zero
  // becomes 0.
  EXPECT_EQ(instance_bus_name({0x803, 0x1a2b3c}), "ru.vellumark.desktop.Data_803_1a2b3c");
  EXPECT_EQ(instance_bus_name({0, 0}), "ru.vellumark.desktop.Data_0_0");
}

class ClaimInstance : public ::testing::Test {
 protected:
  // Gives a RaiseRunning callback that records each folder identity it is asked about and answers
  // with the fixed outcome. It keeps `this`, so the fixture must outlive the claim.
  RaiseRunning raise(Result<void> outcome) {
    return [this, outcome](const FileIdentity& folder) {
      asked_.push_back(folder);
      return outcome;
    };
  }
  TempDir temp_{"instance"};
  // Not created here; the first lock made on it creates it.
  fs::path folder_ = temp_.path() / "ru.vellumark.desktop";
  std::vector<FileIdentity> asked_;
};

TEST_F(ClaimInstance, AFreeFolderIsTakenWithoutAskingAnyone) {
  auto claim = claim_instance(folder_, raise({}), 0ms);
  ASSERT_TRUE(claim.has_value()) << claim.error();
  EXPECT_EQ(claim->outcome, InstanceClaim::Outcome::run);
  ASSERT_TRUE(claim->lock.has_value());
  EXPECT_TRUE(claim->lock->still_at(folder_));
  EXPECT_TRUE(asked_.empty());
}

TEST_F(ClaimInstance, WhenAnotherHoldsTheFolderItsProgramIsAskedForItsWindow) {
  auto running = InstanceLock::try_acquire(folder_);
  ASSERT_TRUE(running.has_value() && running->has_value());
  auto claim = claim_instance(folder_, raise({}), 0ms);
  ASSERT_TRUE(claim.has_value()) << claim.error();
  EXPECT_EQ(claim->outcome, InstanceClaim::Outcome::raised);
  EXPECT_FALSE(claim->lock.has_value());
  // The program asked is the one holding this very folder.
  EXPECT_EQ(asked_, std::vector<FileIdentity>{(*running)->folder()});
}

TEST_F(ClaimInstance, WhenItsWindowCannotBeBroughtForwardTheStartIsRefusedWithTheReason) {
  auto running = InstanceLock::try_acquire(folder_);
  const auto started = std::chrono::steady_clock::now();
  // The raise always fails, so the claim keeps asking for the whole 200 ms before it refuses.
  auto claim = claim_instance(folder_, raise(fail("сеансовая шина D-Bus недоступна")), 200ms);
  ASSERT_TRUE(claim.has_value()) << claim.error();
  EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
  EXPECT_EQ(claim->outcome, InstanceClaim::Outcome::refused);
  EXPECT_FALSE(claim->lock.has_value());
  EXPECT_EQ(claim->reason->text, "сеансовая шина D-Bus недоступна");
  EXPECT_GT(asked_.size(), 1u) << "the request is repeated while the other program may start";

  const RefusalText text = running_elsewhere_text(folder_, claim->reason->text);
  EXPECT_EQ(text.heading, "Веллумарк уже открыт с этой папкой данных");
  EXPECT_EQ(text.details,
            "Его окно не удалось вывести на передний план: сеансовая шина D-Bus недоступна.\n"
            "Перейдите к открытому окну Веллумарка или закройте его и запустите программу снова."
            "\n\nПапка данных: " +
                folder_.string());
}

TEST_F(ClaimInstance, AProgramThatEndsMeanwhileLeavesTheFolderToTheNewStart) {
  auto running = InstanceLock::try_acquire(folder_);
  std::thread ending([&] {
    std::this_thread::sleep_for(100ms);
    running->reset();
  });
  // Every raise fails, but the holder lets go after 100 ms, so the claim takes the lock long
  // before the 10 s wait is over.
  auto claim = claim_instance(folder_, raise(fail("программа не ответила за 3 с")), 10s);
  ending.join();
  ASSERT_TRUE(claim.has_value()) << claim.error();
  EXPECT_EQ(claim->outcome, InstanceClaim::Outcome::run);
  EXPECT_TRUE(claim->lock.has_value());
}

TEST_F(ClaimInstance, AFolderThatCannotBeLockedEndsTheStartWithTheSystemsText) {
  // A plain file sits where the folder should be, so no lock can be made and nobody is asked.
  std::ofstream(folder_).put('x');
  auto claim = claim_instance(folder_, raise({}), 0ms);
  ASSERT_FALSE(claim.has_value());
  // rfind at position 0 returning 0 means the trail starts with this text.
  EXPECT_EQ(claim.error().trail.rfind("cannot lock the data folder " + folder_.string() + ": ", 0),
            0u)
      << claim.error();
  EXPECT_TRUE(asked_.empty());
}

}  // namespace
}  // namespace vellumark
