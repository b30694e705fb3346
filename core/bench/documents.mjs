// Speed of the document generator in the real web view: the package of every connected bank
// (every bank whose form the program carries a pack of: its anketa and consents) for a fully
// filled card with two participants, in both formats. Median and slowest of many samples (ten builds each) after a
// warm-up. Not a test; run it with
//   xvfb-run -a -s "-screen 0 1920x1200x24" env VELLUMARK_BINARY=build/test/vellumark \
//     VELLUMARK_APP_DIR=$PWD/app node core/bench/documents.mjs [runs]

import { waitForPage } from "../tests/e2e/page.mjs";
import { loadPageModules } from "../tests/e2e/page_modules.mjs";
import { makeFolders } from "../tests/e2e/program.mjs";
import { startSession } from "../tests/e2e/session.mjs";

const runs = Number(process.argv[2] ?? 200);

const folders = makeFolders();
const session = await startSession(folders);
try {
  await waitForPage(session.driver);
  await loadPageModules(session.driver);
  await session.driver.manage().setTimeouts({ script: 600_000 });
  const result = await session.driver.executeScript(
    `const { bankCatalogue, bankPacks, documents } = window.__pageModules;
     const runs = arguments[0];
     const banks = bankCatalogue.bankCatalogue.filter((b) => bankPacks.getPack(b.id));
     const participant = (id, role, name) => ({ id, role, name, values: { full_name: name, birth_date: "05.06.1990", inn: "667101234567" } });
     const card = {
       id: "c-1", stage: "documents", name: "Лебедев Павел Ильич", phone: "+7 (912) 000-11-22",
       object: "квартира, вторичный рынок", updated: "", updatedTs: 0, docs: [], bankStates: {},
       missing: {}, history: [], values: arguments[1],
       instances: [participant("co_borrower-1", "co_borrower", "Лебедева Анна Сергеевна"),
                   participant("mortgagor-1", "mortgagor", "Лебедев Сергей Петрович")],
     };
     const time = (marked) => {
       const times = [];
       let docs = [];
       // The page's clock ticks in whole milliseconds: each sample times ten builds.
       for (let i = 0; i < runs + 5; i++) {
         const start = performance.now();
         for (let k = 0; k < 10; k++) docs = documents.buildPackage(card, banks, marked);
         if (i >= 5) times.push((performance.now() - start) / 10);
       }
       times.sort((a, b) => a - b);
       return { median: times[Math.floor(times.length / 2)], slowest: times[times.length - 1],
                documents: docs.length, htmlBytes: docs.reduce((n, d) => n + d.bodyHtml.length, 0) };
     };
     return { banks: banks.map((b) => b.id), plain: time(false), marked: time(true) };`,
    runs,
    filledValues(),
  );
  console.log(`banks: ${result.banks.join(", ")}`);
  for (const format of ["plain", "marked"]) {
    const r = result[format];
    console.log(
      `${format}: ${r.documents} documents, ${Math.round(r.htmlBytes / 1024)} KB of HTML; ` +
        `median ${r.median.toFixed(2)} ms, slowest ${r.slowest.toFixed(2)} ms (${runs} samples)`,
    );
  }
} finally {
  await session.stop();
  folders.remove();
}

/** Values for the fields the packs print, each a realistic text. */
function filledValues() {
  const samples = [
    "12.03.1985",
    "65 04 123456",
    "г. Екатеринбург, ул. Малышева, д. 51, кв. 17",
    "ООО «Уральская строительная компания»",
    "ведущий инженер-конструктор",
    "98 700 ₽/мес",
    "7 200 000 ₽",
    "240",
    "женат",
    "высшее",
  ];
  const ids = [
    "birth_date",
    "passport_series",
    "passport_code",
    "passport_issue_date",
    "passport_issuer",
    "birth_place",
    "reg_region",
    "reg_city",
    "reg_street",
    "reg_house",
    "email",
    "work_phone",
    "inn",
    "snils",
    "employer",
    "position",
    "employment_type",
    "work_experience",
    "employer_address",
    "income",
    "object_price",
    "down_payment",
    "credit_term",
    "credit_purpose",
    "property_type",
    "market_type",
    "marital_status",
    "education",
    "loan_amount",
    "employer_inn",
  ];
  return Object.fromEntries(ids.map((id, i) => [id, samples[i % samples.length]]));
}
