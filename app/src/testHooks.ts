// Hooks of a test build's page for the window tests, on `window.__VELLUMARK_TEST__`. A build
// without VELLUMARK_AUTOMATION leaves the call in main.tsx out, and with it this module.
import { momentCount } from "@/lib/bridge/testMoments";
import { flushSaves, holdAutosave } from "@/lib/clients/saveQueue";

export type TestHooks = {
  /** Changed cards wait for the page's unload instead of their autosave (see saveQueue). */
  holdAutosave: () => void;
  /** Sends every waiting card now, as the page's unload does (see saveQueue). */
  flushSaves: () => void;
  /** How often a moment of the page has happened since it loaded (see lib/bridge/testMoments). */
  moments: (moment: string) => number;
};

declare global {
  interface Window {
    __VELLUMARK_TEST__?: TestHooks;
  }
}

export function installTestHooks(): void {
  window.__VELLUMARK_TEST__ = { holdAutosave, flushSaves, moments: momentCount };
}
