// A card whose values hold any text works as a plain card does. A copied bank statement pasted into
// the income, or a restored copy, can bring 100,000 blanks into a value: the card still opens, shows
// what the broker types, and keeps the last keystroke when the program is asked to end (SIGTERM,
// as at a logout) while the edit still waits for its autosave. Once the program has ended, nothing
// of it runs on: its web process and its network process end with it, even when a script of the
// page held the web process at the end.

import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";

import { seedClient, shownValues, storedProfile } from "./card_page.mjs";
import { findWindow, mainWindowTitle } from "./display.mjs";
import { css, nextFrames, screenshot, settle, waitFor, waitForPage } from "./page.mjs";
import { openFromBoard } from "./page_steps.mjs";
import {
  descendantsOf,
  execFileAsync,
  exitRecordingBinary,
  makeFolders,
  parentOf,
  processesOf,
  processName,
  stillRuns,
} from "./program.mjs";
import { runScenario, startSession } from "./session.mjs";
import { until, waitForFileLine } from "./waiting.mjs";

const name = "Лебедев Павел Ильич";
const typed = "lebedev@mail.ru";
const blanks = `185${" ".repeat(100_000)}x`;

/** Scrolls the questionnaire so that the e-mail stands at its top, the income below it. */
async function showEmailAndIncome(driver) {
  await driver.executeScript(
    "document.querySelector('[data-field=\"email\"]').scrollIntoView({ block: 'start' });",
  );
  await settle(driver);
}

/**
 * Starts the program on a card stored with `income` as its main income, its autosave held (so
 * that only the program's end can keep an edit), opens the card from the board and types the
 * e-mail `typed`; resolves once the page has drawn the last keystroke, with the screen kept as
 * `<scenario>-typed`. Gives the session and the file its exit code is written to.
 */
async function typeIntoCard(folders, scenario, income) {
  const exitFile = path.join(folders.root, "exit-code");
  const session = await startSession(folders, { binary: exitRecordingBinary(folders, exitFile) });
  try {
    const { driver } = session;
    await waitForPage(driver);
    await seedClient(driver, "c1", { name, values: { income } });
    await driver.executeScript("window.__VELLUMARK_TEST__.holdAutosave();");
    await openFromBoard(driver, name);
    assert.equal((await shownValues(driver, ["income"])).income, income);

    await driver.findElement(css('[data-field="email"] input')).sendKeys(typed);
    await until(
      async () => (await shownValues(driver, ["email"])).email === typed,
      "the e-mail field does not show what was typed",
    );
    // The page has drawn the card with the last keystroke and is free again.
    await nextFrames(driver);
    await showEmailAndIncome(driver);
    await screenshot(driver, `${scenario}-typed`);
    return { session, exitFile };
  } catch (error) {
    await session.stop().catch(() => {});
    throw error;
  }
}

/**
 * Sends the program SIGTERM, as a logout does, and checks that it ends with 0 and that nothing of
 * it still runs then: neither it, nor its web and network processes, nor any other process in its
 * folders but those of the test that started it.
 */
async function endBySigterm(folders, exitFile) {
  const id = await findWindow(mainWindowTitle, folders.env);
  const { stdout } = await execFileAsync("xdotool", ["getwindowpid", id], { env: folders.env });
  const pid = Number(stdout);
  const ofProgram = descendantsOf(pid);
  assert.ok(
    ofProgram.some((child) => processName(child).includes("WebKitWebProces")),
    `no web process among the program's: ${ofProgram.map(processName).join(", ")}`,
  );
  // What started the program (the session's driver, the script that notes the exit code) is the
  // test's, not the program's.
  const starters = [];
  for (let at = parentOf(pid); at > 1 && processesOf(folders.env).includes(at);) {
    starters.push(at);
    at = parentOf(at);
  }
  process.kill(pid, "SIGTERM");
  assert.equal(await waitForFileLine(exitFile), "0", "the program did not end with 0");
  const left = [...new Set([pid, ...ofProgram, ...processesOf(folders.env)])].filter(
    (other) => !starters.includes(other) && stillRuns(other),
  );
  assert.deepEqual(left.map(processName), [], "processes of the program ran on after it");
}

/**
 * A card with `income`: the e-mail typed just before a SIGTERM is kept, as is the income, and the
 * program leaves nothing running.
 */
async function keptAtSigterm(scenario, income) {
  const folders = makeFolders();
  try {
    const { session, exitFile } = await typeIntoCard(folders, scenario, income);
    try {
      await endBySigterm(folders, exitFile);
    } finally {
      await session.stop().catch(() => {});
    }
    await runScenario(
      `${scenario}-after-restart`,
      async ({ driver }) => {
        await waitForPage(driver);
        const stored = (await storedProfile(driver, name))?.values ?? {};
        assert.equal(stored.email, typed, "the e-mail typed before the program ended was lost");
        assert.equal(stored.income, income, "the income changed");
        await openFromBoard(driver, name);
        await waitFor(driver, '[data-field="email"] input', "the card shows no e-mail field");
        assert.equal((await shownValues(driver, ["email"])).email, typed);
        await showEmailAndIncome(driver);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
}

test("a plain card keeps the e-mail typed just before a SIGTERM, and the program leaves nothing running", () =>
  keptAtSigterm("long-values-plain", "185 000"));

test("a card whose income holds 100,000 blanks opens, shows and keeps a keystroke as a plain card does", () =>
  keptAtSigterm("long-values-blanks", blanks));

// The page gets two seconds to let the window close. One that a script holds once it has been
// told it is going away (past sending its waiting edits) never lets it: the window closes without
// it, the edits it sent are kept, and its web process, still running that script, ends with the
// program.
test("a page held in a script at a SIGTERM keeps the edit it sent, and its web process ends with the program", async () => {
  const folders = makeFolders();
  try {
    const { session, exitFile } = await typeIntoCard(folders, "long-values-held", blanks);
    try {
      await session.driver.executeScript(
        'window.addEventListener("pagehide", () => { for (;;); });',
      );
      await endBySigterm(folders, exitFile);
    } finally {
      await session.stop().catch(() => {});
    }
    await runScenario(
      "long-values-held-after-restart",
      async ({ driver }) => {
        await waitForPage(driver);
        const stored = (await storedProfile(driver, name))?.values ?? {};
        assert.equal(stored.email, typed, "the e-mail typed before the program ended was lost");
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
