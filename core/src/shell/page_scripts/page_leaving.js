// Tells the page that it is going away, as leaving it does; the page sends its waiting edits then.
// Run by the window before it asks the view to close.
window.dispatchEvent(new PageTransitionEvent("pagehide", { persisted: false }));
