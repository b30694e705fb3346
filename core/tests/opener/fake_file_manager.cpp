// A stand-in file manager for the opening tests: owns org.freedesktop.FileManager1 on the session
// bus and records every call as one line "<method> <uri>" per URI in the file named by its one
// argument. Prints "ready" once the name is owned; ends on SIGTERM.

#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>

namespace {

// One handler serves all three methods because each takes the same arguments: an array of URIs and
// a startup id.
constexpr char kInterface[] = R"(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
    <method name="ShowItemProperties">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

// Globals, because the bus callbacks get no user data; main sets them before the loop runs.
const char* record_path = nullptr;
GDBusNodeInfo* node = nullptr;
GMainLoop* loop = nullptr;

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  g_autofree const char** uris = nullptr;
  const char* startup_id = nullptr;
  // "^a&s" borrows each URI from `parameters`, so g_autofree frees only the array, not the
  // strings.
  g_variant_get(parameters, "(^a&s&s)", &uris, &startup_id);
  // The file is opened for appending and closed before replying, so a caller sees its lines once
  // the reply arrives; if it cannot be opened, the call still succeeds, unrecorded.
  if (FILE* record = std::fopen(record_path, "a")) {
    for (const char** uri = uris; *uri != nullptr; ++uri)
      std::fprintf(record, "%s %s\n", method, *uri);
    std::fclose(record);
  }
  // A null value sends an empty reply, as none of the methods has out arguments.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable kVTable = {on_call, nullptr, nullptr, {}};

void on_bus(GDBusConnection* bus, const char*, gpointer) {
  // Registered as soon as the bus connects, before the name is owned, so the object already exists
  // when "ready" is printed.
  g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                    &kVTable, nullptr, nullptr, nullptr);
}

void on_name(GDBusConnection*, const char*, gpointer) {
  std::printf("ready\n");
  // Flushed because stdout is a file that the test polls for exactly "ready\n".
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection*, const char*, gpointer) {
  std::fprintf(stderr, "fake file manager: the name is taken or there is no bus\n");
  g_main_loop_quit(loop);
}

gboolean on_term(gpointer) {
  g_main_loop_quit(loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake_file_manager <record file>\n");
    return 2;
  }
  record_path = argv[1];
  node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  loop = g_main_loop_new(nullptr, FALSE);
  // SIGTERM quits the loop instead of killing the process, so the cleanup after g_main_loop_run
  // still runs.
  g_unix_signal_add(SIGTERM, on_term, nullptr);
  const guint owner =
      g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1",
                     G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name, on_name_lost, nullptr, nullptr);
  g_main_loop_run(loop);
  g_bus_unown_name(owner);
  g_main_loop_unref(loop);
  g_dbus_node_info_unref(node);
  return 0;
}
