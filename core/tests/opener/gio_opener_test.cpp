// The real opener on a private desktop: a session bus of its own, a stand-in file manager on it
// and recording handlers chosen through XDG_CONFIG_HOME/mimeapps.list and .desktop files in
// XDG_DATA_HOME/applications. Each request runs in the opening probe, a fresh process, as the
// program's command worker would run it, so every case sees exactly the desktop it set up.

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "base/temp_dir.h"
#include "base/text.h"
#include "storage/settings.h"
#include "storage/storage_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::read_file;
using test_support::write_file;

// Waits until `done` holds or `limit` passes; true when it held.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string file_uri(const fs::path& path) {
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  return uri;
}

// A process started by a test: its standard output goes to a file (and its error output too, when
// `errors` is given); it is ended (SIGTERM) and reaped when the test is done with it.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env,
        const fs::path& output, const std::optional<fs::path>& errors = std::nullopt) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : env) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errors) {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors->c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits for the process to end by itself; its exit status, or -1.
  int wait() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// What the probe answered.
struct Answer {
  bool ok = false;
  std::string message;  // the failure text when not ok
};

class RealOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"home", "config", "data/applications", "state", "cache", "system",
                            "etc", "bin", "recorded", "clients"}) {
      fs::create_directories(root() / dir);
    }
    // The system's MIME database names types by file name; no system handler may answer.
    fs::create_directory_symlink("/usr/share/mime", root() / "system" / "mime");
    env_ = {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
            "HOME=" + (root() / "home").string(),
            "XDG_CONFIG_HOME=" + (root() / "config").string(),
            "XDG_DATA_HOME=" + (root() / "data").string(),
            "XDG_STATE_HOME=" + (root() / "state").string(),
            "XDG_CACHE_HOME=" + (root() / "cache").string(),
            "XDG_DATA_DIRS=" + (root() / "system").string(),
            "XDG_CONFIG_DIRS=" + (root() / "etc").string(),
            "GIO_USE_VFS=local",
            "GSETTINGS_BACKEND=memory",
            "LANG=C.UTF-8"};
    start_bus();
    fs::create_directory(root() / "data" / "ru.vellumark.desktop");
    ASSERT_TRUE(save_settings(root() / "data" / "ru.vellumark.desktop",
                              {{"clients_folder", clients().string()}}));
    write_mimeapps();
  }

  const fs::path& root() const { return temp_.path(); }
  fs::path clients() const { return root() / "clients"; }

  // A private session bus without any service that it could start by itself.
  void start_bus() {
    write_file(root() / "bus.conf", R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" + bus_folder_.path().string() +
                                        R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    const fs::path address_file = root() / "bus.address";
    bus_ = std::make_unique<Child>(
        std::vector<std::string>{VELLUMARK_DBUS_DAEMON,
                                 "--config-file=" + (root() / "bus.conf").string(), "--nofork",
                                 "--print-address=1"},
        env_, address_file, root() / "bus.log");
    ASSERT_TRUE(bus_->started());
    ASSERT_TRUE(wait_until([&] { return read_file(address_file).find('\n') != std::string::npos; }))
        << "the private bus did not start";
    std::string address = read_file(address_file);
    address.erase(address.find('\n'));
    env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
  }

  void start_file_manager() {
    const fs::path ready = root() / "file-manager.out";
    file_manager_ =
        std::make_unique<Child>(std::vector<std::string>{VELLUMARK_FAKE_FILE_MANAGER,
                                                         (root() / "file-manager.calls").string()},
                                env_, ready);
    ASSERT_TRUE(file_manager_->started());
    ASSERT_TRUE(wait_until([&] { return read_file(ready) == "ready\n"; }))
        << "the stand-in file manager did not take its name";
  }
  // The calls the file manager received, one "<method> <uri>" per line.
  std::string file_manager_calls() { return read_file(root() / "file-manager.calls"); }

  // A handler `name` made the default for each of `types`: a script that writes what `record`
  // prints (by default its arguments, one per line) to recorded/<name> once it has run.
  void add_handler(const std::string& name, const std::vector<std::string>& types,
                   const std::string& record = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done") {
    const fs::path script = root() / "bin" / name;
    const std::string out = (root() / "recorded" / name).string();
    write_file(script, "#!/bin/sh\n{ " + record + "; } > '" + out + ".part'\nmv '" + out +
                           ".part' '" + out + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    std::string mime_list;
    for (const std::string& type : types) {
      mime_list += type + ";";
      defaults_[type] = "vellumark-test-" + name + ".desktop";
    }
    write_file(root() / "data" / "applications" / ("vellumark-test-" + name + ".desktop"),
               "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + script.string() +
                   " %u\nMimeType=" + mime_list + "\nNoDisplay=true\n");
    write_mimeapps();
  }
  void write_mimeapps() {
    std::string text = "[Default Applications]\n";
    for (const auto& [type, desktop] : defaults_) text += type + "=" + desktop + "\n";
    write_file(root() / "config" / "mimeapps.list", text);
  }

  // What handler `name` received, waiting for it to run; nullopt when it never did.
  std::optional<std::string> recorded(const std::string& name) {
    const fs::path out = root() / "recorded" / name;
    if (!wait_until([&] { return fs::exists(out); })) return std::nullopt;
    std::string text = read_file(out);
    fs::remove(out);
    return text;
  }
  // True when no handler has run and no file manager call arrived, after a moment for a
  // handler that was started to show itself.
  bool nothing_opened() {
    std::this_thread::sleep_for(300ms);
    return fs::is_empty(root() / "recorded") && file_manager_calls().empty();
  }

  // Runs one request in the probe: open_in_explorer, open_external_url or open_local_file.
  Answer probe(const std::string& what, const std::string& argument) {
    const fs::path out = root() / "probe.out";
    Child child({VELLUMARK_OPENING_PROBE, what, argument}, env_, out);
    EXPECT_TRUE(child.started());
    EXPECT_EQ(child.wait(), 0) << what << " " << argument;
    const std::string text = read_file(out);
    if (text == "ok\n") return {true, ""};
    if (text.starts_with("error\n")) return {false, text.substr(6)};
    ADD_FAILURE() << "the probe said: " << text;
    return {};
  }

  // A file that would leave a mark if anything ran it.
  fs::path planted_script(const fs::path& path) {
    write_file(path, "#!/bin/sh\ntouch '" + (root() / "it-ran").string() + "'\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  bool script_ran() const { return fs::exists(root() / "it-ran"); }

  TempDir temp_{"opener"};
  // The bus's socket: a local socket's path holds at most 107 bytes, so it is made in a short
  // folder of /tmp of its own, not under TMPDIR, whose length is the machine's.
  TempDir bus_folder_{"vellumark-bus", "/tmp"};
  std::vector<std::string> env_;
  std::map<std::string, std::string> defaults_;
  // Declared last: ended first, the file manager before its bus.
  std::unique_ptr<Child> bus_;
  std::unique_ptr<Child> file_manager_;
};

TEST_F(RealOpener, ShowsFoldersAndFilesThroughTheFileManager) {
  start_file_manager();
  add_handler("folders", {"inode/directory"});
  const fs::path folder = clients() / "Иванов И.П";
  fs::create_directory(folder);
  const fs::path file = planted_script(folder / "договор.pdf");

  EXPECT_TRUE(probe("open_in_explorer", folder.string()).ok);
  EXPECT_TRUE(probe("open_in_explorer", file.string()).ok);
  EXPECT_EQ(file_manager_calls(),
            "ShowFolders " + file_uri(folder) + "\nShowItems " + file_uri(file) + "\n");
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(fs::is_empty(root() / "recorded"));
  EXPECT_FALSE(script_ran());
}

TEST_F(RealOpener, WithoutAFileManagerTheFolderHandlerOpensTheFolderAndNeverTheFile) {
  add_handler("folders", {"inode/directory"});
  add_handler("pdf", {"application/pdf"});
  const fs::path folder = clients() / "Петров";
  fs::create_directory(folder);
  const fs::path file = planted_script(folder / "анкета.pdf");

  // The handler is given the local path of the folder.
  EXPECT_TRUE(probe("open_in_explorer", folder.string()).ok);
  EXPECT_EQ(recorded("folders"), folder.string() + "\n");
  // A file is shown by opening the folder that holds it.
  EXPECT_TRUE(probe("open_in_explorer", file.string()).ok);
  EXPECT_EQ(recorded("folders"), folder.string() + "\n");
  EXPECT_TRUE(nothing_opened());
  EXPECT_FALSE(script_ran());
}

TEST_F(RealOpener, AnOpeningThatOpenedNothingFailsNamingItsCause) {
  fs::create_directory(clients() / "Сидоров");
  write_file(root() / "scan.TIFF", "II*");
  write_file(root() / "notes.docx", "PK");
  struct Case {
    std::string what;
    std::string argument;
    std::string message;
  };
  const Case cases[] = {
      {"open_in_explorer", (clients() / "Сидоров").string(),
       "не удалось открыть папку: нет программы для папок — установите файловый менеджер "
       "(например, nautilus или thunar)"},
      {"open_external_url", "https://bank.ru/",
       "не удалось открыть ссылку: нет браузера — установите браузер (например, firefox-esr) или "
       "выберите браузер по умолчанию"},
      {"open_external_url", "mailto:broker@bank.ru",
       "не удалось открыть ссылку: нет почтовой программы — установите её (например, "
       "thunderbird)"},
      {"open_external_url", "tel:+79001234567",
       "не удалось открыть ссылку: нет программы для ссылок tel:"},
      {"open_local_file", (root() / "scan.TIFF").string(),
       "не удалось открыть файл: нет программы для изображений TIFF — установите программу "
       "просмотра изображений (например, eog)"},
      {"open_local_file", (root() / "notes.docx").string(),
       "не удалось открыть файл: нет программы для документов docx — установите LibreOffice"},
      {"open_local_file", (root() / "gone.pdf").string(),
       "не удалось открыть файл: файла нет: " + (root() / "gone.pdf").string()},
  };
  for (const Case& c : cases) {
    const Answer answer = probe(c.what, c.argument);
    EXPECT_FALSE(answer.ok) << c.argument;
    EXPECT_EQ(answer.message, c.message) << c.argument;
  }
  EXPECT_TRUE(nothing_opened());
}

TEST_F(RealOpener, LinksReachTheirHandlersAsExactlyTheTextThatPassed) {
  add_handler("browser", {"x-scheme-handler/https"});
  add_handler("mail", {"x-scheme-handler/mailto"});

  EXPECT_TRUE(probe("open_external_url", " https://bank.ru/ипотека?q=1&r=a b#ставки \n").ok);
  EXPECT_EQ(recorded("browser"), "https://bank.ru/ипотека?q=1&r=a b#ставки\n");
  EXPECT_TRUE(probe("open_external_url", "HTTPS://Bank.RU/").ok);
  EXPECT_EQ(recorded("browser"), "HTTPS://Bank.RU/\n");
  EXPECT_TRUE(probe("open_external_url", "mailto:broker@bank.ru?subject=Заявка").ok);
  EXPECT_EQ(recorded("mail"), "mailto:broker@bank.ru?subject=Заявка\n");
}

TEST_F(RealOpener, ADocumentGoesToTheHandlerOfItsNameAndIsNeverRun) {
  add_handler("pdf", {"application/pdf"});
  const fs::path form = planted_script(root() / "x.pdf");
  EXPECT_TRUE(probe("open_local_file", form.string()).ok);
  EXPECT_EQ(recorded("pdf"), form.string() + "\n");
  EXPECT_FALSE(script_ran());
}

TEST_F(RealOpener, EveryRefusalOpensNothing) {
  start_file_manager();
  add_handler("everything", {"inode/directory", "application/pdf", "application/x-shellscript",
                             "x-scheme-handler/https", "x-scheme-handler/http",
                             "x-scheme-handler/javascript", "x-scheme-handler/file"});
  const fs::path folder = clients() / "Кузнецов";
  fs::create_directory(folder);
  planted_script(folder / "run.sh");
  fs::create_directory(root() / "outside");

  struct Case {
    std::string what;
    std::string argument;
    std::string message;
  };
  const std::string link_refused = "ссылка отклонена (разрешены https, mailto, sms, tel): ";
  // A refused file is quoted by the first 60 characters of its path, which TMPDIR's length
  // decides here.
  const auto file_refused = [](const std::string& path) {
    return "файл отклонён (нужен абсолютный путь с разрешённым расширением): " +
           truncate_chars(path, 60);
  };
  const Case cases[] = {
      {"open_in_explorer", "clients/Кузнецов", "путь должен быть абсолютным"},
      {"open_in_explorer", (clients() / ".." / "outside").string(), "путь: «..» запрещён"},
      {"open_in_explorer", folder.string() + "\x01", "путь: управляющие символы"},
      {"open_in_explorer", (root() / "outside").string(), "путь вне разрешённой папки"},
      {"open_local_file", "Кузнецов/run.pdf", file_refused("Кузнецов/run.pdf")},
      {"open_local_file", (folder / ".." / "run.pdf").string(),
       file_refused((folder / ".." / "run.pdf").string())},
      {"open_local_file", (folder / "run.sh").string(), file_refused((folder / "run.sh").string())},
      {"open_local_file", (folder / "run\n.pdf").string(),
       file_refused((folder / "run\n.pdf").string())},
      {"open_external_url", "javascript:alert(1)", link_refused + "javascript:alert(1)"},
      {"open_external_url", "http://bank.ru", link_refused + "http://bank.ru"},
      {"open_external_url", "file:///etc/passwd", link_refused + "file:///etc/passwd"},
      {"open_external_url", "https://bank.ru@evil.example",
       link_refused + "https://bank.ru@evil.example"},
      {"open_external_url", " http://bank.ru ", link_refused + " http://bank.ru "},
  };
  for (const Case& c : cases) {
    const Answer answer = probe(c.what, c.argument);
    EXPECT_FALSE(answer.ok) << c.what << " " << c.argument;
    EXPECT_EQ(answer.message, c.message) << c.what << " " << c.argument;
  }
  EXPECT_TRUE(nothing_opened());
  EXPECT_FALSE(script_ran());
}

// The program keeps every file it makes private; a viewer it opens a document in is the broker's
// own program and makes its files with the user's own mask, as when started from the desktop.
TEST_F(RealOpener, AHandlerStartsWithTheUsersOwnFileMask) {
  add_handler("pdf", {"application/pdf"}, "umask");
  const fs::path form = root() / "анкета.pdf";
  write_file(form, "%PDF-1.4");
  const mode_t before = ::umask(0027);
  const Answer answer = probe("open_local_file", form.string());
  ::umask(before);
  EXPECT_TRUE(answer.ok) << answer.message;
  EXPECT_EQ(recorded("pdf"), "0027\n");
}

}  // namespace
}  // namespace vellumark
