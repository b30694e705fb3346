// Files the page offers for download (a calendar file made in the page): the native save dialog
// proposes the page's name in the download folder, saves where it was told, and a cancel saves
// nothing and says nothing; the card's reminder reaches the broker's calendar file this way.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { answerDialog, dialogTitles, saveInDialog } from "./dialogs.mjs";
import { findWindow, visibleWindows } from "./display.mjs";
import { button, css, invokeFromPage, waitFor, waitForPage } from "./page.mjs";
import { pageModulesInNode } from "./page_modules.mjs";
import { createClientOnBoard, openFromBoard } from "./page_steps.mjs";
import { dataFolder, makeFolders } from "./program.mjs";
import { runScenario } from "./session.mjs";
import { waitForFile } from "./waiting.mjs";

const calendar =
  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Позвонить Лебедеву\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// A desktop whose download folder is named in user-dirs.dirs. Returns that folder.
function withDownloadFolder(folders) {
  const downloads = path.join(folders.env.HOME, "Загрузки");
  fs.mkdirSync(downloads, { recursive: true });
  fs.writeFileSync(
    path.join(folders.env.XDG_CONFIG_HOME, "user-dirs.dirs"),
    `XDG_DOWNLOAD_DIR="${downloads}"\n`,
  );
  return downloads;
}

// Has the page save `text` as `name` the way a page offers a file: a link with `download` to a
// blob it made, clicked.
function offerFromPage(driver, text, name) {
  return driver.executeScript(
    `const link = document.createElement("a");
     link.href = URL.createObjectURL(new Blob([arguments[0]], { type: "text/calendar" }));
     link.download = arguments[1];
     document.body.append(link);
     link.click();
     link.remove();`,
    text,
    name,
  );
}

// From now on the page notes each link to a file it lets go (window.__revokedLinks): the moment
// after which a download can no longer read the link.
function noteLinkRevokes(driver) {
  return driver.executeScript(
    `window.__revokedLinks = [];
     const revoke = URL.revokeObjectURL.bind(URL);
     URL.revokeObjectURL = (link) => {
       window.__revokedLinks.push(link);
       revoke(link);
     };`,
  );
}

test("a file offered by the page is saved where the save dialog says; a cancel saves nothing and says nothing", async () => {
  const folders = makeFolders();
  const downloads = withDownloadFolder(folders);
  try {
    await runScenario(
      "page-download",
      async ({ driver }) => {
        await waitForPage(driver);
        const shown = await visibleWindows(folders.env);

        // The proposed name in the download folder, taken as it is.
        await offerFromPage(driver, calendar, "напоминание.ics");
        await saveInDialog(folders.env);
        const proposed = path.join(downloads, "напоминание.ics");
        await waitForFile(proposed);
        assert.equal(fs.readFileSync(proposed, "utf8"), calendar);
        assert.equal(fs.statSync(proposed).mode & 0o777, 0o600);

        // A file named in the dialog, in another folder.
        const chosenFolder = path.join(folders.root, "chosen");
        fs.mkdirSync(chosenFolder);
        const chosen = path.join(chosenFolder, "plan.ics");
        await offerFromPage(driver, "второй", "напоминание.ics");
        await saveInDialog(folders.env, chosen);
        await waitForFile(chosen);
        assert.equal(fs.readFileSync(chosen, "utf8"), "второй");

        // Cancelled: nothing is saved anywhere and no message shows.
        await offerFromPage(driver, "третий", "отменённый.ics");
        await answerDialog(dialogTitles.save, folders.env, [{ key: "Escape" }]);
        // The dialog has closed. A reply reaches the page from the window's main loop, after
        // whatever the dialog's answer set off there: the cancel, and any message.
        await invokeFromPage(driver, "get_app_info");
        assert.deepEqual(fs.readdirSync(downloads).sort(), ["напоминание.ics"]);
        assert.deepEqual(fs.readdirSync(chosenFolder), ["plan.ics"]);
        assert.deepEqual(await visibleWindows(folders.env), shown);
        // The page stays where it was.
        assert.match(await driver.getCurrentUrl(), /^vellumark:\/\/app\//);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});

// The web view writes a download into a private folder of the data folder's scratch folder before
// it is put in place: the system's temporary folder, here one the program may not write, is
// never used, and the scratch folder is left empty.
test("a download is staged in the data folder, never in the system's temporary folder", async () => {
  const folders = makeFolders();
  const downloads = withDownloadFolder(folders);
  const temporary = path.join(folders.root, "tmp");
  fs.mkdirSync(temporary, { mode: 0o500 });
  folders.env.TMPDIR = temporary;
  try {
    await runScenario(
      "page-download-staged",
      async ({ driver }) => {
        await waitForPage(driver);
        await offerFromPage(driver, calendar, "напоминание.ics");
        await saveInDialog(folders.env);
        const saved = path.join(downloads, "напоминание.ics");
        await waitForFile(saved);
        assert.equal(fs.readFileSync(saved, "utf8"), calendar);
        // The reply comes from the main loop after the download's end has been handled there.
        await invokeFromPage(driver, "get_app_info");
        const scratch = path.join(dataFolder(folders), "scratch");
        assert.equal(fs.lstatSync(scratch).mode & 0o777, 0o700);
        assert.deepEqual(fs.readdirSync(scratch), []);
        assert.deepEqual(fs.readdirSync(temporary), []);
      },
      folders,
    );
  } finally {
    fs.chmodSync(temporary, 0o700);
    folders.remove();
  }
});

test("a card's reminder is saved as a calendar file through the save dialog, however long the broker takes", async () => {
  const { reminders } = await pageModulesInNode();
  const folders = makeFolders();
  const downloads = withDownloadFolder(folders);
  try {
    await runScenario(
      "card-calendar",
      async ({ driver }) => {
        await waitForPage(driver);
        await createClientOnBoard(driver, { name: "Лебедев Павел Ильич" });
        await openFromBoard(driver, "Лебедев Павел Ильич");
        await driver
          .findElement(css('input[placeholder="текст — необязательно"]'))
          .sendKeys("Позвонить по ставке");
        await driver.findElement(button("Напомнить")).click();
        await waitFor(driver, "[data-reminder]", "the reminder did not show");

        await noteLinkRevokes(driver);
        await driver.findElement(css('button[aria-label="Добавить в календарь"]')).click();
        await findWindow(dialogTitles.save, folders.env);
        // The page lets its link to the file go a few seconds after the click; the dialog stays
        // open longer.
        await driver.wait(
          () => driver.executeScript("return window.__revokedLinks.length > 0;"),
          reminders.calendarLinkLifetimeMs + 6_000,
          "the page did not let its link to the file go",
        );
        await saveInDialog(folders.env);
        // The file is written beside its final name under ".part" and then renamed into place.
        const saved = () => {
          const names = fs.readdirSync(downloads);
          return names.length > 0 && !names.some((name) => name.endsWith(".part"));
        };
        await driver.wait(saved, 15_000, "the calendar file was not saved");
        const [name] = fs.readdirSync(downloads);
        assert.match(name, /^Напоминание_\d{4}-\d{2}-\d{2}\.ics$/);
        const text = fs.readFileSync(path.join(downloads, name), "utf8");
        assert.match(text, /^BEGIN:VCALENDAR\r\n/);
        assert.match(text, /SUMMARY:.*Позвонить по ставке\r\n/);
        assert.match(text, /DESCRIPTION:Клиент: Лебедев Павел Ильич\r\n/);
      },
      folders,
    );
  } finally {
    folders.remove();
  }
});
