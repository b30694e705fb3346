// How the application ends: when its window cannot be built, and when a command asks it to, under
// Xvfb.

#include "shell/shell_app.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <stdexcept>
#include <thread>

#include "base/fake_clock.h"
#include "base/temp_dir.h"
#include "shell/main_window.h"

namespace vellumark {
namespace {

// An application context over fresh folders.
class RunShell : public ::testing::Test {
 protected:
  RunShell() {
    app.app_data_dir = temp.path() / "data";
    app.local_data_dir = temp.path() / "state";
    app.clock = &clock;
  }
  TempDir temp{"shell"};
  FakeClock clock;
  AppContext app;
};

TEST_F(RunShell, AWindowThatCannotBeBuiltEndsTheStartWithCode101AndSaysWhy) {
  WindowFactory broken = [](GtkApplication*, AppContext&, Dispatcher&,
                            const ShellOptions&) -> std::unique_ptr<MainWindow> {
    throw std::runtime_error("the web view could not be made");
  };
  ::testing::internal::CaptureStderr();
  const int status = run_shell(app, ShellOptions{}, broken);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 101);
  EXPECT_EQ(said, "error while running Vellumark: the web view could not be made\n");
}

TEST_F(RunShell, ARequestedExitClosesTheWindowAndEndsWithTheFirstAskedCode) {
  // Asked from another thread, as a command would, once the window is up.
  g_timeout_add(
      1000,
      [](gpointer data) -> gboolean {
        auto* asked = static_cast<AppContext*>(data);
        std::thread([asked] {
          asked->exit_request->request_exit(7);
          asked->exit_request->request_exit(9);
        }).join();
        return G_SOURCE_REMOVE;
      },
      &app);
  const int status = run_shell(app, ShellOptions{});
  EXPECT_EQ(status, 7);
  EXPECT_EQ(app.exit_request, nullptr) << "the shell's exit outlived its window";
}

}  // namespace
}  // namespace vellumark

int main(int argc, char** argv) {
  // No session bus: the application registers on its own, as without a desktop session.
  g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
  vellumark::TempDir runtime("runtime");
  g_setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), TRUE);
  gtk_init(&argc, &argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
