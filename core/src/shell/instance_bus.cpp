#include "shell/instance_bus.h"

#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "shell/gobject_ptr.h"

namespace vellumark {
namespace {

// Where GApplication answers the desktop's activation: the identifier as a path.
constexpr const char* kObjectPath = "/ru/vellumark/desktop";
constexpr const char* kInterface = "org.freedesktop.Application";
constexpr int kRaiseTimeoutMs = 3000;
// How the texts the broker reads name the bus: with a hyphen that never breaks the name in two.
constexpr std::string_view kBus = "D\u2011Bus";
// RequestName's flag and answer (the D-Bus specification's values).
constexpr unsigned kDoNotQueue = 4;
constexpr unsigned kPrimaryOwner = 1;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GVariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// The session bus, or the reason there is none, in Russian.
Result<GDBusConnection*> session_bus() {
  GError* raw = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
  GErrorPtr error(raw);
  if (!bus) {
    return fail(Failure(
        fmt::format("сеансовая шина {} недоступна", kBus),
        fmt::format("connect to the session bus: {}", error ? error->message : "no reason")));
  }
  return bus;
}

// Why a request to the running program failed: in Russian for the broker, the bus's own words in
// the trail.
Failure raise_failure(const std::string& bus_name, GError* error) {
  std::string text;
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    text = fmt::format("программа не отвечает через сеансовую шину {}", kBus);
  } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT)) {
    text = fmt::format("программа не ответила за {} с", kRaiseTimeoutMs / 1000);
  } else {
    text = fmt::format("сеансовая шина {} не передала просьбу программе", kBus);
  }
  return Failure(std::move(text), fmt::format("ask {} to show its window: {}", bus_name,
                                              error ? error->message : "no answer"));
}

}  // namespace

Result<void> raise_running_instance(const std::string& bus_name) {
  Result<GDBusConnection*> opened = session_bus();
  if (!opened) return fail(opened.error());
  GObjectPtr<GDBusConnection> bus(*opened);
  GVariantBuilder platform;
  g_variant_builder_init(&platform, G_VARIANT_TYPE_VARDICT);
  // The launcher's startup notice lets the desktop hand the focus to the raised window.
  if (const char* startup = std::getenv("DESKTOP_STARTUP_ID"); startup && *startup) {
    g_variant_builder_add(&platform, "{sv}", "desktop-startup-id", g_variant_new_string(startup));
  }
  GError* raw = nullptr;
  GVariantPtr reply(
      g_dbus_connection_call_sync(bus.get(), bus_name.c_str(), kObjectPath, kInterface, "Activate",
                                  g_variant_new("(a{sv})", &platform), nullptr,
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kRaiseTimeoutMs, nullptr, &raw));
  GErrorPtr error(raw);
  if (!reply) return fail(raise_failure(bus_name, error.get()));
  return {};
}

OwnedBusName::~OwnedBusName() { release(); }

Result<void> OwnedBusName::own(GDBusConnection* bus, const std::string& name) {
  release();
  if (!bus) return fail("no session bus");
  GError* raw = nullptr;
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw));
  GErrorPtr error(raw);
  if (!reply) return fail(fmt::format("the name {} was refused: {}", name, error->message));
  unsigned answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  if (answer != kPrimaryOwner) {
    return fail(fmt::format("the name {} is held by another connection", name));
  }
  bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
  name_ = name;
  return {};
}

void OwnedBusName::release() {
  if (!bus_) return;
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
  g_object_unref(bus_);
  bus_ = nullptr;
}

}  // namespace vellumark
