// Speed of the generation page in the real window: the package of every connected bank (every
// bank whose form the program carries a pack of) for a fully filled card, from the click on
// "СФОРМИРОВАТЬ" to the toast that counts the saved PDF forms. The page paces its build at one
// 520 ms step per bank, so the run also reports the part after the last step: the HTML package,
// the stage move and the PDF form of each bank written by the core. A toast that counts other
// forms than one per bank ends the run with what it says. Not a test; run it with
//   xvfb-run -a -s "-screen 0 1920x1200x24" env VELLUMARK_BINARY=build/test/vellumark \
//     VELLUMARK_APP_DIR=$PWD/app node core/bench/generate.mjs [runs]

import { calmPageScript, waitForPage } from "../tests/e2e/page.mjs";
import { makeFolders } from "../tests/e2e/program.mjs";
import { startSession } from "../tests/e2e/session.mjs";
import { until } from "../tests/e2e/waiting.mjs";
import { openFilledGenerationPage } from "./bench_clients.mjs";

const runs = Number(process.argv[2] ?? 10);

const folders = makeFolders();
const session = await startSession(folders);
const { driver } = session;
try {
  await waitForPage(driver);
  const banks = await openFilledGenerationPage(driver);
  const pacedMs = 520 * banks.length;
  await driver.manage().setTimeouts({ script: 20_000 + pacedMs });
  const samples = [];
  for (let i = 0; i < runs + 1; i++) {
    // Times in the page: the click, the last step's end (the big button turns to "ГОТОВО") and
    // the toast of the saved forms, with its count, each seen by an observer of the page's
    // changes.
    const sample = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const button = document.querySelector("button.stamp");
       const earlier = new Set(document.querySelectorAll("[data-sonner-toast]"));
       const savedToast = () => [...document.querySelectorAll("[data-sonner-toast]")]
         .find((t) => !earlier.has(t) && t.textContent.includes("PDF-бланков сохранено:"));
       const times = {};
       const observer = new MutationObserver(() => {
         const now = performance.now();
         if (times.built === undefined && button.textContent.includes("ГОТОВО")) times.built = now;
         const toast = savedToast();
         if (toast) {
           times.toast = now;
           times.saved = Number(toast.textContent.match(/PDF-бланков сохранено: (\\d+)/)?.[1]);
           observer.disconnect();
           done(times);
         }
       });
       observer.observe(document.body, { subtree: true, childList: true, characterData: true });
       times.click = performance.now();
       button.click();`,
    );
    if (sample.saved !== banks.length) {
      throw new Error(
        `the page saved ${sample.saved} PDF forms, not one for each of the ${banks.length} ` +
          `connected banks (${banks.map((b) => b.id).join(", ")})`,
      );
    }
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
  console.log(`${banks.length} connected banks, ${runs} builds:`);
  console.log(
    `click to the PDF toast: ${stats(samples.map((s) => s.toast - s.click))} (of it ${pacedMs} ms paced steps)`,
  );
  console.log(`last step to the PDF toast: ${stats(samples.map((s) => s.toast - s.built))}`);
} finally {
  await session.stop();
  folders.remove();
}
