// The preview page of a card document and its reconciliation with the card. The preview shows,
// in the layout of the document's kind (passport, SNILS, INN, income statement, anything else),
// what the card holds for that document, so the broker can read it beside the scan and print
// it. Only the card's own values are shown: a value the card lacks is a dash, never a sample or
// made-up text, because an accepted preview value is written into the card as data.
import type { CardDocument, ClientCard } from "@/lib/clients/clientCard";
import { sameDocumentNumber } from "./cardDocuments";
import { escapeHtml } from "./generator";

/** One line of the reconciliation: a label, the preview's value and the field it belongs to. */
export interface PreviewCheck {
  label: string;
  docValue: string;
  /** Catalogue field compared with; a check without one is shown but never compared. */
  fieldId?: string;
}

/** A preview page and its reconciliation lines. */
export interface DocumentPreview {
  /** The whole page, as the preview frame shows it. */
  html: string;
  /** The page's stylesheet and body apart, for printing it from the application's page. */
  styles: string;
  bodyHtml: string;
  checks: PreviewCheck[];
}

/** State of one reconciliation line. */
export type CheckState = "ok" | "empty" | "diff";

const pageStyle = `@page { size: A4; margin: 18mm 16mm; }
* { box-sizing: border-box; }
body { font-family: "Times New Roman", "Liberation Serif", serif; font-size: 12.5pt; color: #111; margin: 0; }
.head { border-bottom: 2px solid #111; padding-bottom: 8px; margin-bottom: 14px; }
.issuer { font-size: 15pt; font-weight: bold; letter-spacing: .02em; }
.title { font-size: 12.5pt; margin-top: 2px; }
.sub { font-size: 9pt; color: #555; }
table.rows { width: 100%; border-collapse: collapse; }
table.rows td { border: 1px solid #999; padding: 5px 8px; vertical-align: top; }
table.rows td.l { width: 40%; color: #333; font-size: 11pt; }
table.rows td.v { font-size: 12pt; }
.foot { margin-top: 26px; font-size: 8.5pt; color: #777; border-top: 1px solid #bbb; padding-top: 4px; }`;

const scanStyle = `
body { filter: grayscale(1); background: #e8e6e0; }
.sheet { transform: rotate(-0.6deg); background: #fdfcf7; padding: 24px 20px; }
.watermark { position: fixed; top: 42%; left: 8%; transform: rotate(-18deg); font-size: 22pt; color: rgba(90,90,90,.25); letter-spacing: .15em; pointer-events: none; z-index: 1; }`;

/** The stylesheet and the body of a document preview page. */
export interface PreviewPageParts {
  title: string;
  styles: string;
  bodyHtml: string;
}

/**
 * The parts of a document preview page: the head with issuer and title, a table of the rows
 * (an empty value shows "—"), the extra HTML (inserted as it is; callers pass fixed markup only)
 * and the foot. The scan look greys and tilts the sheet and lays a watermark over it.
 */
export function previewPageParts(
  title: string,
  issuer: string,
  rows: readonly [string, string][],
  scan: boolean,
  extraHtml = "",
): PreviewPageParts {
  const cells = rows
    .map(
      ([label, value]) =>
        `<tr><td class="l">${escapeHtml(label)}</td><td class="v">${escapeHtml(value === "" ? "—" : value)}</td></tr>`,
    )
    .join("");
  const bodyHtml =
    (scan ? `<div class="watermark">СКАН · БЕЗ ТЕКСТОВОГО СЛОЯ</div>` : "") +
    `<div class="sheet"><div class="head"><div class="issuer">${escapeHtml(issuer)}</div>` +
    `<div class="title">${escapeHtml(title)}</div>` +
    `<div class="sub">Предпросмотр документа · данные сформированы для карточки</div></div>` +
    `<table class="rows">${cells}</table>${extraHtml}` +
    `<div class="foot">Сформировано в «Веллумарке» · подпись и печать проставляются на оригинале</div>` +
    `</div>`;
  return { title, styles: pageStyle + (scan ? scanStyle : ""), bodyHtml };
}

/** The parts put together into the whole page. */
function wholePage(parts: PreviewPageParts): string {
  return (
    `<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>${escapeHtml(parts.title)}</title>` +
    `<style>${parts.styles}</style></head><body>${parts.bodyHtml}</body></html>`
  );
}

/** A whole HTML page of a document preview (previewPageParts put together). */
export function previewPageHtml(
  title: string,
  issuer: string,
  rows: readonly [string, string][],
  scan: boolean,
  extraHtml = "",
): string {
  return wholePage(previewPageParts(title, issuer, rows, scan, extraHtml));
}

const incomeExtraHtml =
  `<p style="font-size:11pt;margin-top:14px">Доходы за период: январь — октябрь. Ставка 13%. ` +
  `Основание: справки работодателя по запросу.</p>` +
  `<table style="width:100%;margin-top:30px;border-collapse:collapse"><tr>` +
  `<td style="width:30%;font-size:10.5pt">Главный бухгалтер</td>` +
  `<td style="width:30%;border-bottom:1px solid #111"></td><td style="width:5%"></td>` +
  `<td style="font-size:10.5pt">М.П.</td></tr></table>`;

/** The preview of a card document, built from the card's values and the document's name. */
export function buildDocumentPreview(
  doc: Pick<CardDocument, "name" | "note" | "status">,
  card: Pick<ClientCard, "name" | "values">,
): DocumentPreview {
  const values = card.values ?? {};
  const value = (id: string): string => (typeof values[id] === "string" ? values[id] : "");
  const name = typeof doc.name === "string" ? doc.name : "";
  const lower = name.toLowerCase();
  const upper = name.toUpperCase();
  const scan = doc.status !== "ok";
  const fio: [string, string] = ["ФИО", card.name];
  const page = (
    title: string,
    issuer: string,
    rows: [string, string][],
    checks: PreviewCheck[],
    extra = "",
  ): DocumentPreview => {
    const parts = previewPageParts(title, issuer, rows, scan, extra);
    return {
      html: wholePage(parts),
      styles: parts.styles,
      bodyHtml: parts.bodyHtml,
      checks: [{ label: "ФИО", docValue: card.name }, ...checks],
    };
  };

  if (lower.includes("паспорт")) {
    const series = value("passport_series").replace(/\s/g, "");
    return page(
      "Паспорт гражданина РФ — выборочные данные",
      "МВД России",
      [
        fio,
        ["Серия и номер", series],
        ["Код подразделения", value("passport_code")],
        ["Место рождения", value("birth_place")],
      ],
      [
        { label: "Серия и номер", docValue: series, fieldId: "passport_series" },
        { label: "Код подразделения", docValue: value("passport_code"), fieldId: "passport_code" },
        { label: "Место рождения", docValue: value("birth_place"), fieldId: "birth_place" },
      ],
    );
  }
  if (upper.includes("СНИЛС")) {
    const snils = value("snils");
    return page(
      "Страховое свидетельство обязательного пенсионного страхования",
      "СФР России",
      [fio, ["Номер СНИЛС", snils]],
      [{ label: "СНИЛС", docValue: snils }],
    );
  }
  if (upper.includes("ИНН")) {
    const inn = value("inn");
    return page(
      "Свидетельство о постановке на учёт в налоговом органе",
      "ФНС России",
      [fio, ["ИНН", inn]],
      [{ label: "ИНН", docValue: inn }],
    );
  }
  if (upper.includes("НДФЛ")) {
    const income = value("income");
    return page(
      "Справка о доходах физического лица (2-НДФЛ)",
      value("employer") || "работодатель не указан",
      [
        fio,
        ["Работодатель", value("employer")],
        ["Должность", value("position")],
        ["Средний доход", income],
      ],
      [
        { label: "Работодатель", docValue: value("employer"), fieldId: "employer" },
        { label: "Средний доход", docValue: income, fieldId: "income" },
      ],
      incomeExtraHtml,
    );
  }
  return page(name, "Документы по сделке", [fio, ["Примечание", doc.note ?? ""]], []);
}

/**
 * How a preview line stands against the card's borrower values: "ok" without a field or when
 * both agree (document numbers by their digits), "empty" when the card lacks the value, "diff"
 * otherwise.
 */
export function checkAgainstCard(
  check: PreviewCheck,
  card: Pick<ClientCard, "values">,
): CheckState {
  if (!check.fieldId) return "ok";
  const raw = card.values?.[check.fieldId];
  const cardValue = typeof raw === "string" ? raw : "";
  if (cardValue === "") return "empty";
  const a = cardValue.trim();
  const b = check.docValue.trim();
  return a === b || sameDocumentNumber(check.fieldId, a, b) ? "ok" : "diff";
}
