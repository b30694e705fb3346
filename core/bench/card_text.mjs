// Speed of every function of the page that reads a card's value, a typed text or a document's
// text (phones, amounts and terms, dates, passports, names and addresses, notes, versions, file
// names, search, readiness, the printed documents, a document's text and recognised values in the
// document dialog, the support page's personal-data check) on the texts that hurt a pattern: long
// runs of blanks, of other Unicode blanks, of line breaks, of digits, of zeros, of the pieces the
// patterns look for (digit groups, amount words, phone separators, an address's characters,
// version dots, words), each ended by a character that fails the match. Every function runs on each
// text at 100,000 and at 1,000,000 characters; a function of the whole card runs on a card of
// realistic values with the text in one place (the name, the phone, the main income, the term, the
// passport, a date, an address part, the note or a co-borrower's name), each place in turn, and
// the slowest place counts. The table gives one call's time in ms at 100 KB and at 1 MB (the
// fastest of a few samples; a sample repeats a quick call until it has taken 20 ms, since the
// page's clock ticks in whole milliseconds), and the ratio of the two for each function's slowest
// text: near 10 where the time grows with the text's length, 100 where it grows with its square.
// A call that takes more than a second at 100 KB is not run at 1 MB. Not a test; run it in the
// real web view with
//   xvfb-run -a -s "-screen 0 1920x1200x24" env VELLUMARK_BINARY=build/test/vellumark \
//     VELLUMARK_APP_DIR=$PWD/app scripts/with-node node core/bench/card_text.mjs [samples]
// or, without a display, in Node's engine instead of the web view's:
//   VELLUMARK_APP_DIR=$PWD/app scripts/with-node node core/bench/card_text.mjs --node [samples]

import { filledValues } from "../tests/e2e/fixtures.mjs";
import { waitForPage } from "../tests/e2e/page.mjs";
import { loadPageModules, pageModulesInNode } from "../tests/e2e/page_modules.mjs";
import { makeFolders } from "../tests/e2e/program.mjs";
import { startSession } from "../tests/e2e/session.mjs";

const inNode = process.argv.includes("--node");
const samples = Number(process.argv.slice(2).find((arg) => /^\d+$/.test(arg)) ?? 3);
const sizes = [100_000, 1_000_000];

/**
 * Runs in the page (or in Node): times every function on every text, both sizes. Self-contained,
 * since it is sent to the page as its source.
 */
function measure(m, { sizes, samples, baseValues }) {
  // A text of `size` characters: `piece` repeated after `head`, cut to length, and a tail that
  // fails every pattern.
  const shaped = (head, piece, size) => {
    const body = piece.repeat(Math.ceil((size - head.length) / piece.length));
    return `${head}${body}`.slice(0, size - 1) + "x";
  };
  const shapes = {
    blanks: (n) => shaped("185", " ", n),
    "unicode blanks": (n) => shaped("185", "\u00a0\u2009\u3000\u0085\t", n),
    "line breaks": (n) => shaped("185", "\n", n),
    digits: (n) => shaped("", "1", n),
    zeros: (n) => shaped("1", "0", n),
    "digit groups": (n) => shaped("185", " 000", n),
    "amount words": (n) => shaped("185", " тыс. руб. /мес", n),
    "phone pieces": (n) => shaped("+7", " (912) 000-11-22 доб. 1", n),
    "address chars": (n) => shaped("", "a.b+c-d_", n),
    "version dots": (n) => shaped("v", "1.", n),
    "words and names": (n) => shaped("", "Щукин ", n),
  };

  const banks = m.bankCatalogue.bankCatalogue;
  const connected = banks.filter((bank) => m.bankPacks.getPack(bank.id));
  // A card of realistic values with the text in one place: a text of the card, a value of one of
  // the kinds the readers tell apart, or a co-borrower's name.
  const cardTexts = ["name", "phone"];
  const cardValues = ["income", "credit_term", "passport_series", "birth_date", "reg_street"];
  const places = [...cardTexts, ...cardValues, "comments", "co-borrower"];
  const cardWith = (text, place) => {
    const card = {
      id: "c-1",
      stage: "documents",
      name: "Лебедев Павел Ильич",
      phone: "+7 912 000-11-22",
      object: "квартира",
      updated: "",
      updatedTs: 0,
      docs: [],
      bankStates: {},
      missing: {},
      history: [],
      values: { ...baseValues, comments: "Звонить после 18:00" },
      instances: [
        {
          id: "co_borrower-1",
          role: "co_borrower",
          name: "",
          values: { full_name: place === "co-borrower" ? text : "Лебедева Анна Сергеевна" },
        },
      ],
    };
    if (cardTexts.includes(place)) card[place] = text;
    else if (place !== "co-borrower") card.values[place] = text;
    return card;
  };
  const row = (unit, part) => ({ label: "Срок кредита", unit, part });

  // name → a call of the function on the text.
  const textFunctions = {
    phoneDigits: (t) => m.phone.phoneDigits(t),
    formatPhone: (t) => m.phone.formatPhone(t),
    isValidPhone: (t) => m.phone.isValidPhone(t),
    formatTypedPhone: (t) => m.phone.formatTypedPhone(t),
    phoneWhileTyping: (t) => m.phone.phoneWhileTyping(t),
    smsLink: (t) => m.phone.smsLink(t),
    trimUnicodeSpace: (t) => m.unicodeSpace.trimUnicodeSpace(t),
    isNewerVersion: (t) => m.version.isNewerVersion(t, "1.0"),
    formatDateRu: (t) => m.dates.formatDateRu(t),
    addMonths: (t) => m.dates.addMonths(7, t),
    translitName: (t) => m.fileNames.translitName(t),
    pathFileName: (t) => m.fileNames.pathFileName(t),
    fileExtension: (t) => m.fileNames.fileExtension(t),
    escapeHtml: (t) => m.html.escapeHtml(t),
    groupThousands: (t) => m.fieldFormat.groupThousands(t),
    passportSeriesAndNumber: (t) => m.fieldFormat.passportSeriesAndNumber(t),
    samePassportNumber: (t) => m.fieldFormat.samePassportNumber(t, t),
    "formatFieldValue (each kind)": (t) => {
      for (const id of [
        "passport_series",
        "passport_code",
        "snils",
        "inn",
        "income",
        "object_price",
        "birth_date",
        "alt_phone",
        "children_count",
        "employer",
      ])
        m.fieldFormat.formatFieldValue(id, t);
    },
    "printedValue (units, parts)": (t) => {
      m.rowValues.printedValue({ unit: "thousand_rub", label: "Доход" }, "income", t);
      m.rowValues.printedValue(row("years"), "credit_term", t);
      m.rowValues.printedValue(row("months"), "credit_term", t);
      m.rowValues.printedValue(row(undefined, "series"), "passport_series", t);
      m.rowValues.printedValue(row(undefined, "number"), "passport_series", t);
    },
    roublesOf: (t) => m.rowValues.roublesOf(t),
    termMonths: (t) => m.rowValues.termMonths(t),
    joinedParts: (t) => m.rowValues.joinedParts([t, t, t]),
    "cardMatcher (query)": (t) => m.cardSearch.cardMatcher(t)({ name: "Лебедев", phone: "8 912" }),
    requestText: (t) => m.requestText.requestText(t, "ВТБ", [t]),
    requestMailLink: (t) => m.requestText.requestMailLink(t),
    "buildIcs (note, name)": (t) =>
      m.reminders.buildIcs({ id: "r1", date: "2026-05-01", kind: "custom", note: t }, t),
    recognisedValue: (t) => m.documentValues.recognisedValue("marital_status", t),
    fillFromRecognised: (t) =>
      m.documentValues.fillFromRecognised({}, { income: t, passport_series: t, birth_date: t }),
    "documentChecks, lineState": (t) => {
      const doc = { extracted: { income: t, passport_series: t, birth_date: t, full_name: t } };
      const owner = { values: { income: t, passport_series: t, birth_date: t, full_name: "x" } };
      for (const check of m.documentPreview.documentChecks(doc))
        m.documentPreview.lineState(check, "d1", owner);
    },
    "scanPageParts (text)": (t) =>
      m.documentPreview.wholePage(m.documentPreview.scanPageParts(t, { state: "missing" }, t)),
    guessDocumentOwner: (t) =>
      m.cardDocuments.guessDocumentOwner(t, { inn: t, snils: t, passport_series: t }, [
        { id: "p", role: "co_borrower", name: "", values: { inn: t, passport_series: t } },
      ]),
    firstWord: (t) => m.clientCard.firstWord(t),
    folderBaseName: (t) => m.commandApi.folderBaseName(t),
    findPersonalData: (t) => m.supportRules.findPersonalData(t),
    normalizeUsageEvent: (t) => m.usageEvents.normalizeUsageEvent("page", t),
  };
  // name → a call of the function on a card that holds the text.
  const cardFunctions = {
    "cardMatcher (card)": (card) => {
      m.cardSearch.cardMatcher("Лебедев")(card);
      m.cardSearch.cardMatcher("8 912 000")(card);
    },
    "cardCounters (card)": (card) => m.readiness.cardCounters(card),
    "readinessOfBanks (card)": (card) => m.readiness.readinessOfBanks(card),
    "buildPackage, marked (card)": (card) => m.documents.buildPackage(card, connected, true),
    "buildCardSummary (card)": (card) => m.documents.buildCardSummary(card, card.instances),
  };
  const functions = {
    ...Object.fromEntries(
      Object.entries(textFunctions).map(([name, call]) => [name, (text) => [() => call(text)]]),
    ),
    ...Object.fromEntries(
      Object.entries(cardFunctions).map(([name, call]) => [
        name,
        (text) =>
          places.map((place) =>
            (
              (card) => () =>
                call(card)
            )(cardWith(text, place)),
          ),
      ]),
    ),
  };

  // One call's time: the fastest of the samples, a sample repeating a quick call until 20 ms.
  const timeOf = (call) => {
    let best = Infinity;
    for (let sample = 0; sample < samples; sample++) {
      let calls = 1;
      for (;;) {
        const start = performance.now();
        for (let i = 0; i < calls; i++) call();
        const spent = performance.now() - start;
        if (spent >= 20 || calls >= 1 << 16) {
          best = Math.min(best, spent / calls);
          break;
        }
        calls *= spent < 1 ? 16 : Math.ceil(40 / spent);
      }
    }
    return best;
  };

  const results = [];
  for (const [shape, make] of Object.entries(shapes)) {
    const texts = sizes.map(make);
    for (const [name, callsOn] of Object.entries(functions)) {
      const ms = [];
      for (const text of texts) {
        // Past a second at the smaller size, the larger one is not tried.
        if (ms.length > 0 && ms[0] > 1000) {
          ms.push(null);
          continue;
        }
        ms.push(Math.max(...callsOn(text).map(timeOf)));
      }
      results.push({ name, shape, ms });
    }
  }
  return { shapes: Object.keys(shapes), functions: Object.keys(functions), results };
}

/** The figures as a table: a row per function, its time on each shape at both sizes. */
function printTable({ shapes, functions, results }, engine) {
  const cell = (ms) => (ms === null ? "—" : ms < 0.01 ? "<0.01" : ms.toPrecision(2));
  const of = (name, shape) => results.find((r) => r.name === name && r.shape === shape).ms;
  const nameWidth = Math.max(...functions.map((name) => name.length));
  const widths = shapes.map((shape) => Math.max(shape.length, 13));
  const line = (first, cells, last) =>
    `${first.padEnd(nameWidth)}  ${cells.map((c, i) => c.padStart(widths[i])).join("  ")}  ${last}`;
  console.log(
    `${engine}: one call, ms, at ${sizes.map((n) => n.toLocaleString("en")).join(" / ")} characters`,
  );
  console.log(line("", shapes, "slowest 1 MB, ratio"));
  let slowest = { ms: 0 };
  for (const name of functions) {
    const cells = shapes.map((shape) => of(name, shape).map(cell).join(" / "));
    const worst = shapes
      .map((shape) => ({ shape, ms: of(name, shape) }))
      .reduce((a, b) => ((b.ms[1] ?? Infinity) > (a.ms[1] ?? Infinity) ? b : a));
    const ratio =
      worst.ms[1] === null ? "—" : (worst.ms[1] / Math.max(worst.ms[0], 1e-9)).toFixed(1);
    console.log(line(name, cells, `${cell(worst.ms[1])} (${worst.shape}), ×${ratio}`));
    if ((worst.ms[1] ?? Infinity) > slowest.ms)
      slowest = { name, shape: worst.shape, ms: worst.ms[1] ?? Infinity };
  }
  const ratios = results
    .filter((r) => r.ms[1] !== null && r.ms[0] >= 1)
    .map((r) => r.ms[1] / r.ms[0]);
  console.log(
    `slowest call at 1 MB: ${slowest.name} on ${slowest.shape}, ${cell(slowest.ms)} ms; ` +
      `1 MB over 100 KB where 100 KB takes 1 ms or more: ` +
      `${Math.min(...ratios).toFixed(1)} to ${Math.max(...ratios).toFixed(1)} (${ratios.length} calls)`,
  );
}

const options = { sizes, samples, baseValues: filledValues };
if (inNode) {
  printTable(measure(await pageModulesInNode(), options), `Node ${process.version}`);
} else {
  const folders = makeFolders();
  const session = await startSession(folders);
  try {
    await waitForPage(session.driver);
    await loadPageModules(session.driver);
    await session.driver.manage().setTimeouts({ script: 3_600_000 });
    const figures = await session.driver.executeScript(
      `return (${measure.toString()})(window.__pageModules, arguments[0]);`,
      options,
    );
    printTable(figures, "the web view (WebKitGTK)");
  } finally {
    await session.stop();
    folders.remove();
  }
}
