import { beforeAll, describe, expect, it } from "vitest";

import { docText } from "@/test/docText";
import { installFakeBridge } from "@/test/fakeBridge";
import { reloadPacks } from "@/lib/catalogue/bankPacks";
import type { BankPack } from "@/lib/catalogue/packFormat";
import type { ClientCard, Participant } from "@/lib/clients/clientCard";
import {
  buildAnketa,
  buildAnketaSections,
  buildCardSummary,
  buildConsent,
  buildPackage,
  docsPerBank,
  editionLine,
  getBankDocMeta,
  wrapDocHtml,
} from "./generator";
import { bankCatalogue } from "@/lib/catalogue/bankCatalogue";
import { withoutTrailing } from "@/lib/format/textEdges";
import type { BankInfo } from "@/lib/catalogue/bankRecord";

const bank = (id: string): BankInfo => {
  const found = bankCatalogue.find((b) => b.id === id);
  if (!found) throw new Error(`no bank ${id}`);
  return found;
};

function card(overrides: Partial<ClientCard> = {}): ClientCard {
  return {
    id: "c-1",
    stage: "documents",
    name: "Лебедев Павел Ильич",
    phone: "+7 (916) 123-45-67",
    object: "квартира, вторичный рынок",
    updated: "",
    updatedTs: 0,
    docs: [],
    bankStates: {},
    missing: {},
    values: {},
    history: [],
    ...overrides,
  };
}

const coBorrower: Participant = {
  id: "co_borrower-1",
  role: "co_borrower",
  name: "Лебедева Анна",
  values: { full_name: "Лебедева Анна Сергеевна", birth_date: "05.06.1990" },
};

// Packs that the tests register over the built-in ones, under bank ids of their own.
const testBank = (id: string, name = "Тестбанк"): BankInfo => ({
  id,
  name,
  composition: "анкета + согласие",
  updated: "анкета 01.12",
  wave: 3,
  acceptsElectronic: false,
  reason: "",
});
const testPacks: BankPack[] = [
  {
    bank_id: "numbered",
    version: "1",
    edition: "ред. 2025",
    field_set: ["inn"],
    instance: "name",
    sections: [
      { title: "Без номера", fields: [{ label: "Телефон", field: "client.phone" }] },
      { title: "2. Доход", fields: [{ label: "Доход", field: "loan_amount", fallback: "income" }] },
      { title: "IV. Кредит", fields: [{ label: "Стоимость", field: "object_price" }] },
      { title: "  3.Сразу", fields: [{ label: "Вручную", field: null }] },
    ],
  },
  {
    bank_id: "withparticipants",
    version: "1",
    field_set: ["inn"],
    instance: "full",
    sections: [{ title: "Работа", fields: [{ label: "Должность", field: "position" }] }],
  },
  {
    bank_id: "nosections",
    version: "1",
    field_set: ["inn"],
    instance: "full",
    form_code: "Форма банка 7",
    sections: [],
  },
];

beforeAll(async () => {
  installFakeBridge({
    load_bankpacks: () =>
      testPacks.map((pack) => ({
        path: `/cache/${pack.bank_id}.json`,
        payload: JSON.stringify(pack),
        sha256: "",
        original: null,
      })),
  });
  expect(await reloadPacks()).toEqual({ loaded: 3, errors: 0 });
});

const now = new Date(2026, 11, 13, 9, 30);

describe("printed documents, as text", () => {
  it("a VTB package in the marked format with a co-borrower", () => {
    const filled = card({
      values: {
        birth_date: "12.03.1985",
        passport_series: "4501 445566",
        income: "98 700 ₽/мес — расчёт из 2-НДФЛ",
        employer: "ООО «Ромашка» <Север>",
      },
      instances: [coBorrower],
    });
    const docs = buildPackage(filled, [bank("vtb")], true);
    expect(docs.map((d) => d.fileName)).toEqual([
      "Lebedev_VTB_Anketa_zaemschika_dlya_proverki.html",
      "Lebedev_VTB_Soglasie_na_obrabotku_personalnyh_dannyh_i_poluchenie_kreditnogo_otcheta_iz_byuro_kreditnyh_istoriy_dlya_proverki.html",
    ]);
    expect(docs.map((d) => d.title)).toMatchSnapshot();
    for (const doc of docs) expect(docText(doc.bodyHtml)).toMatchSnapshot(doc.fileName);
  });

  it("a bank without a pack and with two consents", () => {
    const docs = buildPackage(
      card({ values: { inn: "770123456789", income: "   " } }),
      [bank("metinv")],
      false,
    );
    expect(docs.map((d) => d.fileName)).toEqual([
      "Lebedev_Metallinvestbank_Anketa_zaemschika.html",
      "Lebedev_Metallinvestbank_Soglasie_na_obrabotku_personalnyh_dannyh.html",
      "Lebedev_Metallinvestbank_Soglasie_na_obrabotku_personalnyh_dannyh_2.html",
    ]);
    for (const doc of docs) expect(docText(doc.bodyHtml)).toMatchSnapshot(doc.fileName);
  });

  it("a card whose fields are all empty", () => {
    const empty = card({ name: "", phone: "", object: "", stage: "new" });
    expect(docText(buildCardSummary(empty, [], now).bodyHtml)).toMatchSnapshot("summary");
    expect(
      docText(buildAnketa(empty, bank("gpb"), true, "Анкета заёмщика").bodyHtml),
    ).toMatchSnapshot("anketa");
  });
});

describe("document rules", () => {
  it("escapes every outside text and leaves the apostrophe alone", () => {
    const doc = buildAnketa(
      card({ name: "<b>Иван</b>" }),
      testBank("x", "Банк 'Заря'"),
      false,
      "Анкета",
    );
    const shown = document.createElement("div");
    shown.innerHTML = doc.bodyHtml;
    expect(shown.querySelector("b")).toBeNull();
    expect(shown.textContent).toContain("<b>Иван</b>");
    expect(shown.textContent).toContain("Банк 'Заря'");
  });

  it("names files by the card's first word, which may be empty", () => {
    const tkb = buildPackage(card(), [bank("tkb")], false)[0];
    expect(tkb.fileName).toBe("Lebedev_TKB_Anketa_zaemschika_polnaya_.html");
    expect(tkb.title).toBe("ТКБ — Анкета заёмщика (полная)");
    expect(buildConsent(card({ name: " Лебедев" }), bank("tkb"), false, 1).fileName).toMatch(
      /^_TKB_/,
    );
    expect(buildCardSummary(card(), [], now).fileName).toBe("Lebedev_svodka_kartochki.html");
  });

  it("names the marked copy's files apart from the package for the bank, which keeps its names", () => {
    const banks = bankCatalogue.filter((b) => b.consents === 2).concat(bank("tkb"), bank("vtb"));
    const forBank = buildPackage(card(), banks, false).map((d) => d.fileName);
    const forCheck = buildPackage(card(), banks, true).map((d) => d.fileName);
    expect(new Set(forBank).size).toBe(forBank.length);
    expect(forCheck.filter((name) => forBank.includes(name))).toEqual([]);
    expect(forCheck).toEqual(
      forBank.map(
        (name) => `${withoutTrailing(name.slice(0, -".html".length), "_")}_dlya_proverki.html`,
      ),
    );
    expect(forBank).toContain("Lebedev_TKB_Anketa_zaemschika_polnaya_.html");
    expect(forCheck).toContain("Lebedev_TKB_Anketa_zaemschika_polnaya_dlya_proverki.html");
  });

  it("keeps a pack section's own number and numbers the others by position", () => {
    const text = docText(buildAnketa(card(), testBank("numbered"), false, "Анкета").bodyHtml);
    const headings = text.split("\n").filter((line) => line.startsWith("## "));
    expect(headings).toEqual([
      "## 1. СВЕДЕНИЯ О ЗАЯВИТЕЛЕ",
      "## 2. Без номера",
      "## 2. Доход",
      "## IV. Кредит",
      "## 3.Сразу",
    ]);
    // Rows are numbered across the whole document.
    expect(text).toContain("7. Вручную | ");
  });

  it("marks empty values and values to check: samples and unchecked values from documents", () => {
    const incomeSample = "98 700 ₽/мес — расчёт из 2-НДФЛ";
    const sections = buildAnketaSections(
      card({ values: { income: incomeSample } }),
      testBank("numbered"),
    );
    // The card's phone has no sample value, so it is never blue.
    expect(sections[1].rows[0]).toEqual({ label: "Телефон", value: "+7 (916) 123-45-67" });
    // The empty loan amount prints the income, judged by the field that gave the value.
    expect(sections[2].rows[0]).toEqual({ label: "Доход", value: incomeSample, toCheck: true });
    const marked = (patch: Partial<ClientCard>) =>
      docText(buildAnketa(card(patch), testBank("numbered"), true, "Анкета").bodyHtml);
    const withSamples = marked({ values: { income: incomeSample, object_price: "7 200 000 ₽" } });
    expect(withSamples).toContain(`5. Доход | ${incomeSample}подставлено — проверить {f-default}`);
    expect(withSamples).toContain("6. Стоимость | 7 200 000 ₽подставлено — проверить {f-default}");
    expect(marked({})).toContain("5. Доход | нет данных — уточнить у клиента {f-empty}");
    expect(withSamples).toContain(
      "[legend] жёлтое — нет данных / голубое — подставлено, проверить",
    );
    // A value taken from a document is blue until it is confirmed: its mark is gone, or the
    // field says something else than the document gave.
    const scanned = { values: { income: "185 000 ₽/мес", object_price: "7 500 000 ₽" } };
    const fromScan = {
      income: { docId: "d1", value: "185 000 ₽/мес" },
      object_price: { docId: "d1", value: "7 000 000 ₽" },
    };
    const text = marked({ ...scanned, fromDocuments: fromScan });
    expect(text).toContain("5. Доход | 185 000 ₽/месподставлено — проверить {f-default}");
    expect(text).toContain("6. Стоимость | 7 500 000 ₽\n");
    expect(marked(scanned)).toContain("5. Доход | 185 000 ₽/мес\n");
  });

  it("never prints a value the broker gave as put in, even one equal to its sample", () => {
    const sample = "7 200 000 ₽";
    const text = (patch: Partial<ClientCard>) =>
      docText(buildAnketa(card(patch), testBank("numbered"), true, "Анкета").bodyHtml);
    expect(text({ values: { object_price: sample } })).toContain("подставлено — проверить");
    const typed = text({
      values: { object_price: sample },
      confirmedSamples: { object_price: sample },
    });
    expect(typed).toContain(`6. Стоимость | ${sample}\n`);
    expect(typed).not.toContain("подставлено — проверить");
  });

  it("prints a card's placeholders as no data, never as the client's", () => {
    const fresh = card({ phone: "телефон не указан", object: "объект не указан" });
    const applicant = buildAnketaSections(fresh, bank("psb"))[0].rows;
    expect(applicant).toEqual([
      { label: "ФИО", value: "Лебедев Павел Ильич" },
      { label: "Телефон", value: "" },
      { label: "Объект кредитования", value: "" },
    ]);
    const objectRows = buildAnketaSections(fresh, bank("psb"))
      .slice(1)
      .flatMap((section) => section.rows)
      .filter((row) => /объект/i.test(row.label) && /адрес/i.test(row.label));
    expect(objectRows.length).toBeGreaterThan(0);
    for (const row of objectRows) expect(row.value).toBe("");
    const marked = docText(buildAnketa(fresh, bank("psb"), true, "Анкета").bodyHtml);
    expect(marked).toContain("3. Объект кредитования | нет данных — уточнить у клиента {f-empty}");
    expect(marked).not.toMatch(/не указан/);
    const summary = docText(buildCardSummary(fresh, [], now).bodyHtml);
    expect(summary).toContain("Телефон | \nОбъект | \n");
    expect(summary).not.toMatch(/не указан/);
  });

  it("leaves the consent's birth date a blank that takes any year", () => {
    const text = docText(buildConsent(card(), bank("vtb"), false, 1).bodyHtml);
    expect(text).toContain("дата рождения «___» ________ ______ г.,");
    expect(text).not.toMatch(/рождения[^,]*20_/);
  });

  it("marks a participant's unchecked values from documents in a form that prints them", () => {
    const withScan: Participant = {
      ...coBorrower,
      values: { ...coBorrower.values, position: "инженер-технолог" },
      fromDocuments: { position: { docId: "d1", value: "инженер-технолог" } },
    };
    const text = (participant: Participant) =>
      docText(
        buildAnketa(
          card({ values: { position: "ведущий инженер" }, instances: [participant] }),
          testBank("withparticipants"),
          true,
          "Анкета",
        ).bodyHtml,
      );
    const unchecked = text(withScan);
    expect(unchecked).toMatch(/Должность \| ведущий инженер\n/);
    expect(unchecked).toMatch(/Должность \| инженер-технологподставлено — проверить \{f-default\}/);
    const confirmed = text({ ...withScan, fromDocuments: undefined });
    expect(confirmed).toMatch(/Должность \| инженер-технолог\n/);
  });

  it("prints the core sections, without participants, for a pack without sections", () => {
    const sections = buildAnketaSections(card({ instances: [coBorrower] }), testBank("nosections"));
    expect(sections.map((s) => s.title)).toEqual([
      "СВЕДЕНИЯ О ЗАЯВИТЕЛЕ",
      "ПАСПОРТНЫЕ ДАННЫЕ",
      "СВЕДЕНИЯ О ПРОЖИВАНИИ",
      "КОНТАКТНЫЕ ДАННЫЕ",
      "ИНН И СНИЛС",
      "СВЕДЕНИЯ О РАБОТЕ И ДОХОДЕ",
      "СВЕДЕНИЯ О КРЕДИТЕ",
      "СВЕДЕНИЯ О СЕМЬЕ",
    ]);
    expect(sections.slice(1).flatMap((s) => s.rows)).toHaveLength(29);
    // The pack's form code heads its anketa only; the consent keeps the default form line.
    const anketa = docText(buildAnketa(card(), testBank("nosections"), false, "А").bodyHtml);
    expect(anketa).toContain("[doc-form] Форма банка 7 / редакция: анкета 01.12");
    expect(anketa).toContain("[doc-org] Ипотечное кредитование физических лиц\n");
    const consent = docText(buildConsent(card(), testBank("nosections"), false, 2).bodyHtml);
    expect(consent).toContain("[doc-form] Форма № ИП-01 / приложение к анкете · согласие 2");
  });

  it("titles a participant without a name by the role word twice", () => {
    const nameless: Participant = { id: "m-1", role: "mortgagor", name: "", values: {} };
    const sections = buildAnketaSections(
      card({ instances: [nameless, coBorrower] }),
      testBank("numbered"),
    );
    expect(sections.slice(-2)).toEqual([
      { title: "ЗАЛОГОДАТЕЛЬ — Залогодатель", rows: [{ label: "ФИО", value: "" }] },
      {
        title: "СОЗАЁМЩИК — Лебедева Анна Сергеевна",
        rows: [{ label: "ФИО", value: "Лебедева Анна Сергеевна" }],
      },
    ]);
  });

  it("prints a value of spaces in the anketa and leaves it out of the summary", () => {
    const spaces = card({ values: { inn: "   " } });
    expect(buildAnketa(spaces, bank("gpb"), false, "А").bodyHtml).toContain(
      `<td class="fvalue">   </td>`,
    );
    expect(docText(buildCardSummary(spaces, [], now).bodyHtml)).toContain("core 0 из 29");
  });

  it("counts what the summary prints, participants only when one is printed", () => {
    const summary = docText(
      buildCardSummary(
        card({ stage: "approved", values: { inn: "770123456789", children_count: "2" } }),
        [coBorrower, { id: "m", role: "mortgagor", name: "Пустой", values: { full_name: " " } }],
        now,
      ).bodyHtml,
    );
    expect(summary).toMatch(/\[doc-form\] этап: Одобрено \/ 13\.12\.2026/);
    expect(summary).toContain(
      "[mark-note para-noindent] Печатаются только заполненные поля: core 1 из 29, / расширенных 1, участников сделки: 1.",
    );
    expect(summary).toContain("## 3. СОЗАЁМЩИК — Лебедева Анна Сергеевна");
    expect(summary).not.toContain("ЗАЛОГОДАТЕЛЬ");
  });

  it("takes the edition from the pack, else from the catalogue's label", () => {
    expect(editionLine(testBank("numbered"))).toBe("редакция: ред. 2025");
    expect(editionLine(bank("metinv"))).toBe("редакция: анкета 01.12");
    expect(editionLine({ id: "none", updated: "обновлено 12.11" })).toBe("редакция: 12.11");
    expect(getBankDocMeta({ id: "toString" }).formCode).toBe("Форма № ИП-01");
  });

  it("counts the documents of a package and wraps each as a page", () => {
    const banks = [bank("sber"), bank("metinv"), bank("gpb")];
    const docs = buildPackage(card(), banks, false);
    expect(docs).toHaveLength(banks.reduce((n, b) => n + docsPerBank(b), 0));
    expect(docs).toHaveLength(7);
    expect(new Set(docs.map((d) => d.fileName)).size).toBe(7);
    const page = wrapDocHtml({ ...docs[0], title: "A & B" });
    expect(page).toMatch(
      /^<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>A &amp; B<\/title><style>@page/,
    );
    expect(page).toContain(`<body>${docs[0].bodyHtml}</body></html>`);
  });
});
