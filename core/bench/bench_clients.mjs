// What the window benchmarks share: a large list of plausible clients saved through the
// program's own command, the timing of one key press from the page's inside, and the median of
// samples.

import { connectedBanks } from "../tests/e2e/catalogue.mjs";
import { filledValues } from "../tests/e2e/fixtures.mjs";
import { invokeFromPage, reloadPage, waitForPage } from "../tests/e2e/page.mjs";
import { startSession } from "../tests/e2e/session.mjs";
import { until } from "../tests/e2e/waiting.mjs";

const surnames = [
  "Иванов",
  "Смирнов",
  "Кузнецов",
  "Попов",
  "Васильев",
  "Петров",
  "Соколов",
  "Михайлов",
  "Новиков",
  "Фёдоров",
  "Морозов",
  "Волков",
  "Алексеев",
  "Лебедев",
  "Семёнов",
  "Егоров",
  "Павлов",
  "Козлов",
  "Степанов",
  "Николаев",
  "Орлов",
  "Андреев",
  "Макаров",
  "Никитин",
  "Захаров",
];
const firstNames = [
  "Александр",
  "Дмитрий",
  "Максим",
  "Сергей",
  "Андрей",
  "Алексей",
  "Артём",
  "Илья",
  "Кирилл",
  "Михаил",
  "Никита",
  "Матвей",
  "Роман",
  "Егор",
  "Арсений",
];
export const stages = ["new", "documents", "pack_ready", "submitted", "approved", "deal"];

/** A card profile as the interface saves it, with a few fields filled. */
export function profileOf(i) {
  const ts = Date.now() - i * 60_000;
  const name = `${surnames[i % surnames.length]} ${firstNames[(i * 7) % firstNames.length]} ${firstNames[(i * 3) % firstNames.length]}ович`;
  const digits = String(9000000000 + i * 7919).slice(0, 10);
  return {
    name,
    phone: `+7 ${digits.slice(0, 3)} ${digits.slice(3, 6)}-${digits.slice(6, 8)}-${digits.slice(8, 10)}`,
    object: "квартира, вторичный рынок",
    updated: "только что",
    updatedTs: ts,
    docs: [],
    bankStates: {},
    missing: {},
    values: { full_name: name, credit_term: "240", birth_date: "01.01.1980" },
    history: [{ ts, text: "Карточка создана" }],
  };
}

/** Saves the client rows ({id, stage, profile}) through the program's own command, in one page script. */
export async function seedClients(folders, rows) {
  const session = await startSession(folders);
  try {
    await waitForPage(session.driver);
    await session.driver.manage().setTimeouts({ script: 600_000 });
    const failed = await session.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       (async () => {
         for (const input of arguments[0]) {
           try { await window.__VELLUMARK__.invoke("upsert_client", { input }); }
           catch (error) { return String(error); }
         }
         return null;
       })().then(done);`,
      rows,
    );
    if (failed) throw new Error(`seeding failed: ${failed}`);
  } finally {
    await session.stop();
  }
}

/** The `count` benchmark clients as rows for `seedClients`. */
export function benchRows(count) {
  return Array.from({ length: count }, (_, i) => ({
    id: `bench-${i}`,
    stage: stages[i % stages.length],
    profile: profileOf(i),
  }));
}

/**
 * Inside the page: arms a timer for the next key press in the field the selector names (the
 * script's argument). The milliseconds from
 * the key press to the end of the page's own handling of it (`handled`) and to the end of the
 * first frame drawn after that (`drawn`) land in window.__benchKeystroke. WebDriver runs one
 * command at a time, so the key press cannot be sent while an asynchronous script waits.
 */
export const armKeystrokeScript = `
  const field = document.querySelector(arguments[0]);
  let start = 0;
  window.__benchKeystroke = undefined;
  let inputAt = 0;
  field.addEventListener("keydown", () => { start = performance.now(); }, { once: true, capture: true });
  field.addEventListener("input", () => { inputAt = performance.now(); }, { once: true, capture: true });
  // The window hears the input after the page's own handler; its updates end by the next microtask.
  window.addEventListener("input", () => queueMicrotask(() => {
    const handled = performance.now();
    requestAnimationFrame(() => setTimeout(() => {
      window.__benchKeystroke = { drawn: performance.now() - start, handled: handled - start, input: inputAt - start };
    }));
  }), { once: true });`;

/** Inside the page: waits for the armed key press and resolves with its times. */
export const keystrokeResultScript = `
  const done = arguments[arguments.length - 1];
  const poll = () => (window.__benchKeystroke === undefined ? setTimeout(poll, 5) : done(window.__benchKeystroke));
  poll();`;

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

/**
 * Saves one fully filled client "c1" through the program's own command, reloads the page, opens
 * the client's generation page, checks that it has chosen every connected bank (every bank whose
 * form the program carries a pack of), and turns off the file manager that would open after each
 * build. Resolves with the connected banks of the catalogue.
 */
export async function openFilledGenerationPage(driver) {
  const banks = await connectedBanks();
  await invokeFromPage(driver, "upsert_client", {
    input: {
      id: "c1",
      stage: "documents",
      profile: {
        name: "Лебедев Павел Ильич",
        phone: "+7 (912) 000-11-22",
        object: "квартира",
        values: filledValues,
      },
    },
  });
  await reloadPage(driver);
  await driver.executeScript("location.hash = '#/client/c1/generate';");
  // "выбрано N из M": N banks chosen of the M the page offers.
  const [chosen, offered] = await until(
    () =>
      driver.executeScript(
        "return document.body.innerText.match(/выбрано (\\d+) из (\\d+)/)?.slice(1).map(Number);",
      ),
    "the generation page did not show which banks it chose",
  );
  if (chosen !== banks.length || offered !== banks.length) {
    throw new Error(
      `the generation page chose ${chosen} of ${offered} banks, not each of the ` +
        `${banks.length} connected banks of the catalogue (${banks.map((b) => b.id).join(", ")})`,
    );
  }
  await driver.executeScript(
    "[...document.querySelectorAll('label')].find((l) => l.textContent.includes('Открыть папку')).querySelector('input').click();",
  );
  return banks;
}
