#pragma once
// An address of the web (the update manifest, the bank-pack shelf, a download) as the program's
// log may show it. An address typed into the settings may carry a login and password
// ("https://anna:secret@host/..."), and a query or fragment may carry a client's name or phone;
// the log, which a broker sends along with a complaint, keeps only what says where the request
// went: the scheme, the host with its port, and the path.

#include <string>
#include <string_view>

namespace vellumark {

// `url` as the log shows it, with the C0 control characters and spaces around it dropped as the
// HTTP client drops them:
// - "scheme://host:port/path" for an address with an authority: the user and password (all
//   that comes before the last "@" ahead of the query, so that a password holding a "/" goes
//   too), the query and the fragment left out;
// - "scheme:…" for an address without one (mailto:, data:, blob:): all it holds after its
//   scheme may name someone;
// - "…" for a text without a scheme.
std::string address_for_log(std::string_view url);

}  // namespace vellumark
