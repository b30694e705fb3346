#pragma once
// RAII owners for the GLib handles the shell keeps.

#include <glib-object.h>

#include <memory>

namespace vellumark {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
// Owns one reference of a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
// Owns a g_malloc'ed string.
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

}  // namespace vellumark
