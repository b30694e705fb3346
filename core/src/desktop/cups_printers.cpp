#include "desktop/cups_printers.h"

#include <cups/cups.h>
#include <fmt/format.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "base/os_error.h"

namespace vellumark {

namespace {

// What the broker reads when the print service answers `status`: what happened and what to do.
// The service's own words stay in the trail.
std::string print_service_cause(ipp_status_t status) {
  switch (status) {
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
      // The socket's words for this ("Bad file descriptor", "Connection refused") name no
      // cause a broker could act on.
      return "служба печати CUPS не отвечает: она не установлена или не запущена — установите "
             "CUPS (пакет cups) или запустите службу печати и откройте страницу снова";
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
      return "служба печати CUPS не дала доступа — попросите администратора компьютера "
             "разрешить печать вашей учётной записи";
    default:
      return "служба печати CUPS ответила ошибкой — повторите; если не пройдёт, напишите в "
             "«Поддержку»";
  }
}

// The print service's last failure in the step `step`.
Failure print_service_failure(std::string_view step) {
  const ipp_status_t status = cupsLastError();
  return Failure(
      print_service_cause(status),
      fmt::format("{} on the CUPS server {}:{}: {} (ipp status {:#x})", step, cupsServer(),
                  ippPort(), cupsLastErrorString(), static_cast<int>(status)));
}

// The destinations libcups knows for this user (server queues with the user's lpoptions
// applied), freed on every way out.
class Destinations {
 public:
  Destinations() { count_ = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_); }
  ~Destinations() { cupsFreeDests(count_, dests_); }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  // The failure when the server could not be asked; a server without queues is no failure.
  std::optional<Failure> failure() const {
    if (count_ > 0) return std::nullopt;
    const ipp_status_t status = cupsLastError();
    if (status < IPP_STATUS_ERROR_BAD_REQUEST || status == IPP_STATUS_ERROR_NOT_FOUND) {
      return std::nullopt;
    }
    return print_service_failure("list the printers")
        .prefixed("не удалось получить список принтеров: ");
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
    Failure failure = errno != 0 ? os_failure(errno, "write this user's printer options")
                                 : print_service_failure("write this user's printer options");
    return fail(std::move(failure).prefixed("не удалось сменить принтер по умолчанию: "));
  }
  return previous;
}

}  // namespace vellumark
