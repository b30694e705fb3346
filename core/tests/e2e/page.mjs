// The session's page as a window test reads it: locators, waits for what the page shows, its
// moments, its bridge, its frames, and screenshots of it at rest.

import assert from "node:assert/strict";
import fs from "node:fs";

import { screenshotFile } from "./display.mjs";
import { patience, until } from "./waiting.mjs";

// Locators of the window tests: an element by CSS selector, a button by its whole visible text.
export const css = (selector) => ({ using: "css selector", value: selector });
export const button = (text) => ({
  xpath: `//button[normalize-space()='${text}']`,
});

/** Whether the page has an element matching `selector` now. */
export function present(driver, selector) {
  return driver.executeScript("return !!document.querySelector(arguments[0]);", selector);
}

/** Whether the page shows the text somewhere now. */
export function pageHas(driver, text) {
  return driver.executeScript("return document.body.innerText.includes(arguments[0]);", text);
}

// Waits until the page rendered something into #root.
export async function waitForPage(driver, ms = 15_000) {
  await driver.wait(
    () =>
      driver.executeScript(
        "const r = document.getElementById('root'); return !!r && r.childElementCount > 0;",
      ),
    ms,
    "the page did not render into #root",
  );
}

// Waits until an element matching `selector` is on the page; `what` names the failure.
export function waitFor(driver, selector, what, ms = 15_000) {
  return driver.wait(() => present(driver, selector), ms, what);
}

// Waits until the page shows the text somewhere.
export function waitForText(driver, text, ms = 15_000) {
  return until(() => pageHas(driver, text), `no text "${text}" on the page`, ms);
}

// Clicks the element of `locator` once the page shows it and it takes clicks (a disabled button
// lets a click fall through it, lost); `what` names the failure. The page may draw the element
// anew between its finding and the click (a busy machine widens that gap), so an element gone by
// then is looked for again.
export async function clickWhenShown(driver, locator, what, ms = 15_000) {
  await until(
    async () => {
      const [element] = await driver.findElements(locator);
      if (!element) return false;
      try {
        if (!(await element.isEnabled())) return false;
        await element.click();
        return true;
      } catch (error) {
        if (error.name === "NoSuchElementError" || error.name === "StaleElementReferenceError") {
          return false;
        }
        throw error;
      }
    },
    what,
    ms,
  );
}

// Resolves once the page has drawn two more frames: whatever it changed before shows by then.
export function nextFrames(driver) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     requestAnimationFrame(() => requestAnimationFrame(() => done()));`,
  );
}

// How often the page's `moment` has happened since it loaded; a test build's page notes them
// (app/src/lib/bridge/testMoments.ts): "answered:<command>" an answer of the core to the page's
// command, "folder-scan:<client id>" the end of the folder look that opening a card starts,
// "documents-recovered:<client id>" the finished imports the card lacked put on it as it opened.
export function momentCount(driver, moment) {
  return driver.executeScript("return window.__VELLUMARK_TEST__.moments(arguments[0]);", moment);
}

// Waits until the page's `moment` has happened `count` times in all, then until the page has
// drawn what followed from it.
export async function untilMoment(driver, moment, count = 1, ms = 15_000) {
  await until(
    async () => (await momentCount(driver, moment)) >= count,
    `the page's moment ${moment} came fewer than ${count} times`,
    ms,
  );
  await nextFrames(driver);
}

// Calls a command through the page's bridge; resolves with { ok } or { err } as the page sees it.
export function invokeFromPage(driver, command, args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__VELLUMARK__.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: value === undefined ? null : value }),
       (error) => done({ err: error, type: typeof error }));`,
    command,
    args,
  );
}

// Marks the page shown now, so that waitForReloadedPage() can tell it from the page that
// replaces it.
export function markPageBeforeReload(driver) {
  return driver.executeScript("window.__beforeReload = true;");
}

// Reloads the page and waits until the new page has rendered (never the old one, still showing).
export async function reloadPage(driver, ms = 30_000) {
  await driver.executeScript("window.__beforeReload = true; location.reload();");
  await waitForReloadedPage(driver, ms);
}

// Waits until the page marked by markPageBeforeReload() (or reloadPage()) has been replaced and
// the new one has rendered. A script run while the old page unloads fails, and counts as not yet.
export async function waitForReloadedPage(driver, ms = 30_000) {
  await until(
    () =>
      driver
        .executeScript(
          "return window.__beforeReload === undefined && (document.getElementById('root')?.childElementCount ?? 0) > 0;",
        )
        .catch(() => false),
    "the page did not reload",
    ms,
  );
}

// What a script run in a frame answers while the frame's document is still loading.
const frameLoading = "\u0000the frame is loading";

// Whether `error` says that the frame a script ran in was not the page meant: the page wrote the
// frame anew while the script ran (WebDriver: "Callback was not called before the unload event"),
// as the document dialog does once the picture it waited for has come, or drew the frame element
// itself anew, or has no such frame (yet).
function frameReplaced(error) {
  return (
    /unload event/.test(error?.message ?? "") ||
    ["StaleElementReferenceError", "NoSuchFrameError", "NoSuchElementError"].includes(error?.name)
  );
}

// Runs `script` (a function body) inside the frame `selector` finds, once its document has loaded,
// and returns its answer. A sandboxed frame is of no origin the page may reach into, so its
// document is read from within, as WebDriver allows. A page writes its frames anew as what they
// show arrives, so a frame still loading, or replaced while the script ran, is waited for and the
// script run again in the frame's new document (every script given here only reads or scrolls);
// `ms` bounds that wait.
export async function inFrame(driver, selector, script, ms = 15_000) {
  let answer;
  await until(
    async () => {
      try {
        await driver.switchTo().frame(await driver.findElement(css(selector)));
        answer = await driver.executeScript(
          `if (document.readyState !== "complete" || !document.body) return ${JSON.stringify(frameLoading)};\n${script}`,
        );
        return answer !== frameLoading;
      } catch (error) {
        if (frameReplaced(error)) return false;
        throw error;
      } finally {
        await driver.switchTo().defaultContent();
      }
    },
    `no loaded frame ${selector}, or it was written anew under every script run in it`,
    ms,
  );
  return answer;
}

// The text a frame of the page shows, once its document has loaded. The page's previews are
// sandboxed frames of no origin the page may reach into, so the text is read inside the frame.
export function frameText(driver, selector) {
  return inFrame(driver, selector, "return document.body.innerText;");
}

// Inside the page, with arguments (frames, limitMs): resolves with the milliseconds until `frames`
// frames in a row came at the display's pace, or until `limitMs` have passed.
export const calmPageScript = `
  const [frames, limitMs, done] = arguments;
  const start = performance.now();
  let last = start, calm = 0;
  const tick = () => {
    const now = performance.now();
    calm = now - last < 30 ? calm + 1 : 0;
    last = now;
    if (calm >= frames || now - start > limitMs) done(now - start); else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

// Waits until the page's animations have ended (or `ms` have passed) and two frames were drawn
// since, so that a screenshot shows the page at rest. Endless ones (a spinner) never end and are not
// waited for.
export function settle(driver, ms = 3_000) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const ending = document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity);
     const ended = Promise.all(ending.map((a) => a.finished.catch(() => undefined)));
     Promise.race([ended, new Promise((r) => setTimeout(r, arguments[0]))])
       .then(() => requestAnimationFrame(() => requestAnimationFrame(() => done())));`,
    ms,
  );
}

/** Brings the page's element `selector` into the middle of its scrolling area's view, at rest. */
export async function showInMiddle(driver, selector) {
  await driver.executeScript(
    "document.querySelector(arguments[0]).scrollIntoView({ block: 'center' });",
    selector,
  );
  await settle(driver);
}

// Keeps the whole screen of the session as <name>.png in the screenshot folder. It waits first
// until the page draws at the display's pace again (at most 3 s): under a software renderer a
// page with large scrolling areas can take seconds to bring its picture up to date, and the
// screenshot would show an older one.
// Resolves with the file's path.
export async function screenshot(driver, name) {
  await driver.executeAsyncScript(calmPageScript, 5, 3000).catch(() => undefined);
  const data = await driver.takeScreenshot();
  const file = screenshotFile(name);
  fs.writeFileSync(file, data, "base64");
  return file;
}

// A screenshot of the page at rest.
export async function settledScreenshot(driver, name) {
  await settle(driver);
  await screenshot(driver, name);
}

// Rests the pointer on the page's notice, which keeps a toast from going while it is looked at
// (for as long as the pointer stays). A test that waits for more before its screenshot holds the
// notice first: a notice of a few seconds is gone by the end of a wait on a busy machine.
export async function holdToast(driver) {
  await driver
    .actions()
    .move({ origin: await driver.findElement(css("[data-sonner-toast]")) })
    .perform();
}

// A settled screenshot with the notice in it, held by the pointer.
export async function toastScreenshot(driver, name) {
  await holdToast(driver);
  await settledScreenshot(driver, name);
}

// Starts noting where the page's pointer presses and clicks land and when animations start and
// end, for a failure to tell a click that never came from one that hit something else.
export function notePointer(driver) {
  return driver.executeScript(`
    window.__pointer = [];
    if (window.__pointerNoted) return;
    window.__pointerNoted = true;
    const name = (target) =>
      target instanceof Element
        ? target.tagName.toLowerCase() + (target.id ? "#" + target.id : "") +
          (target.getAttribute("role") ? "[role=" + target.getAttribute("role") + "]" : "")
        : "nothing";
    for (const type of ["pointerdown", "pointerup", "click", "animationstart", "animationend"]) {
      window.addEventListener(type, (event) => {
        const text = (event.target?.textContent ?? "").trim().slice(0, 30);
        const at = "clientX" in event ? " at " + Math.round(event.clientX) + "," + Math.round(event.clientY) : "";
        window.__pointer?.push(
          Math.round(performance.now()) + " ms " + type + at + " on " + name(event.target) +
            (text ? " «" + text + "»" : ""));
      }, true);
    }`);
}

// What notePointer() has seen since it was last called, in the order it came.
export async function notedPointer(driver) {
  const seen = await driver.executeScript("return window.__pointer ?? null;").catch(() => null);
  if (seen === null) return "the page's pointer was not noted";
  return seen.length === 0 ? "no press, click or animation" : seen.join("; ");
}

// Waits until the open dialog has stopped moving: no animation of the page is running or still to
// start, and the dialog has stood in one place for three frames. On a busy machine its opening
// animation may start only after the dialog is already in the page, standing where it will end;
// a click aimed at a button then is pressed on the button and released beside it, on the page.
export async function untilDialogAtRest(driver) {
  const atRest = await driver.executeAsyncScript(
    `const [limitMs, done] = arguments;
     const start = performance.now();
     let last = "", still = 0;
     const tick = () => {
       const dialog = document.querySelector("[role=dialog]");
       const moving = document.getAnimations().some(
         (a) => a.effect?.getTiming().iterations !== Infinity && (a.pending || a.playState === "running"));
       const place = dialog ? JSON.stringify(dialog.getBoundingClientRect()) : "";
       still = dialog && !moving && place === last ? still + 1 : 0;
       last = place;
       if (still >= 3) done(true);
       else if (performance.now() - start > limitMs) done(false);
       else requestAnimationFrame(tick);
     };
     requestAnimationFrame(tick);`,
    patience(8_000),
  );
  assert.ok(atRest, "the dialog did not come to rest");
}
