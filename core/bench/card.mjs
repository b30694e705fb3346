// Client card benchmark with a large client list: the time from a click on a card of the board
// until the client's card page is drawn, and the time from a keystroke in a field of a card with
// every field filled (readiness worked out for every bank of the catalogue on each change) until
// the page is drawn again, measured twice: as the field's own input event inside the page, and as
// a key press sent by WebDriver, whose delivery adds the automation's own delay (the board's
// benchmark measures its search field that way). Medians over several runs. Not a test; run it
// with
//   xvfb-run -a -s "-screen 0 1920x1200x24" env VELLUMARK_BINARY=build/test/vellumark \
//     VELLUMARK_APP_DIR=app node core/bench/card.mjs [clients] [runs]
// The clients are saved through the program itself into a fresh data folder, once; each run
// then starts the program on that database.
//
// A card is opened only once the board is calm after the start: in the first second or so after
// the board's cards appear the window is still drawing its first frames (slowly, under Xvfb's
// software rendering), and a click then times the end of the start rather than the card. How
// long that takes is reported on its own. Each run opens the card twice: first after the start,
// when the card page's code and styles are used for the first time, and again from the board.

import { catalogueFields } from "../tests/e2e/catalogue.mjs";
import { calmPageScript } from "../tests/e2e/page.mjs";
import { makeFolders, processesOf } from "../tests/e2e/program.mjs";
import { startSession } from "../tests/e2e/session.mjs";
import { until } from "../tests/e2e/waiting.mjs";
import {
  armKeystrokeScript,
  benchRows,
  keystrokeResultScript,
  median,
  profileOf,
  seedClients,
} from "./bench_clients.mjs";

const clientCount = Number(process.argv[2] ?? 2000);
const runs = Number(process.argv[3] ?? 5);
const keystrokesPerRun = 10;
const fullName = "Аааев Бенчмарк Полнович";

/** A value for each kind of field. */
function valueFor({ id, kind, options }, i) {
  switch (kind) {
    case "select":
      return options[0];
    case "date":
      return `1${i % 10}.0${(i % 9) + 1}.20${10 + (i % 10)}`;
    case "money":
      return `${(i + 1) * 13} 500 ₽`;
    case "phone":
      return `916 123-45-${String(10 + (i % 90))}`;
    case "number":
      return String(i + 1);
    case "textarea":
      return `Строка один для ${id}\nСтрока два`;
    case "email":
      return "polnovich@example.ru";
    default:
      return `Значение поля ${id}`;
  }
}

/** The card with every field of the catalogue filled, two participants included, changed last of all. */
async function fullCard() {
  const fields = await catalogueFields();
  const values = Object.fromEntries(fields.map((field, i) => [field.id, valueFor(field, i)]));
  const person = (id, role, name) => ({
    id,
    role,
    name,
    values: { ...values, full_name: name },
  });
  const ts = Date.now();
  return {
    id: "bench-full",
    stage: "new",
    profile: {
      ...profileOf(0),
      name: fullName,
      updatedTs: ts,
      values,
      instances: [
        person("co_borrower-1", "co_borrower", "Аааева Вторая"),
        person("mortgagor-1", "mortgagor", "Аааев Третий"),
      ],
      history: [{ ts, text: "Карточка создана" }],
    },
  };
}

/**
 * Inside the page: clicks the board's card of the full client, then resolves with the
 * milliseconds from the click until the end of the first frame that shows its card page.
 */
const openCardScript = `
  const [name, done] = [arguments[0], arguments[arguments.length - 1]];
  const card = document.querySelector('article[aria-label="' + name + '"]');
  const shown = () => document.querySelector("[data-column=readiness] [data-bank]") &&
    document.querySelector("main h1")?.textContent === name;
  const start = performance.now();
  new MutationObserver((_, observer) => {
    if (!shown()) return;
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
  }).observe(document.getElementById("root"), { childList: true, subtree: true });
  card.click();`;

/**
 * Inside the page: types ten letters into the field and erases them, each as the field's own
 * input event, one per frame. Resolves with the milliseconds from each input until the end of the
 * first frame drawn after it: the page's keystroke-to-paint time without the automation's own
 * delivery of key presses.
 */
const typeInPageScript = `
  const [selector, done] = [arguments[0], arguments[arguments.length - 1]];
  const field = document.querySelector(selector);
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const samples = [];
  const next = (k) => {
    if (k === 20) return done(samples);
    requestAnimationFrame(() => setTimeout(() => {
      const start = performance.now();
      setValue.call(field, k % 2 ? field.value.slice(0, -1) : field.value + "ж");
      field.dispatchEvent(new Event("input", { bubbles: true }));
      const handled = performance.now() - start;
      requestAnimationFrame(() => setTimeout(() => {
        samples.push({ drawn: performance.now() - start, handled });
        setTimeout(() => next(k + 1), 30);
      }));
    }));
  };
  next(0);`;

const folders = makeFolders();
try {
  const seedStart = Date.now();
  await seedClients(folders, [...benchRows(clientCount), await fullCard()]);
  console.log(`seeded ${clientCount} clients and one full card in ${Date.now() - seedStart} ms`);

  const startCalmSamples = [];
  const openSamples = [];
  const againSamples = [];
  const settleSamples = [];
  const pageSamples = [];
  const typeSamples = [];
  for (let run = 0; run < runs; ++run) {
    const session = await startSession(folders);
    const { driver } = session;
    try {
      await driver.manage().setTimeouts({ script: 60_000 });
      await driver.wait(
        () =>
          driver.executeScript(
            `return !!document.querySelector('article[aria-label="${fullName}"]');`,
          ),
        60_000,
        "the board did not show the full card",
      );
      startCalmSamples.push(await driver.executeAsyncScript(calmPageScript, 10, 30_000));
      openSamples.push(await driver.executeAsyncScript(openCardScript, fullName));
      // Calm: ten frames in a row at the display's pace (at most 15 s); what a freshly opened card
      // still draws after its first frame (the participants' fields) is done by then.
      settleSamples.push(await driver.executeAsyncScript(calmPageScript, 10, 15_000));
      pageSamples.push(
        ...(await driver.executeAsyncScript(typeInPageScript, '[data-field="position"] input')),
      );

      const field = await driver.findElement({ css: '[data-field="position"] input' });
      for (let k = 0; k < keystrokesPerRun; ++k) {
        for (const key of ["ж", "\uE003"]) {
          await driver.executeScript(armKeystrokeScript, '[data-field="position"] input');
          await field.sendKeys(key);
          typeSamples.push(await driver.executeAsyncScript(keystrokeResultScript));
        }
      }

      // Back to the board, and the same card opened again once the board is calm.
      await driver.executeScript("history.back();");
      await driver.wait(
        () =>
          driver.executeScript(
            `return !!document.querySelector('article[aria-label="${fullName}"]');`,
          ),
        60_000,
        "the board did not show the full card again",
      );
      await driver.executeAsyncScript(calmPageScript, 10, 30_000);
      againSamples.push(await driver.executeAsyncScript(openCardScript, fullName));
      await driver.executeAsyncScript(calmPageScript, 10, 15_000);
    } finally {
      await session.stop();
    }
    // The ended program's web process may still be winding down; the next run starts once it
    // has ended, on a quiet machine.
    await until(
      () => processesOf(folders.env).length === 0,
      "the program's processes did not end",
      30_000,
    );
  }
  const f = (v) => v.toFixed(0);
  console.log(
    `board calm after its cards appeared at the start: median ${f(median(startCalmSamples))} ms` +
      ` (samples: ${startCalmSamples.map(f).join(" ")})`,
  );
  console.log(
    `card opened from the calm board, first time after a start: median ${f(median(openSamples))} ms over ${runs} runs`,
  );
  console.log(`  samples (ms): ${openSamples.map(f).join(" ")}`);
  console.log(`card opened again from the board: median ${f(median(againSamples))} ms`);
  console.log(`  samples (ms): ${againSamples.map(f).join(" ")}`);
  console.log(
    `  then calm after: median ${f(median(settleSamples))} ms (samples: ${settleSamples.map(f).join(" ")})`,
  );
  for (const [what, samples] of [
    ["input in a field of the full card, page drawn", pageSamples],
    ["key press sent by WebDriver into that field, page drawn", typeSamples],
  ]) {
    const drawn = samples.map((s) => s.drawn);
    console.log(
      `${what}: median ${f(median(drawn))} ms over ${drawn.length} keystrokes` +
        ` (page's own handling: median ${f(median(samples.map((s) => s.handled)))} ms)`,
    );
    console.log(`  samples (ms): ${drawn.map(f).join(" ")}`);
  }
} finally {
  try {
    folders.remove();
  } catch (error) {
    console.error(`left ${folders.root}: ${error.code}`);
  }
}
