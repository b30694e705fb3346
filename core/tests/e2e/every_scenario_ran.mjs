// A reporter of node's test runner for the window tests, beside its usual one: a scenario that
// skipped or is only a todo tested nothing, and neither did a test file without scenarios, yet
// `node --test` ends with 0 for them and CTest would count the file as passed. This reporter
// names each of them and makes the run fail.
import path from "node:path";

export default async function* everyScenarioRan(source) {
  for await (const event of source) {
    if (event.type !== "test:pass" && event.type !== "test:fail") continue;
    const { name, file, skip, todo } = event.data;
    let notRun = null;
    if (skip !== undefined) notRun = `skipped (${skip === true ? "no reason given" : skip})`;
    else if (todo !== undefined)
      notRun = `only a todo (${todo === true ? "no reason given" : todo})`;
    // A file that ran no scenario is reported as a test named after the file.
    else if (file && (name === file || name === path.basename(file)))
      notRun = "the file ran no scenario";
    if (notRun === null) continue;
    process.exitCode = 1;
    yield `not run: ${name}: ${notRun}\n`;
  }
}
