// Hooks of a test build's page for the window tests, on `window.__VELLUMARK_TEST__`. A build
// without VELLUMARK_AUTOMATION leaves the call in main.tsx out, and with it this module.
import { holdAutosave } from "@/lib/clients/saveQueue";

export type TestHooks = {
  /** Changed cards wait for the page's unload instead of their autosave (see saveQueue). */
  holdAutosave: () => void;
};

declare global {
  interface Window {
    __VELLUMARK_TEST__?: TestHooks;
  }
}

export function installTestHooks(): void {
  window.__VELLUMARK_TEST__ = { holdAutosave };
}
