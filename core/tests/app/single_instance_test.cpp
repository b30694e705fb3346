#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <thread>

#include "base/temp_dir.h"

extern char** environ;

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(InstanceLockPath, LivesInTheDataFolderItGuards) {
  const AppFolders folders{"/home/u/.local/share/ru.vellumark.desktop",
                           "/home/u/.local/state/ru.vellumark.desktop"};
  EXPECT_EQ(instance_lock_path(folders),
            fs::path("/home/u/.local/share/ru.vellumark.desktop/vellumark.lock"));
}

TEST(InstanceLock, OneHolderAtATimeAndFreedWhenReleased) {
  TempDir temp("instance");
  const fs::path path = temp.path() / "data" / "ru.vellumark.desktop" / "vellumark.lock";
  auto first = InstanceLock::try_acquire(path);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(first->has_value());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  auto second = InstanceLock::try_acquire(path);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_FALSE(second->has_value());

  first->reset();
  auto third = InstanceLock::try_acquire(path);
  ASSERT_TRUE(third.has_value()) << third.error();
  EXPECT_TRUE(third->has_value());
}

TEST(InstanceLock, ProgramsStartedMeanwhileDoNotKeepItAlive) {
  TempDir temp("instance");
  const fs::path path = temp.path() / "vellumark.lock";
  auto held = InstanceLock::try_acquire(path);
  ASSERT_TRUE(held.has_value() && held->has_value());
  // As the web view's helper processes are started while the program holds its lock.
  pid_t child = 0;
  char sleep_name[] = "sleep";
  char seconds[] = "30";
  char* argv[] = {sleep_name, seconds, nullptr};
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  held->reset();
  auto again = InstanceLock::try_acquire(path);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_TRUE(again->has_value()) << "the child process still holds the lock";
}

TEST(InstanceLock, AFileThatCannotBeOpenedIsAnError) {
  TempDir temp("instance");
  fs::create_directory(temp.path() / "taken");
  auto folder = InstanceLock::try_acquire(temp.path() / "taken");
  ASSERT_FALSE(folder.has_value());
  EXPECT_NE(folder.error().find("os error"), std::string::npos) << folder.error();
}

class ClaimInstance : public ::testing::Test {
 protected:
  RaiseRunning raise(Result<void> outcome) {
    return [this, outcome] {
      ++raise_calls_;
      return outcome;
    };
  }
  TempDir temp_{"instance"};
  fs::path path_ = temp_.path() / "ru.vellumark.desktop.lock";
  int raise_calls_ = 0;
};

TEST_F(ClaimInstance, AFreeLockIsTakenWithoutAskingAnyone) {
  auto claim = claim_instance(path_, raise({}), 0ms);
  ASSERT_TRUE(claim.has_value()) << claim.error();
  EXPECT_TRUE(claim->has_value());
  EXPECT_EQ(raise_calls_, 0);
}

TEST_F(ClaimInstance, WhenAnotherHoldsItsWindowIsRaisedInstead) {
  auto running = InstanceLock::try_acquire(path_);
  auto claim = claim_instance(path_, raise({}), 0ms);
  ASSERT_TRUE(claim.has_value()) << claim.error();
  EXPECT_FALSE(claim->has_value());
  EXPECT_EQ(raise_calls_, 1);
}

TEST_F(ClaimInstance, WithoutAWayToRaiseItTheStartEndsWithTheReason) {
  auto running = InstanceLock::try_acquire(path_);
  auto claim = claim_instance(path_, raise(fail("no session bus")), 200ms);
  ASSERT_FALSE(claim.has_value());
  EXPECT_EQ(claim.error(), "another Vellumark is already running on this data folder (it holds " +
                               path_.string() +
                               "), and its window could not be brought to the front: no "
                               "session bus");
}

TEST_F(ClaimInstance, AProgramThatEndsMeanwhileLeavesTheLockToTheNewStart) {
  auto running = InstanceLock::try_acquire(path_);
  std::thread ending([&] {
    std::this_thread::sleep_for(100ms);
    running->reset();
  });
  auto claim = claim_instance(path_, raise(fail("not answering")), 10s);
  ending.join();
  ASSERT_TRUE(claim.has_value()) << claim.error();
  EXPECT_TRUE(claim->has_value());
}

}  // namespace
}  // namespace vellumark
