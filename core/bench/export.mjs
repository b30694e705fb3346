// Speed of the package export in the real window: the package of every connected bank (every bank
// whose form the program carries a pack of) for a fully filled card written into a folder bound
// through the program's folder dialog, from the end of the build's last step (the big button
// turns to "ГОТОВО") to the toast that counts the files written. Each file goes through the page's
// directory picker to the core, which checks its name, keeps it inside the chosen folder and
// writes it beside itself before renaming it into place. Not a test; run it with
//   xvfb-run -a -s "-screen 0 1920x1200x24" env VELLUMARK_BINARY=build/test/vellumark \
//     VELLUMARK_APP_DIR=$PWD/app node core/bench/export.mjs [runs]

import fs from "node:fs";
import path from "node:path";

import { chooseFolderInDialog } from "../tests/e2e/dialogs.mjs";
import { calmPageScript, waitForPage, waitForText } from "../tests/e2e/page.mjs";
import { makeFolders } from "../tests/e2e/program.mjs";
import { startSession } from "../tests/e2e/session.mjs";
import { until } from "../tests/e2e/waiting.mjs";
import { openFilledGenerationPage } from "./bench_clients.mjs";

const runs = Number(process.argv[2] ?? 10);

const folders = makeFolders();
const chosen = path.join(folders.root, "broker-docs");
fs.mkdirSync(chosen);
const session = await startSession(folders);
const { driver } = session;
try {
  await waitForPage(driver);
  const banks = await openFilledGenerationPage(driver);
  await driver.executeScript(
    "[...document.querySelectorAll('button')].find((b) => b.textContent.includes('Привязать папку')).click();",
  );
  await chooseFolderInDialog(folders.env, chosen);
  await waitForText(driver, "Папка привязана");
  await driver.manage().setTimeouts({ script: 30_000 });
  const samples = [];
  let files = 0;
  for (let i = 0; i < runs + 1; i++) {
    const sample = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const button = document.querySelector("button.stamp");
       const earlier = new Set(document.querySelectorAll("[data-sonner-toast]"));
       const written = () => [...document.querySelectorAll("[data-sonner-toast]")]
         .find((t) => !earlier.has(t) && t.textContent.startsWith("Пакет записан в папку"));
       const times = {};
       const observer = new MutationObserver(() => {
         const now = performance.now();
         if (times.built === undefined && button.textContent.includes("ГОТОВО")) times.built = now;
         const toast = written();
         if (toast) {
           times.written = now;
           times.text = toast.textContent;
           observer.disconnect();
           done(times);
         }
       });
       observer.observe(document.body, { subtree: true, childList: true, characterData: true });
       button.click();`,
    );
    if (i > 0) samples.push(sample.written - sample.built); // the first run warms everything up
    files = Number(sample.text.match(/(?<!\d)(\d+) файлов/)[1]);
    await until(
      () => driver.executeScript("return !document.querySelector('button.stamp').disabled;"),
      "the page did not finish the build",
    );
    // The next run starts from a page at rest.
    await driver.executeAsyncScript(calmPageScript, 10, 15_000);
  }
  const sorted = [...samples].sort((a, b) => a - b);
  const bytes = fs
    .readdirSync(path.join(chosen, "Клиенты_Лебедев"))
    .reduce((sum, name) => sum + fs.statSync(path.join(chosen, "Клиенты_Лебедев", name)).size, 0);
  console.log(
    `${banks.length} connected banks, ${files} files of ${(bytes / 1024).toFixed(0)} KiB, ${runs} exports:`,
  );
  console.log(
    `last step to the export's toast: median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, slowest ${sorted.at(-1).toFixed(0)} ms`,
  );
} finally {
  await session.stop();
  folders.remove();
}
