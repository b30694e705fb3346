// Client card benchmark with a large client list: the time from a click on a card of the board
// until the client's card page is drawn, and the time from a key press in a field of a card with
// every field filled (readiness worked out for all 28 banks on each change) until the page is
// drawn again. Medians over several runs. Not a test; run it with
//   xvfb-run -a -s "-screen 0 1920x1200x24" env VELLUMARK_BINARY=build/vellumark \
//     VELLUMARK_APP_DIR=app node core/bench/card.mjs [clients] [runs]
// The clients are saved through the program itself into a fresh data folder, once; each run
// then starts the program on that database.

import fs from "node:fs";
import path from "node:path";

import { makeFolders, startSession } from "../tests/e2e/harness.mjs";
import { armKeystrokeScript, benchRows, keystrokeResultScript, median, profileOf, seedClients } from "./bench_clients.mjs";

const clientCount = Number(process.argv[2] ?? 2000);
const runs = Number(process.argv[3] ?? 5);
const keystrokesPerRun = 10;
const fullName = "Аааев Бенчмарк Полнович";

/** Every catalogue field with its kind and, for a drop-down, its first choice, read from the source. */
function catalogueFields() {
  const source = fs.readFileSync(
    path.join(process.env.VELLUMARK_APP_DIR ?? "app", "src/lib/fieldCatalogue.ts"),
    "utf8",
  );
  const table = source.slice(source.indexOf("export const fieldCatalogue"));
  const rows = [...table.matchAll(/id: "([a-z0-9_]+)"[\s\S]*?kind: "(\w+)"(?:,\s*options: \[\s*"([^"]*)")?/g)];
  return rows.map(([, id, kind, firstOption]) => ({ id, kind, firstOption }));
}

/** A value for each kind of field. */
function valueFor({ id, kind, firstOption }, i) {
  switch (kind) {
    case "select":
      return firstOption;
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

/** The card with every field filled, two participants included, changed last of all. */
function fullCard() {
  const fields = catalogueFields();
  if (fields.length !== 98) throw new Error(`read ${fields.length} catalogue fields, not 98`);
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
      instances: [person("co_borrower-1", "co_borrower", "Аааева Вторая"), person("mortgagor-1", "mortgagor", "Аааев Третий")],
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

const folders = makeFolders();
try {
  const seedStart = Date.now();
  await seedClients(folders, [...benchRows(clientCount), fullCard()]);
  console.log(`seeded ${clientCount} clients and one full card in ${Date.now() - seedStart} ms`);

  const openSamples = [];
  const typeSamples = [];
  for (let run = 0; run < runs; ++run) {
    const session = await startSession(folders);
    const { driver } = session;
    try {
      await driver.manage().setTimeouts({ script: 60_000 });
      await driver.wait(
        () => driver.executeScript(`return !!document.querySelector('article[aria-label="${fullName}"]');`),
        60_000,
        "the board did not show the full card",
      );
      openSamples.push(await driver.executeAsyncScript(openCardScript, fullName));

      const field = await driver.findElement({ css: '[data-field="position"] input' });
      for (let k = 0; k < keystrokesPerRun; ++k) {
        for (const key of ["ж", "\uE003"]) {
          await driver.executeScript(armKeystrokeScript, '[data-field="position"] input');
          await field.sendKeys(key);
          typeSamples.push(await driver.executeAsyncScript(keystrokeResultScript));
        }
      }
    } finally {
      await session.stop();
    }
  }
  const f = (v) => v.toFixed(0);
  console.log(`card opened from the board: median ${f(median(openSamples))} ms over ${runs} runs`);
  console.log(`  samples (ms): ${openSamples.map(f).join(" ")}`);
  const drawn = typeSamples.map((s) => s.drawn);
  console.log(`key press in a field of the full card, page drawn: median ${f(median(drawn))} ms over ${drawn.length} keystrokes` +
    ` (page's own handling: median ${f(median(typeSamples.map((s) => s.handled)))} ms)`);
  console.log(`  samples (ms): ${drawn.map(f).join(" ")}`);
} finally {
  try {
    folders.remove();
  } catch (error) {
    console.error(`left ${folders.root}: ${error.code}`);
  }
}
