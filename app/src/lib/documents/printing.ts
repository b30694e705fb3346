// Printing from the page. A print puts the documents into a temporary print root, which the
// application stylesheet shows alone in print, and has the window print the page: the window
// opens its print dialog with the printer chosen in the settings selected, and answers only once
// the print has ended (the job handed to the print system, the dialog closed, or a failure). The
// chosen printer is this user's default for the print; the previous default comes back after
// that answer, never while the dialog may still open on it. Prints run one after another, so two
// overlapping prints never take each other's printer for the one to restore.
import { getSetting, isDesktop, printPageCmd, setDefaultPrinterCmd } from "@/lib/bridge/commandApi";
import { settingKeys } from "@/lib/bridge/settingKeys";
import { docStyles, type GeneratedDoc } from "./generator";
import { clockTime, formatDateRu, todayKey } from "@/lib/format/dates";

/** The id of the print root element. */
export const PRINT_ROOT_ID = "print-root";
/**
 * How long a print root stays when the browser never says the print is over (outside the program,
 * where the browser's print returns before its dialog is closed and its afterprint may never
 * come). The root must outlive the broker's choices in the print dialog, which read it; a minute
 * covers them, and a root left longer would only keep a finished print's pages in the page.
 */
export const PRINT_ROOT_GUARD_MS = 60_000;

/** The stylesheet of the A4 test page. */
export const testPageStyles = `@page { size: A4; margin: 16mm 17mm; }
* { box-sizing: border-box; }
body { font-family: 'Times New Roman', 'Liberation Serif', serif; color: #000; margin: 0; }
.tp { position: relative; }
.tp-title { font-size: 14pt; font-weight: bold; text-align: center; margin: 0; letter-spacing: 0.06em; }
.tp-sub { font-size: 8.5pt; color: #333; text-align: center; margin: 1mm 0 3mm; }
.tp-para { font-size: 11pt; line-height: 1.35; margin: 3mm 0; text-align: justify; }
.tp-fields { width: 100%; border-collapse: collapse; margin: 3mm 0; }
.tp-fields td { border: 0.25mm solid #777; padding: 1.6mm 2mm; font-size: 10.5pt; }
.tp-fields td.tp-l { width: 38%; color: #333; }
.tp-sign { font-size: 10.5pt; margin: 6mm 0 3mm; }
.tp-grid { width: 100%; border-collapse: collapse; table-layout: fixed; }
.tp-grid td { border: 0.25mm solid #777; height: 10mm; font-size: 5.5pt; color: #999; padding: 0.4mm 0 0 0.6mm; vertical-align: top; overflow: hidden; white-space: nowrap; }
.tp-note { margin-top: 2.5mm; font-size: 8pt; color: #333; }
.tp-cross { position: absolute; font-size: 15pt; font-weight: bold; line-height: 1; }
.tp-cross.tl { top: -6.2mm; left: -8.2mm; }
.tp-cross.tr { top: -6.2mm; right: -8.2mm; }
.tp-cross.bl { bottom: -6.2mm; left: -8.2mm; }
.tp-cross.br { bottom: -6.2mm; right: -8.2mm; }
`;

/**
 * The page's print: in the program the window's own, which resolves once the print has ended;
 * in a browser (the interface's development) the browser's. Tests replace it.
 */
export const printPage: { print(): void | Promise<void> } = {
  print: async () => {
    if (isDesktop()) await printPageCmd();
    else window.print();
  },
};

// The end of the latest print; every print waits for the one before it.
let printChain: Promise<void> = Promise.resolve();

/**
 * Runs `action` with the printer of the setting "printer" as this user's default printer and
 * restores the previous default afterwards, also when the action fails, whose failure is then
 * passed on. A missing setting switches nothing; a failing switch lets the action run on the
 * current default; a failing restore is ignored.
 */
export async function withAppPrinter<T>(action: () => T | Promise<T>): Promise<T> {
  let previous: string | null = null;
  try {
    const printer = await getSetting(settingKeys.printer);
    if (typeof printer === "string" && printer !== "") {
      previous = await setDefaultPrinterCmd(printer);
    }
  } catch {
    previous = null;
  }
  try {
    return await action();
  } finally {
    if (typeof previous === "string" && previous !== "") {
      await setDefaultPrinterCmd(previous).catch(() => undefined);
    }
  }
}

/**
 * Prints a print root made of `styles` and the pages' HTML, after every earlier print has
 * ended, on the program's printer unless `switchPrinter` is false. The documents' stylesheet
 * applies in print only, so the page keeps its own look while the dialog is open.
 */
function printRoot(styles: string, pages: readonly string[], switchPrinter = true): Promise<void> {
  const run = printChain.then(async () => {
    document.getElementById(PRINT_ROOT_ID)?.remove();
    const root = document.createElement("div");
    root.id = PRINT_ROOT_ID;
    const style = document.createElement("style");
    style.textContent = `@media print {\n${styles}}\n`;
    root.appendChild(style);
    for (const html of pages) {
      const page = document.createElement("div");
      page.className = "print-page";
      page.innerHTML = html;
      root.appendChild(page);
    }
    document.body.appendChild(root);
    const afterPrint = () => {
      window.removeEventListener("afterprint", afterPrint);
      root.remove();
    };
    window.addEventListener("afterprint", afterPrint);
    try {
      if (switchPrinter) await withAppPrinter(() => printPage.print());
      else await printPage.print();
    } finally {
      // The window's print has ended here, however it ended: nothing reads the root any more. A
      // browser's print may go on after its call returned, until its afterprint.
      if (isDesktop()) afterPrint();
      setTimeout(() => {
        if (document.getElementById(PRINT_ROOT_ID) === root) root.remove();
        window.removeEventListener("afterprint", afterPrint);
      }, PRINT_ROOT_GUARD_MS);
    }
  });
  printChain = run.catch(() => undefined);
  return run;
}

/** Prints the documents in one print job, each starting on a new sheet. */
export function printDocuments(docs: readonly GeneratedDoc[]): Promise<void> {
  return printRoot(
    docStyles,
    docs.map((doc) => doc.bodyHtml),
  );
}

/**
 * Prints one previewed document alone, as its preview frame shows it, on the printer the print
 * dialog offers: a preview's print switches no printer. The preview frame cannot print itself,
 * since it runs no scripts and is of no origin the page may reach into.
 */
export function printPreview(styles: string, bodyHtml: string): Promise<void> {
  return printRoot(styles, [bodyHtml], false);
}

/** Prints the A4 test page. */
export function printTestPage(): Promise<void> {
  return printRoot(testPageStyles, [buildTestPage()]);
}

/** The test page's body: corner crosses, sample texts and a 10 mm grid to check the scale. */
export function buildTestPage(now: Date = new Date()): string {
  const time = clockTime(now, true);
  const gridRow = `<tr>${Array.from({ length: 10 }, (_, i) => `<td>${(i + 1) * 10} мм</td>`).join("")}</tr>`;
  return (
    `<div class="tp">` +
    `<span class="tp-cross tl">+</span><span class="tp-cross tr">+</span>` +
    `<span class="tp-cross bl">+</span><span class="tp-cross br">+</span>` +
    `<p class="tp-title">ВЕЛЛУМАРК — ПРОБНАЯ СТРАНИЦА A4</p>` +
    `<p class="tp-sub">сформировано ${formatDateRu(todayKey(now))} ${time} · поля как у анкет (16/17 мм) · масштаб печати 100 %</p>` +
    `<p class="tp-para">Это образец печати: проверьте, что шрифт чёткий, линии таблицы ровные,\n` +
    `а текст нигде не обрезан. В настоящих анкетах подписи и даты остаются пустыми — клиент\n` +
    `заполняет их от руки ручкой на бумаге.</p>` +
    `<table class="tp-fields">` +
    `<tr><td class="tp-l">ФИО</td><td>Иванов Иван Иванович</td></tr>` +
    `<tr><td class="tp-l">Телефон</td><td>+7 (900) 000-00-00</td></tr>` +
    `<tr><td class="tp-l">Сумма займа</td><td>0 000 000 ₽</td></tr>` +
    `</table>` +
    `<p class="tp-sign">Подпись клиента ________________________\u00a0\u00a0\u00a0 Дата «___» __________ 20___ г.</p>` +
    `<p class="tp-note">Контрольная сетка: если клетки на бумаге не 10 × 10 мм — в диалоге печати\n` +
    `выставьте масштаб 100 % и «По размеру страницы: фактический размер».</p>` +
    `<table class="tp-grid">${gridRow}${gridRow}${gridRow}</table>` +
    `</div>`
  );
}
