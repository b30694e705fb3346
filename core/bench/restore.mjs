// Speed of a restore in the real window: a database of about 50 MB (2,000 clients with long
// histories) restored from its backup through the settings page, timed from the Return that
// confirms the copy in the program's file dialog to the reloaded page holding the restored client
// list, and on to the board drawn with all of them. Not a test; run it with
//   xvfb-run -a -s "-screen 0 1920x1200x24" env VELLUMARK_BINARY=build/test/vellumark \
//     VELLUMARK_APP_DIR=$PWD/app node core/bench/restore.mjs

import fs from "node:fs";

import { answerDialog, dialogTitles } from "../tests/e2e/dialogs.mjs";
import { button, css, invokeFromPage, reloadPage, waitForPage } from "../tests/e2e/page.mjs";
import { openFromSidebar } from "../tests/e2e/page_steps.mjs";
import { databaseFile, execFileAsync, makeFolders } from "../tests/e2e/program.mjs";
import { startSession } from "../tests/e2e/session.mjs";
import { until } from "../tests/e2e/waiting.mjs";

const clients = 2000;
const folders = makeFolders();
const session = await startSession(folders);
const { driver } = session;
const database = databaseFile(folders);
try {
  await waitForPage(driver);
  await driver.manage().setTimeouts({ script: 600_000 });
  // Every client through the core's own command, as the save queue writes them.
  await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const count = arguments[0];
     const line = "Позвонил клиенту, уточнил место работы и стаж; справка 2-НДФЛ запрошена у работодателя, ждём скан до пятницы. ";
     (async () => {
       for (let i = 0; i < count; i++) {
         const history = Array.from({ length: 100 }, (_, k) => ({ ts: 1700000000000 + k, text: line + k }));
         await window.__VELLUMARK__.invoke("upsert_client", { input: { id: "c" + i, stage: "documents",
           profile: { name: "Клиент " + i + " Иванович", phone: "+7 (900) 000-00-00", object: "квартира", history } } });
       }
     })().then(() => done(true), (e) => done(String(e)));`,
    clients,
  );
  const backup = await invokeFromPage(driver, "backup_database", { targetToken: null });
  if (!backup.ok) throw new Error(backup.err);
  const size = fs.statSync(backup.ok).size;

  await reloadPage(driver, 60_000);
  await openFromSidebar(driver, "Настройки", "Локальная база", 60_000);
  await driver.executeScript("window.__beforeRestore = true;");
  await driver.findElement(button("Выбрать файл копии и восстановить…")).click();
  // The path typed; the Return that confirms it is the moment the timing starts.
  await answerDialog(dialogTitles.open, folders.env, [{ key: "ctrl+l" }, { text: backup.ok }]);
  const start = performance.now();
  await execFileAsync("xdotool", ["key", "Return"], { env: folders.env });
  await until(
    () =>
      driver
        .executeScript(
          "return window.__beforeRestore === undefined && !!document.querySelector('[data-testid=sidebar]');",
        )
        .catch(() => false),
    "the page did not come back after the restore",
    60_000,
  );
  const reloaded = performance.now() - start;
  await driver.findElement(css('a[title="Канбан"]')).click();
  await until(
    () =>
      driver.executeScript("return document.querySelectorAll('[data-stage] article').length > 0;"),
    "the board did not draw",
    60_000,
  );
  const board = performance.now() - start;
  console.log(
    `database ${(fs.statSync(database).size / 1048576).toFixed(1)} MB, backup ${(size / 1048576).toFixed(1)} MB, ${clients} clients`,
  );
  console.log(
    `restore confirmed to the reloaded page with the restored list: ${reloaded.toFixed(0)} ms`,
  );
  console.log(`... and on to the board drawn: ${board.toFixed(0)} ms`);
} finally {
  await session.stop();
  folders.remove();
}
