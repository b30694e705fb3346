#pragma once
// The running program on the session bus, under a name of its data folder
// (instance_bus_name() in app/single_instance.h): a second start on the same data folder asks it
// there to bring its window to the front. The application's own activation answers the request
// (org.freedesktop.Application's Activate, which GApplication exports at "/ru/vellumark/desktop"
// on its connection); the name only leads a start to the program on its own data folder. Which
// program may run is decided by the data folder's lock alone, so a program without a session bus
// runs all the same, and a start on another data folder never reaches this window.

#include <gio/gio.h>

#include <string>

#include "base/result.h"

namespace vellumark {

// Asks the program answering as `bus_name` on the session bus to bring its window to the front.
// Needs no display. Fails with the reason in Russian: no session bus, no program answering under
// the name, or no answer within a few seconds.
Result<void> raise_running_instance(const std::string& bus_name);

// A name owned on a bus connection (the application's) while the object lives. Main thread only.
class OwnedBusName {
 public:
  OwnedBusName() = default;
  // Gives the name up (release()).
  ~OwnedBusName();
  OwnedBusName(const OwnedBusName&) = delete;
  OwnedBusName& operator=(const OwnedBusName&) = delete;

  // Owns `name` on `bus`, at once, without waiting in a queue for it. Fails with the reason: no
  // connection (null `bus`), the name refused by the bus or held by another connection.
  Result<void> own(GDBusConnection* bus, const std::string& name);
  // Gives the name up at once, so that a start from then on finds no program to ask and waits for
  // the data folder's lock instead. Nothing when no name is owned.
  void release();

 private:
  GDBusConnection* bus_ = nullptr;  // a reference, held while the name is owned
  std::string name_;
};

}  // namespace vellumark
