// How the application ends when its window cannot be built, under Xvfb.

#include "shell/shell_app.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <stdexcept>

#include "base/fake_clock.h"
#include "base/temp_dir.h"
#include "shell/main_window.h"

namespace vellumark {
namespace {

TEST(RunShell, AWindowThatCannotBeBuiltEndsTheStartWithCode101AndSaysWhy) {
  TempDir temp("shell");
  FakeClock clock;
  AppContext app;
  app.app_data_dir = temp.path() / "data";
  app.local_data_dir = temp.path() / "state";
  app.clock = &clock;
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
