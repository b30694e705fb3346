// Speed of the generation page in the real window: the package of the seven connected banks for a
// fully filled card, from the click on "СФОРМИРОВАТЬ" to the toast that counts the saved PDF
// forms. The page paces its build at one 520 ms step per bank (3,640 ms for seven), so the run
// also reports the part after the last step: the HTML package, the stage move and the seven PDF
// forms written by the core. Not a test; run it with
//   xvfb-run -a -s "-screen 0 1920x1200x24" env VELLUMARK_BINARY=build/test/vellumark \
//     VELLUMARK_APP_DIR=$PWD/app node core/bench/generate.mjs [runs]

import {
  calmPageScript,
  makeFolders,
  startSession,
  until,
  waitForPage,
} from "../tests/e2e/harness.mjs";
import { openFilledGenerationPage } from "./bench_clients.mjs";

const runs = Number(process.argv[2] ?? 10);

const folders = makeFolders();
const session = await startSession(folders);
const { driver } = session;
try {
  await waitForPage(driver);
  await openFilledGenerationPage(driver);
  await driver.manage().setTimeouts({ script: 20_000 });
  const samples = [];
  for (let i = 0; i < runs + 1; i++) {
    // Times in the page: the click, the last step's end (the big button turns to "ГОТОВО") and
    // the toast of the saved forms, each seen by an observer of the page's changes.
    const sample = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const button = document.querySelector("button.stamp");
       const earlier = new Set(document.querySelectorAll("[data-sonner-toast]"));
       const toastShown = () => [...document.querySelectorAll("[data-sonner-toast]")]
         .some((t) => !earlier.has(t) && t.textContent.includes("PDF-бланков сохранено: 7"));
       const times = {};
       const observer = new MutationObserver(() => {
         const now = performance.now();
         if (times.built === undefined && button.textContent.includes("ГОТОВО")) times.built = now;
         if (toastShown()) {
           times.toast = now;
           observer.disconnect();
           done(times);
         }
       });
       observer.observe(document.body, { subtree: true, childList: true, characterData: true });
       times.click = performance.now();
       button.click();`,
    );
    if (i > 0) samples.push(sample); // the first run warms the fonts and the PDF writer up
    await until(
      () => driver.executeScript("return !document.querySelector('button.stamp').disabled;"),
      "the page did not finish the build",
    );
    // The next run starts from a page at rest.
    await driver.executeAsyncScript(calmPageScript, 10, 15_000);
  }
  const stats = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, slowest ${sorted.at(-1).toFixed(0)} ms`;
  };
  console.log(`seven banks, ${runs} builds:`);
  console.log(
    `click to the PDF toast: ${stats(samples.map((s) => s.toast - s.click))} (of it 3,640 ms paced steps)`,
  );
  console.log(`last step to the PDF toast: ${stats(samples.map((s) => s.toast - s.built))}`);
} finally {
  await session.stop();
  folders.remove();
}
