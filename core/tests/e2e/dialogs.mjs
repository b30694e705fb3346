// The native dialogs of the program and of WebKit (the file and folder choosers, the save dialog,
// the print dialog), answered with the keyboard through xdotool as a person at it would.

import { findWindow, visibleWindows } from "./display.mjs";
import { execFileAsync } from "./program.mjs";
import { patience } from "./waiting.mjs";

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

/** The titles of the native dialogs, as the display shows them. */
export const dialogTitles = {
  open: "Открыть",
  save: "Сохранить как",
  folder: "Выбор папки",
  print: "Print",
};

// Answers a GTK dialog of the program or of WebKit (a file chooser, the print dialog) as a person
// at the keyboard: waits for the visible window titled `title`, lets it settle, focuses it, then
// for each step presses its keys ({ key }) or types its text ({ text }).
// Nothing outside the dialog tells when it has filled its lists (a folder's files, the printers),
// and a key that comes too early lands in the wrong place: the dialog is given `settleMs`, and
// each step a short pause, both scaled like every limit of the harness (patience). A scenario
// that keeps the dialog open on purpose for a while names that while as `holdOpenMs`, as it is.
// A last key that a completion popup or a dialog still filling its lists swallowed (a Return, the
// choosing button's Alt key) is pressed again, as a person would, until the dialog has closed.
export async function answerDialog(title, env, steps, { settleMs = 750, holdOpenMs = 0 } = {}) {
  const id = await findWindow(title, env);
  await pause(Math.max(patience(settleMs), holdOpenMs));
  await execFileAsync("xdotool", ["windowfocus", "--sync", id], { env });
  for (const step of steps) {
    if (step.key) await execFileAsync("xdotool", ["key", "--clearmodifiers", step.key], { env });
    if (step.text) await execFileAsync("xdotool", ["type", "--delay", "15", step.text], { env });
    await pause(patience(100));
  }
  const lastKey = steps.at(-1)?.key;
  if (!lastKey) return;
  for (let attempt = 0; attempt < 5; attempt++) {
    const end = Date.now() + patience(2000);
    while (Date.now() < end) {
      if ((await visibleWindows(env, title)).length === 0) return;
      await pause(100);
    }
    await execFileAsync("xdotool", ["windowfocus", "--sync", id], { env }).catch(() => undefined);
    await execFileAsync("xdotool", ["key", "--clearmodifiers", lastKey], { env });
  }
  throw new Error(`the dialog ${title} did not close`);
}

/** Opens the file `file` in the program's open dialog ("Открыть"), its path typed. */
export function openInDialog(env, file) {
  return answerDialog(dialogTitles.open, env, [
    { key: "ctrl+l" },
    { text: file },
    { key: "Return" },
  ]);
}

/**
 * Saves through the save dialog ("Сохранить как") under the path `file`, typed over the proposed
 * name; without a file, under the name and in the folder the dialog proposes.
 */
export function saveInDialog(env, file) {
  const typed = file === undefined ? [] : [{ key: "ctrl+a" }, { text: file }];
  return answerDialog(dialogTitles.save, env, [...typed, { key: "Return" }]);
}

/**
 * Chooses a folder in the program's folder dialog ("Выбор папки"): `folder`, typed, is gone into
 * at Return and chosen by "Выбрать" (Alt+В); without a folder, the one the dialog opens in.
 */
export function chooseFolderInDialog(env, folder) {
  const typed =
    folder === undefined ? [] : [{ key: "ctrl+l" }, { text: folder }, { key: "Return" }];
  return answerDialog(dialogTitles.folder, env, [...typed, { key: "alt+Cyrillic_ve" }]);
}

/**
 * Prints on the queue the window's print dialog ("Print") has chosen. The dialog is first given
 * the time to ask the print server for its printers.
 */
export function printInDialog(env) {
  return answerDialog(dialogTitles.print, env, [{ key: "Return" }], { settleMs: 1500 });
}
