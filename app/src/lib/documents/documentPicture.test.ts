import { afterEach, describe, expect, it, vi } from "vitest";

import type { CardDocument } from "@/lib/clients/clientCard";
import {
  documentPictureName,
  documentPictureUrl,
  loadDocumentPicture,
  noPictureText,
  refusedPicture,
  whyNoPicture,
  type DocumentPicture,
} from "./documentPicture";
import { scanPageParts } from "./documentPreview";

const doc = (patch: Partial<CardDocument>): Pick<CardDocument, "previewFile" | "filePath"> => ({
  filePath: "/data/documents/c1/d1.png",
  ...patch,
});

describe("the document's own picture", () => {
  it.each([
    [{ previewFile: "d1.preview.png", filePath: "/x/d1.pdf" }, "d1.preview.png"],
    [{ filePath: "/x/d1.pdf" }, undefined],
    [{ filePath: "/x/d1.JPG" }, "d1.JPG"],
    [{ filePath: "/x/d1.jpeg" }, "d1.jpeg"],
    [{ filePath: "/x/d1.tif" }, undefined],
    [{ filePath: "" }, undefined],
  ] as const)("%j shows %s", (patch, name) => {
    expect(documentPictureName(doc(patch))).toBe(name);
  });

  it.each([
    ["/x/d1.tif", "tiff"],
    ["/x/d1.TIFF", "tiff"],
    ["/x/d1.pdf", "pdfNotDrawn"],
    ["/x/d1.docx", "otherType"],
    ["", "otherType"],
  ] as const)("without one, %s is told as %s", (filePath, why) => {
    expect(whyNoPicture({ filePath })).toBe(why);
  });

  it("is served from the page's own origin, the names escaped", () => {
    expect(documentPictureUrl("c1", "d1.preview.png")).toBe(
      new URL("/document-files/c1/d1.preview.png", document.baseURI).href,
    );
    expect(documentPictureUrl("c/1", "a b.png")).toMatch(/\/document-files\/c%2F1\/a%20b\.png$/);
  });
});

/** The window's picture loading: an address with "undrawable" in it fails to draw. */
class FakePicture {
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  set src(url: string) {
    queueMicrotask(() => (url.includes("undrawable") ? this.onerror?.() : this.onload?.()));
  }
}

/** The program answering every picture request with `status` and `body`, or not at all. */
function programAnswers(status: number | "nothing", body = "") {
  vi.stubGlobal("Image", FakePicture);
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => {
      if (status === "nothing") throw new TypeError("Load failed");
      return new Response(status === 200 ? "PNG" : body, { status });
    }),
  );
}

afterEach(() => vi.unstubAllGlobals());

// The causes the broker is told must never be another case's: a file that is no picture is not
// "gone" or "too large", a folder that cannot be opened is not a missing file.
const otherCauses = /нет в папке документов|слишком велика|повреждена|недоступна|TIFF|pdftoppm/;

describe("a picture the program does not serve names the program's cause", () => {
  it.each([
    [
      "a file gone from the folder",
      404,
      "not found",
      "missing",
      "Картинки этого документа нет в папке документов программы: её файл удалили или переместили. Импортируйте документ заново с исходного файла.",
    ],
    [
      "a picture past what the window shows whole",
      413,
      "too large",
      "tooLarge",
      "Картинка документа слишком велика, чтобы показать её здесь целиком, а уменьшенной копии для показа у неё нет. Импортируйте файл заново: при импорте программа делает уменьшенную копию.",
    ],
    [
      "a PDF, a text or an office file named as a picture",
      415,
      "not a picture",
      "notPicture",
      "Файл документа назван как картинка, но внутри у него не картинка PNG или JPEG (например, PDF, текст или документ Office), поэтому показать его здесь нельзя. Сохраните документ как PDF, PNG или JPEG с верным расширением и импортируйте заново.",
    ],
    [
      "a picture cut short in its header",
      422,
      "damaged picture",
      "damaged",
      "Картинка документа повреждена (скорее всего, файл обрезан при копировании), и нарисовать её нельзя. Импортируйте документ заново с исходного файла.",
    ],
    [
      "a documents folder whose disk is not connected",
      503,
      "folder unavailable: такого файла или папки нет — возможно, их переименовали, переместили или удалили",
      "folderUnavailable",
      "Папка документов программы сейчас недоступна: такого файла или папки нет — возможно, их переименовали, переместили или удалили. Если вы перенесли её на другой диск, подключите его и откройте документ снова.",
    ],
    [
      "a file the system cannot read",
      500,
      "unreadable: нет прав доступа — разрешите доступ своей учётной записи или выберите другое место",
      "unreadable",
      "Картинку документа не удалось прочитать: нет прав доступа — разрешите доступ своей учётной записи или выберите другое место. Попробуйте открыть документ ещё раз; если не выйдет, напишите в поддержку.",
    ],
    [
      "an answer the page does not know",
      502,
      "bad gateway",
      "unreadable",
      "Картинку документа не удалось прочитать: программа ответила 502 bad gateway. Попробуйте открыть документ ещё раз; если не выйдет, напишите в поддержку.",
    ],
  ] as const)("%s (%i %s)", async (_what, status, body, state, words) => {
    programAnswers(status, body);
    const url = "vellumark://app/document-files/c1/d1.png";
    const picture = await loadDocumentPicture(url);
    expect(picture.state).toBe(state);
    expect(picture.url).toBe(url);
    expect(noPictureText(picture)).toBe(words);
    // The frame says it, then the text recognised in the document, or that there is none.
    const page = scanPageParts("Документ", picture, "Серия 4509").bodyHtml;
    expect(page).toContain("Распознанный текст");
    expect(page).not.toContain("<img");
    expect(scanPageParts("Документ", picture, " ").bodyHtml).toContain(
      "Распознанного текста у документа нет.",
    );
  });

  it("shows a picture it serves once it is drawn, and says when the window cannot draw it", async () => {
    programAnswers(200);
    const shown = await loadDocumentPicture("vellumark://app/document-files/c1/d1.png");
    expect(shown.state).toBe("shown");
    expect(scanPageParts("Документ", shown, "x").bodyHtml).toBe(
      `<img src="vellumark://app/document-files/c1/d1.png" alt="Не удалось показать файл документа">`,
    );
    const undrawable = await loadDocumentPicture(
      "vellumark://app/document-files/c1/undrawable.png",
    );
    expect(undrawable.state).toBe("damaged");
  });

  it("says when the program gave no answer at all", async () => {
    programAnswers("nothing");
    const picture = await loadDocumentPicture("vellumark://app/document-files/c1/d1.png");
    expect(noPictureText(picture)).toBe(
      "Картинку документа не удалось прочитать: программа не ответила на запрос картинки. Попробуйте открыть документ ещё раз; если не выйдет, напишите в поддержку.",
    );
  });

  it("tells each cause by its own words only", () => {
    const own: Record<string, RegExp> = {
      missing: /нет в папке документов/,
      tooLarge: /слишком велика/,
      damaged: /повреждена/,
      folderUnavailable: /недоступна/,
    };
    for (const [body, state] of [
      ["not found", "missing"],
      ["too large", "tooLarge"],
      ["not a picture", "notPicture"],
      ["damaged picture", "damaged"],
      ["folder unavailable: x", "folderUnavailable"],
    ] as const) {
      const picture = refusedPicture(400, body);
      expect(picture.state).toBe(state);
      const words = noPictureText(picture).replace(own[state] ?? /$^/, "");
      expect(words).not.toMatch(otherCauses);
    }
  });
});

describe("a document without a picture of its own says why", () => {
  it.each([
    [
      "a TIFF scan",
      "/x/d1.tif",
      "Сканы в формате TIFF окно программы не показывает. Чтобы видеть скан здесь, сохраните его как PDF, PNG или JPEG и импортируйте заново.",
    ],
    [
      "a PDF whose first page the import could not draw",
      "/x/d1.pdf",
      "Картинку первой страницы этого PDF программа при импорте нарисовать не смогла: файл повреждён или защищён паролем, либо в системе нет программы pdftoppm (пакет poppler-utils). Проверьте, что PDF открывается в программе просмотра, и импортируйте его заново.",
    ],
    [
      "a file of another kind",
      "/x/d1.docx",
      "Файлы такого типа окно программы не показывает. Сохраните документ как PDF, PNG или JPEG и импортируйте заново.",
    ],
  ])("%s", (_what, filePath, words) => {
    const picture: DocumentPicture = { state: whyNoPicture({ filePath }) };
    expect(noPictureText(picture)).toBe(words);
    expect(words).not.toMatch(/нет в папке документов|слишком велика|повреждена|недоступна/);
    const page = scanPageParts("Документ", picture, "Справка о доходах").bodyHtml;
    expect(page).toContain(`<p>${words}</p>`);
    expect(page).toContain("Справка о доходах");
  });
});
