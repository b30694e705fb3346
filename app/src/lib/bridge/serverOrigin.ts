// The maker's server, fixed when the interface is built (the native build passes its setting). A
// test build's window may name its tests' own server instead, before any script of the page runs
// (window.__VELLUMARK_TEST_SERVER__), so that every test run keeps its servers on ports of their
// own; a release build's page never looks.
import { withoutTrailing } from "@/lib/format/textEdges";

declare global {
  interface Window {
    __VELLUMARK_TEST_SERVER__?: string;
  }
}

const origin =
  (__VELLUMARK_TEST_BUILD__ && window.__VELLUMARK_TEST_SERVER__) || __VELLUMARK_SERVER__;

/** The server's origin without a trailing slash, so that paths can be appended with "/". */
export const serverOrigin = withoutTrailing(origin, "/");
