#pragma once
// WebKit opens an unauthenticated inspector port whenever WEBKIT_INSPECTOR_SERVER or
// WEBKIT_INSPECTOR_HTTP_SERVER is set. The program keeps them only when it was started for
// automation (the WebDriver sets the first one) and the address is on this machine.

#include <optional>
#include <string_view>

namespace vellumark {

inline constexpr std::string_view kInspectorVariables[] = {"WEBKIT_INSPECTOR_SERVER",
                                                           "WEBKIT_INSPECTOR_HTTP_SERVER"};

// True when an inspector variable with this value may stay in the environment: automation is on
// and the value is "<loopback host>:<port>" (127.x.x.x, localhost or [::1]).
bool keep_inspector_variable(bool automation, std::string_view value);

}  // namespace vellumark
