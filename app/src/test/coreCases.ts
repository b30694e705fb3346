// Case tables kept beside the core's tests and read by the page's tests too, so that a rule both
// sides apply is held to one set of cases.
import { readFileSync } from "node:fs";
import path from "node:path";

/** The `cases` of the JSON table at `relative`, a path under core/tests/. */
export function coreCases<Case>(relative: string): Case[] {
  const file = path.resolve(import.meta.dirname, "../../../core/tests", relative);
  return (JSON.parse(readFileSync(file, "utf8")) as { cases: Case[] }).cases;
}
