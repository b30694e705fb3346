// Moments of the page that the window tests wait for, rather than for a while in which they
// usually come: how often each has happened since the page loaded, read through
// window.__VELLUMARK_TEST__.moments (src/testHooks.ts). Only a test build notes them; any other
// build leaves every note out with its condition.
//
// "answered:<command>": the core's answer (a reply or a refusal) to the page's command has
// arrived, before the code that waited for it goes on. "folder-scan:<client id>": the look
// through the client's folder that opening the card starts has ended, imports and all.
// "documents-recovered:<client id>": opening the card has put on it the finished imports it
// lacked (or found none, or could not list them).
const counts = new Map<string, number>();

/** Notes that `moment` has happened once more (a test build's page only). */
export function noteMoment(moment: string): void {
  if (!__VELLUMARK_TEST_BUILD__) return;
  counts.set(moment, (counts.get(moment) ?? 0) + 1);
}

/** How often `moment` has happened since the page loaded. */
export const momentCount = (moment: string): number => counts.get(moment) ?? 0;
