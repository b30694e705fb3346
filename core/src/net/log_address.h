#pragma once
// An address of the web (the update manifest, the bank-pack shelf, a download) as the program's
// log may show it. An address typed into the settings may carry a login and password
// ("https://anna:secret@host/..."), and a query or fragment may carry a client's name or phone;
// the log, which a broker sends along with a complaint, keeps only what says where the request
// went: the scheme, the host with its port, and the path.
//
// The address is read by the HTTP library itself, as it reads the address of a request: cut by
// hand, a password holding "?" or "#", an "@" in the path or a "\" before an "@" in the authority
// put a login in the log or named a host the request never went to.

#include <cstddef>
#include <string>
#include <string_view>

namespace vellumark {

// The most characters the log shows of an address; a longer one is cut, its last character "…".
inline constexpr std::size_t kLongestLoggedAddress = 200;

// `url` as the log shows it, read as the HTTP client reads the address of a request (the C0
// control characters and spaces around it dropped, then the library's own reading, a scheme
// guessed where there is none):
// - "scheme://host:port/path" as the request would go, the port only when the address names
//   one; never the user, the password, the query or the fragment;
// - "…" for an address the library refuses (no request goes anywhere);
// - cut to kLongestLoggedAddress characters, so that a line of the log stays a line.
std::string address_for_log(std::string_view url);

}  // namespace vellumark
