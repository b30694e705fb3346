// The document generator: the HTML documents a broker prints, built from a client card, the
// bank catalogue and the bank packs. For every bank the application form (anketa) and its
// consents; for a client the card summary. Everything here is pure text building; printing and
// the folder export live beside it, in printing.ts and folderExport.ts. Every text that comes
// from a card, a pack or a table is escaped before it enters the HTML.
import { sectionRows, type PackRow, type PackSection } from "@/lib/catalogue/packFormat";
import { catalogueFieldRow } from "@/lib/catalogue/rowValues";
import { getPack, packInstanceMode } from "@/lib/catalogue/bankPacks";
import {
  cardDataText,
  firstWord,
  participantName,
  roleLabel,
  type ClientCard,
  type Participant,
} from "@/lib/clients/clientCard";
import { readRow, type RowSource } from "@/lib/clients/rowReading";
import { isToCheck } from "@/lib/clients/valueMarks";
import { bankCatalogue } from "@/lib/catalogue/bankCatalogue";
import { coreFieldDefaults } from "@/lib/catalogue/coreFieldDefaults";
import { dealStages } from "@/lib/catalogue/dealStages";
import { plainConsentTitle, type BankDocMeta, type BankInfo } from "@/lib/catalogue/bankRecord";
import {
  coreFields,
  fieldBlocks,
  fieldSections,
  fieldsOfBlock,
  personFields,
  type FieldDef,
} from "@/lib/catalogue/fieldCatalogue";
import { formatDateRu, todayKey } from "@/lib/format/dates";
import { translitName } from "@/lib/format/fileNames";
import { escapeHtml } from "@/lib/format/html";
import { withoutTrailing } from "@/lib/format/textEdges";

/** One printable document. */
export interface GeneratedDoc {
  /** File name of the folder export and of the generation page's list. */
  fileName: string;
  /** Title of the preview and of the HTML page. */
  title: string;
  /** The bank's display name ("Веллумарк" for the card summary). */
  bankName: string;
  /** True for the format "С пометками — для проверки". */
  marked: boolean;
  /** The document's HTML: one root div of class "doc". */
  bodyHtml: string;
}

/** One row of an anketa section. */
export interface DocRow {
  label: string;
  value: string;
  /**
   * True while the row waits for the broker's check (a value still its sample, one taken from a
   * document and not confirmed, or one printed as the card holds it); for the marks of the HTML
   * only, never sent to the core.
   */
  toCheck?: boolean;
  /** True when the row prints the card's value as it stands, not in the part or unit it asks. */
  asOnCard?: boolean;
}

/** One section of an anketa as built for a bank. */
export interface DocSection {
  title: string;
  rows: DocRow[];
}

/** The printed heading of each card section. */
export const printedSectionTitles: Readonly<Record<string, string>> = {
  ПАСПОРТ: "ПАСПОРТНЫЕ ДАННЫЕ",
  ПРОЖИВАНИЕ: "СВЕДЕНИЯ О ПРОЖИВАНИИ",
  КОНТАКТЫ: "КОНТАКТНЫЕ ДАННЫЕ",
  ДОКУМЕНТЫ: "ИНН И СНИЛС",
  "РАБОТА И ДОХОД": "СВЕДЕНИЯ О РАБОТЕ И ДОХОДЕ",
  КРЕДИТ: "СВЕДЕНИЯ О КРЕДИТЕ",
  СЕМЬЯ: "СВЕДЕНИЯ О СЕМЬЕ",
};

/** The printed identity of the banks that have one of their own, by bank id (their records' `printed`). */
export const bankDocMeta: Readonly<Record<string, BankDocMeta>> = Object.fromEntries(
  bankCatalogue.flatMap((bank) => (bank.printed ? [[bank.id, bank.printed]] : [])),
);

const defaultDocMeta: BankDocMeta = {
  formCode: "Форма № ИП-01",
  docTitle: "Анкета заёмщика",
  channel: "",
  consentTitle: plainConsentTitle,
};

/** The printed identity of a bank: its own row, else the default one. */
export function getBankDocMeta(bank: Pick<BankInfo, "id">): BankDocMeta {
  return Object.hasOwn(bankDocMeta, bank.id) ? bankDocMeta[bank.id] : defaultDocMeta;
}

/** The stylesheet of every printed document. */
export const docStyles = `@page { size: A4; margin: 16mm 17mm; }
* { box-sizing: border-box; }
body { font-family: 'Times New Roman', 'Liberation Serif', serif; font-size: 11.5pt; line-height: 1.32; color: #000; margin: 0; }
.doc-head { display: flex; justify-content: space-between; align-items: flex-end; border-bottom: 2.5px solid #000; padding-bottom: 6px; }
.doc-bank { font-size: 16pt; font-weight: bold; letter-spacing: 0.04em; }
.doc-org { font-size: 8.5pt; color: #444; margin-top: 2px; }
.doc-form { text-align: right; font-size: 8.5pt; color: #333; line-height: 1.5; white-space: nowrap; padding-left: 12px; }
.doc-title { text-align: center; font-size: 13pt; font-weight: bold; letter-spacing: 0.14em; margin: 12px 0 2px; text-transform: uppercase; }
.doc-sub { text-align: center; font-size: 9pt; color: #444; }
h3.sec { font-size: 10pt; letter-spacing: 0.06em; margin: 13px 0 4px; font-weight: bold; border-bottom: 1px solid #888; padding-bottom: 2px; }
table.fields { width: 100%; border-collapse: collapse; }
table.fields td { border: none; border-bottom: 1px solid #666; padding: 3.5px 4px 3.5px 0; vertical-align: bottom; }
td.flabel { width: 36%; color: #222; font-size: 10.5pt; padding-left: 4px; }
td.fvalue { font-size: 11.5pt; font-weight: 600; }
.f-empty { background: #fff3bf; }
.f-default { background: #d0ebff; }
.mark-note { display: block; font-size: 8pt; color: #7a5b00; font-style: italic; font-weight: normal; }
.legend { margin: 10px 0 0; font-size: 9pt; }
.lg { display: inline-block; padding: 2px 6px; margin-right: 6px; border: 1px solid #999; }
.l-yellow { background: #fff3bf; }
.l-blue { background: #d0ebff; }
.para { margin: 8px 0; text-align: justify; text-indent: 1.1cm; }
.para-noindent { text-indent: 0; }
table.sign { width: 100%; border-collapse: collapse; margin-top: 24px; }
table.sign td { padding: 12px 6px 2px; vertical-align: bottom; font-size: 10pt; }
td.sv { border-bottom: 1px solid #000; width: 32%; }
td.sv-date { width: 14%; }
td.sl { white-space: nowrap; padding-right: 8px; }
.foot { margin-top: 18px; font-size: 8pt; color: #666; border-top: 1px solid #999; padding-top: 3px; }
`;

export const docFooter = "Сформировано «Веллумарком» · подписи и даты заполняются от руки";
const orgLine = "Ипотечное кредитование физических лиц";
const anketaSubtitle = "Заявка на предоставление ипотечного кредита";

/** The CSS class of a value cell: marks only in the marked format. */
export function valueMarkClass(value: string, toCheck: boolean, marked: boolean): string {
  if (!marked) return "";
  if (value === "") return "f-empty";
  return toCheck ? "f-default" : "";
}

/** What the marked format notes under a row's value. */
const markNotes = {
  empty: "нет данных — уточнить у клиента",
  toCheck: "подставлено — проверить",
  asOnCard: "как в карточке, не в виде графы — проверить",
} as const;

/** One numbered table row of a label and a value, with its marks in the marked format. */
export function renderFieldRow(
  label: string,
  value: string,
  marked: boolean,
  number: number,
  toCheck = false,
  asOnCard = false,
): string {
  const mark = valueMarkClass(value, toCheck || asOnCard, marked);
  let note = "";
  if (marked && value === "") note = `<span class="mark-note">${markNotes.empty}</span>`;
  else if (marked && mark === "f-default")
    note = `<span class="mark-note">${asOnCard ? markNotes.asOnCard : markNotes.toCheck}</span>`;
  return (
    `<tr><td class="flabel">${number}. ${escapeHtml(label)}</td>` +
    `<td class="fvalue${mark ? ` ${mark}` : ""}">${escapeHtml(value)}${note}</td></tr>`
  );
}

/** A stored value as text; absent gives the empty text. */
function textOf(value: unknown): string {
  if (typeof value === "string") return value;
  return value === undefined || value === null ? "" : String(value);
}

/** A row as printed from its reading: the value and, for the marks, whether to check it. */
function docRow(label: string, person: RowSource, row: PackRow, heading = ""): DocRow {
  const reading = readRow(person, row, heading);
  const printed: DocRow = { label, value: reading.value };
  if (reading.toCheck) printed.toCheck = true;
  if (reading.asOnCard) printed.asOnCard = true;
  return printed;
}

/** The row of one catalogue field under the field's label, in the unit the label names. */
function fieldRow(person: RowSource, field: Pick<FieldDef, "id" | "label">): DocRow {
  return docRow(field.label, person, catalogueFieldRow(field));
}

/**
 * The rows of a pack section for the card, each marked while it waits for a check. A row is read
 * with its section's title, which may name the unit the row prints in: the one way a pack row's
 * print is read.
 */
export function packSectionRows(card: ClientCard, section: PackSection): DocRow[] {
  return sectionRows(section).map((row) => docRow(row.label, card, row, section.title));
}

/** The rows of one participant: the name alone in mode "name", every person field otherwise. */
export function participantRows(participant: Participant, mode: string): DocRow[] {
  if (mode === "name") {
    const name: DocRow = { label: "ФИО", value: participantName(participant) };
    if (isToCheck(participant, "full_name", textOf(participant.values?.full_name)))
      name.toCheck = true;
    return [name];
  }
  return personFields.map((field) => fieldRow(participant, field));
}

/**
 * The sections of a bank's anketa: the applicant first, then the pack's sections and (when the
 * pack prints them) the participants; without a pack with sections, the core fields by section.
 */
export function buildAnketaSections(card: ClientCard, bank: Pick<BankInfo, "id">): DocSection[] {
  const sections: DocSection[] = [
    {
      title: "СВЕДЕНИЯ О ЗАЯВИТЕЛЕ",
      rows: [
        { label: "ФИО", value: cardDataText(card, "name") },
        { label: "Телефон", value: cardDataText(card, "phone") },
        { label: "Объект кредитования", value: cardDataText(card, "object") },
      ],
    },
  ];
  const pack = getPack(bank.id);
  if (pack && pack.sections.length > 0) {
    for (const section of pack.sections) {
      sections.push({ title: section.title, rows: packSectionRows(card, section) });
    }
    const mode = packInstanceMode(bank.id);
    if (mode) {
      for (const participant of card.instances ?? []) {
        const word = roleLabel(participant.role);
        sections.push({
          title: `${word.toUpperCase()} — ${participantName(participant) || word}`,
          rows: participantRows(participant, mode),
        });
      }
    }
    return sections;
  }
  for (const sectionName of fieldSections) {
    sections.push({
      title: printedSectionTitles[sectionName] ?? sectionName,
      rows: coreFieldDefaults
        .filter((field) => field.section === sectionName)
        .map((field) => fieldRow(card, field)),
    });
  }
  return sections;
}

/** The head's second line: the pack's edition, else the catalogue's status label. */
export function editionLine(bank: Pick<BankInfo, "id" | "updated">): string {
  const edition = getPack(bank.id)?.edition;
  if (typeof edition === "string" && edition !== "") return `редакция: ${edition}`;
  return `редакция: ${bank.updated.replace("обновлено ", "")}`;
}

/** The head: bank name and organisation line on the left, form line and second line right. */
export function docHeader(
  bank: Pick<BankInfo, "name">,
  meta: BankDocMeta,
  secondLine: string,
): string {
  const org = meta.channel ? `${orgLine} · ${escapeHtml(meta.channel)}` : orgLine;
  return (
    `<div class="doc-head"><div><div class="doc-bank">${escapeHtml(bank.name)}</div>` +
    `<div class="doc-org">${org}</div></div>` +
    `<div class="doc-form">${escapeHtml(meta.formCode)}<br>${escapeHtml(secondLine)}</div></div>`
  );
}

/** Two rows of signature and date blanks, always left empty. */
export function signatureTable(): string {
  const row = (caption: string) =>
    `<tr><td class="sl">${caption}</td><td class="sv"></td>` +
    `<td class="sl">Дата</td><td class="sv sv-date"></td></tr>`;
  return `<table class="sign">${row("Подпись клиента")}${row("Подпись сотрудника банка")}</table>`;
}

const numberedTitle = /^\s*(?:\d+|[IVX]+)\./;

/**
 * A document's file name from its stem. The marked copy's name says it is for checking, so a
 * check round written into the folder the broker sends from never replaces the bank's files.
 */
function docFileName(stem: string, marked: boolean): string {
  return marked
    ? `${withoutTrailing(stem, "_")}_${translitName("для проверки")}.html`
    : `${stem}.html`;
}

function legend(chips: string): string {
  return `<div class="legend">${chips}</div>`;
}

/**
 * The file-name form of the client's surname (the name's first word), which begins the names of
 * the client's files. It reads the whole name when it has no blank; a package works it out once.
 */
function surnameStem(card: ClientCard): string {
  return translitName(firstWord(card.name));
}

/**
 * The bank's anketa as one document, under the given title; `surname` is the client's
 * `surnameStem`.
 */
export function buildAnketa(
  card: ClientCard,
  bank: BankInfo,
  marked: boolean,
  title: string,
  surname = surnameStem(card),
): GeneratedDoc {
  const meta = { ...getBankDocMeta(bank) };
  const formCode = getPack(bank.id)?.form_code;
  if (typeof formCode === "string" && formCode !== "") meta.formCode = formCode;
  let number = 0;
  const sections = buildAnketaSections(card, bank).map((section, index) => {
    const heading = numberedTitle.test(section.title)
      ? section.title
      : `${index + 1}. ${section.title}`;
    const rows = section.rows
      .map((row) =>
        renderFieldRow(row.label, row.value, marked, ++number, row.toCheck, row.asOnCard),
      )
      .join("");
    return `<h3 class="sec">${escapeHtml(heading)}</h3><table class="fields">${rows}</table>`;
  });
  const parts = [
    docHeader(bank, meta, editionLine(bank)),
    `<div class="doc-title">${escapeHtml(title)}</div>`,
    `<div class="doc-sub">${anketaSubtitle}</div>`,
    sections.join("\n"),
  ];
  if (marked) {
    parts.push(
      legend(
        `<span class="lg l-yellow">жёлтое — нет данных</span>` +
          `<span class="lg l-blue">голубое — подставлено, проверить</span>`,
      ),
    );
  }
  parts.push(signatureTable(), `<div class="foot">${docFooter}</div>`);
  return {
    fileName: docFileName(`${surname}_${translitName(bank.name)}_${translitName(title)}`, marked),
    title: `${bank.name} — ${title}`,
    bankName: bank.name,
    marked,
    bodyHtml: `<div class="doc anketa">${parts.join("")}</div>`,
  };
}

/**
 * Consent number k of a bank. Only the card's name enters it; birth date, passport and address
 * stay blanks to fill by hand. Consents after the first carry "_k" in their file name, so every
 * document of a package has a file of its own. `surname` is the client's `surnameStem`.
 */
export function buildConsent(
  card: ClientCard,
  bank: BankInfo,
  marked: boolean,
  number: number,
  surname = surnameStem(card),
): GeneratedDoc {
  const meta = getBankDocMeta(bank);
  const bankName = escapeHtml(bank.name);
  const paragraphs = [
    `<p class="para para-noindent">1. Я, <b>${escapeHtml(textOf(card.name))}</b>, дата рождения «___» ________ ______ г., паспорт: серия и номер __________, код подразделения _____-_____,\n` +
      "зарегистрированный(ая) по адресу: ________________________________________________,</p>",
    `<p class="para">2. даю согласие ${bankName} на обработку моих персональных данных (включая сбор, запись, систематизацию,\n` +
      "накопление, хранение, уточнение, извлечение, использование, передачу, обезличивание, блокирование, удаление,\n" +
      "уничтожение), в целях рассмотрения настоящей заявки на ипотечный кредит и проверки сведений\n" +
      "в бюро кредитных историй.</p>",
    `<p class="para">3. Согласие действует в течение 5 (пяти) лет с даты подписания и может быть отозвано\n` +
      "письменным заявлением.</p>",
  ];
  const parts = [
    docHeader(bank, meta, `приложение к анкете · согласие ${number}`),
    `<div class="doc-title">${escapeHtml(meta.consentTitle)}</div>`,
    `<div class="doc-sub">Типовое согласие на обработку персональных данных</div>`,
    ...paragraphs,
  ];
  if (marked) {
    parts.push(
      legend(
        `<span class="lg l-yellow">дата рождения и паспорт не заполнены — проверить перед печатью</span>`,
      ),
    );
  }
  parts.push(signatureTable(), `<div class="foot">${docFooter} · стр. 1 из 1</div>`);
  const suffix = number > 1 ? `_${number}` : "";
  return {
    fileName: docFileName(
      `${surname}_${translitName(bank.name)}_` + `${translitName(meta.consentTitle)}${suffix}`,
      marked,
    ),
    title: `${bank.name} — ${meta.consentTitle}`,
    bankName: bank.name,
    marked,
    bodyHtml: `<div class="doc">${parts.join("")}</div>`,
  };
}

/** How many documents a bank's package holds: the anketa and its consents. */
export function docsPerBank(bank: Pick<BankInfo, "consents">): number {
  return 1 + (bank.consents ?? 1);
}

/** A package: for each bank in order its anketa, then its consents. */
export function buildPackage(
  card: ClientCard,
  banks: readonly BankInfo[],
  marked: boolean,
): GeneratedDoc[] {
  const docs: GeneratedDoc[] = [];
  const surname = surnameStem(card);
  for (const bank of banks) {
    docs.push(buildAnketa(card, bank, marked, getBankDocMeta(bank).docTitle, surname));
    for (let k = 1; k <= (bank.consents ?? 1); k++)
      docs.push(buildConsent(card, bank, marked, k, surname));
  }
  return docs;
}

const isFilled = (value: string) => value.trim() !== "";

/**
 * The card summary: only the filled fields, core sections first, then extension blocks, then
 * the given participants, with the counts of what was printed. `now` gives the date of the head.
 */
export function buildCardSummary(
  card: ClientCard,
  participants: readonly Participant[] = [],
  now: Date = new Date(),
): GeneratedDoc {
  let rowNumber = 0;
  let sectionNumber = 0;
  const sections: string[] = [];
  const addSection = (heading: string, rows: [string, string][]) => {
    const html = rows
      .map(([label, value]) => renderFieldRow(label, value, false, ++rowNumber))
      .join("");
    sections.push(
      `<h3 class="sec">${++sectionNumber}. ${escapeHtml(heading)}</h3>` +
        `<table class="fields">${html}</table>`,
    );
  };
  const filledOf = (fields: readonly FieldDef[], values: Record<string, string> | undefined) =>
    fields
      .map((field) => [field.label, textOf(values?.[field.id])] as [string, string])
      .filter(([, value]) => isFilled(value));

  let coreCount = 0;
  for (const sectionName of fieldSections) {
    const rows = filledOf(
      coreFields.filter((field) => field.section === sectionName),
      card.values,
    );
    coreCount += rows.length;
    if (rows.length > 0) addSection(printedSectionTitles[sectionName] ?? sectionName, rows);
  }
  let extendedCount = 0;
  for (const block of fieldBlocks) {
    const rows = filledOf(fieldsOfBlock(block.id), card.values);
    extendedCount += rows.length;
    if (rows.length > 0) addSection(block.title.toUpperCase(), rows);
  }
  let participantCount = 0;
  for (const participant of participants) {
    const rows: [string, string][] = [];
    for (const sectionName of fieldSections) {
      rows.push(
        ...filledOf(
          personFields.filter((field) => field.section === sectionName),
          participant.values,
        ),
      );
    }
    if (rows.length === 0) continue;
    participantCount++;
    const word = roleLabel(participant.role);
    addSection(`${word.toUpperCase()} — ${participantName(participant) || word}`, rows);
  }

  const stage = dealStages.find((s) => s.id === card.stage)?.label ?? textOf(card.stage);
  const plainRow = (label: string, value: string) =>
    `<tr><td class="flabel">${label}</td><td class="fvalue">${escapeHtml(value)}</td></tr>`;
  const participantsNote = participantCount > 0 ? `, участников сделки: ${participantCount}` : "";
  const parts = [
    `<div class="doc-head"><div><div class="doc-bank">ВЕЛЛУМАРК</div>` +
      `<div class="doc-org">Сводка по карточке клиента — анкетные данные для заявки</div></div>` +
      `<div class="doc-form">этап: ${escapeHtml(stage)}<br>${formatDateRu(todayKey(now))}</div></div>`,
    `<div class="doc-title">СВОДКА ПО КАРТОЧКЕ</div>`,
    `<div class="doc-sub">${escapeHtml(textOf(card.name))}</div>`,
    `<table class="fields">${plainRow("Телефон", cardDataText(card, "phone"))}${plainRow("Объект", cardDataText(card, "object"))}</table>`,
    ...sections,
    `<p class="mark-note para-noindent">Печатаются только заполненные поля: core ${coreCount} из ${coreFields.length},<br>` +
      `расширенных ${extendedCount}${participantsNote}.</p>`,
    signatureTable(),
    `<div class="foot">${docFooter}</div>`,
  ];
  return {
    fileName: `${surnameStem(card)}_svodka_kartochki.html`,
    title: `Сводка по карточке — ${textOf(card.name)}`,
    bankName: "Веллумарк",
    marked: false,
    bodyHtml: `<div class="doc anketa">${parts.join("")}</div>`,
  };
}

/** A complete HTML page around a document, with the documents' stylesheet. */
export function wrapDocHtml(doc: GeneratedDoc): string {
  return (
    `<!doctype html><html lang="ru"><head><meta charset="utf-8">` +
    `<title>${escapeHtml(doc.title)}</title><style>${docStyles}</style></head>` +
    `<body>${doc.bodyHtml}</body></html>`
  );
}
