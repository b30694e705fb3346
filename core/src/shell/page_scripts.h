#pragma once
// The scripts the window puts into its page. Each is a file of shell/page_scripts/, kept in the
// interface's Prettier form and ESLint rules, and carried into the program by the build as the
// file's text, NUL-terminated, named after the file: bridge_object.js is kBridgeObjectScript.

namespace vellumark {

// bridge_channel.js: the command channel's end in the bridge's own script world (top frame).
extern const char kBridgeChannelScript[];
// bridge_object.js: the page's bridge object, window[kBridgeName] (shell/bridge.h), at document
// start.
extern const char kBridgeObjectScript[];
// directory_picker.js: window.showDirectoryPicker over the program's folder dialog and the
// package export's commands, at document start after the bridge object.
extern const char kDirectoryPickerScript[];
// page_leaving.js: tells the page that it is going away (a "pagehide" event), so that it sends
// its waiting edits before the window closes.
extern const char kPageLeavingScript[];

}  // namespace vellumark
