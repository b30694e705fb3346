#include "desktop/cups_printers.h"

#include <cups/cups.h>
#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

namespace vellumark {

namespace {

// The destinations libcups knows for this user (server queues with the user's lpoptions
// applied), freed on every way out.
class Destinations {
 public:
  Destinations() { count_ = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_); }
  ~Destinations() { cupsFreeDests(count_, dests_); }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  // Failure text when the server could not be asked; a server without queues is no failure.
  std::optional<std::string> failure() const {
    if (count_ > 0) return std::nullopt;
    const ipp_status_t status = cupsLastError();
    if (status < IPP_STATUS_ERROR_BAD_REQUEST || status == IPP_STATUS_ERROR_NOT_FOUND) {
      return std::nullopt;
    }
    // A server that cannot be reached says so in the socket's words ("Bad file descriptor",
    // "Connection refused"), which name no cause a broker could act on.
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
      return fmt::format(
          "не удалось получить список принтеров: служба печати CUPS не отвечает ({})",
          cupsLastErrorString());
    }
    return fmt::format("не удалось получить список принтеров: {}", cupsLastErrorString());
  }
  // Printers proper: a saved instance ("queue/instance") is a set of options, not a printer.
  template <class Visit>
  void for_each_printer(Visit visit) {
    for (int i = 0; i < count_; ++i) {
      if (dests_[i].instance == nullptr) visit(dests_[i]);
    }
  }
  int count() const { return count_; }
  cups_dest_t* data() { return dests_; }

 private:
  cups_dest_t* dests_ = nullptr;
  int count_ = 0;
};

// The default queue of the server itself, whatever this user or the environment prefers;
// nullopt when the server has none or cannot say.
std::optional<std::string> server_default() {
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-name");
  std::unique_ptr<ipp_t, decltype(&ippDelete)> response(
      cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"), ippDelete);
  if (!response) return std::nullopt;
  ipp_attribute_t* name = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
  const char* text = name ? ippGetString(name, 0, nullptr) : nullptr;
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

}  // namespace

Result<std::vector<PrinterInfo>> CupsPrinters::query_printers() {
  Destinations dests;
  if (auto failure = dests.failure()) return fail(*failure);
  std::vector<PrinterInfo> printers;
  dests.for_each_printer([&](const cups_dest_t& dest) {
    printers.push_back({dest.name, dest.is_default != 0});
  });
  return printers;
}

Result<std::optional<std::string>> CupsPrinters::set_default_printer(const std::string& name) {
  Destinations dests;
  if (auto failure = dests.failure()) return fail(*failure);
  std::optional<std::string> previous;
  bool known = false;
  dests.for_each_printer([&](const cups_dest_t& dest) {
    if (!previous && dest.is_default) previous = dest.name;
    if (name == dest.name) known = true;
  });
  if (!known) return previous;

  // Only the user's choice is written: with no printer flagged, lpoptions gets no "Default"
  // entry and the server's default applies again.
  const bool pin = server_default() != name;
  for (int i = 0; i < dests.count(); ++i) {
    cups_dest_t& dest = dests.data()[i];
    dest.is_default = pin && dest.instance == nullptr && name == dest.name;
  }
  errno = 0;
  if (cupsSetDests2(CUPS_HTTP_DEFAULT, dests.count(), dests.data()) != 0) {
    const char* reason = errno != 0 ? std::strerror(errno) : cupsLastErrorString();
    return fail(fmt::format("не удалось сменить принтер по умолчанию: {}", reason));
  }
  return previous;
}

}  // namespace vellumark
