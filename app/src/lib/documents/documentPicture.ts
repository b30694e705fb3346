// The picture that shows a card document in its dialog: which stored file it is, how its loading
// went, and, when there is none to show, why, in the broker's words with what the broker can do.
// The program serves the pictures itself and says why it refuses one; the page never guesses a
// cause it was not told.
import type { CardDocument } from "@/lib/clients/clientCard";
import { pathFileName } from "@/lib/format/fileNames";

/**
 * The request path under which the program serves a client's stored document pictures. The core
 * names it as kDocumentFilesPrefix in core/src/web/document_files.h; the core's `shared_facts`
 * test holds the two to each other, and the beginnings of its refusals below likewise.
 */
const documentFilesPath = "/document-files/";

/** The beginnings of the program's refusals of a picture (core/src/web/document_files.h). */
const pictureNotFound = "not found";
const pictureTooLarge = "too large";
const pictureNotPngOrJpeg = "not a picture";
const pictureDamaged = "damaged picture";
const pictureUnreadable = "unreadable";
const pictureFolderUnavailable = "folder unavailable";

/** Stored copies the web view can show as they are. */
const pictureExtension = /\.(?:png|jpe?g)$/i;

/** Why a document has no picture of its own to ask the program for. */
export type NoPicture = "tiff" | "pdfNotDrawn" | "otherType";

/** Why the program gave no picture, or the web view could not draw the one it gave. */
export type PictureFault =
  "missing" | "tooLarge" | "notPicture" | "damaged" | "unreadable" | "folderUnavailable";

/**
 * Where the page stands with a document's picture: still loading it, shown, or not shown, and
 * why. The frame runs no script, so the page loads the picture itself first and tells the frame.
 */
export type PictureState = "loading" | "shown" | PictureFault | NoPicture;

/** A document's picture: its address (none when there is nothing to ask for) and its state. */
export interface DocumentPicture {
  url?: string;
  state: PictureState;
  /** The broker's words for a system failure the program reported, for "unreadable" and
   * "folderUnavailable". */
  detail?: string;
}

/** The stored file name's extension, lower-cased, or "" when it has none. */
function storedExtension(doc: Pick<CardDocument, "filePath">): string {
  const name = pathFileName(doc.filePath ?? "");
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : "";
}

/**
 * The name, in the client's documents folder, of the picture that shows the document: the one
 * the import named, else a PNG or JPEG copy itself (documents imported before pictures were
 * named, and copies whose picture the import could not read, which the program then says why it
 * cannot show); undefined when there is none to ask for (a TIFF, a PDF without its first-page
 * picture).
 */
export function documentPictureName(
  doc: Pick<CardDocument, "previewFile" | "filePath">,
): string | undefined {
  if (typeof doc.previewFile === "string" && doc.previewFile !== "") return doc.previewFile;
  const name = pathFileName(doc.filePath ?? "");
  return pictureExtension.test(name) ? name : undefined;
}

/** Why a document without a picture name has none, by the kind of its stored copy. */
export function whyNoPicture(doc: Pick<CardDocument, "filePath">): NoPicture {
  const extension = storedExtension(doc);
  if (extension === "tif" || extension === "tiff") return "tiff";
  if (extension === "pdf") return "pdfNotDrawn";
  return "otherType";
}

/** The address of a stored document picture, on the page's own origin. */
export function documentPictureUrl(clientId: string, fileName: string): string {
  const path = `${documentFilesPath}${encodeURIComponent(clientId)}/${encodeURIComponent(fileName)}`;
  return new URL(path, document.baseURI).href;
}

const refusals: readonly (readonly [string, PictureFault])[] = [
  [pictureNotFound, "missing"],
  [pictureTooLarge, "tooLarge"],
  [pictureNotPngOrJpeg, "notPicture"],
  [pictureDamaged, "damaged"],
  [pictureUnreadable, "unreadable"],
  [pictureFolderUnavailable, "folderUnavailable"],
];

/**
 * The state the program's refusal `body` tells: its beginning names the cause, and a system
 * failure's own text follows ": ". An answer the page does not know is told as it came.
 */
export function refusedPicture(status: number, body: string): DocumentPicture {
  const colon = body.indexOf(": ");
  const key = colon < 0 ? body : body.slice(0, colon);
  const detail = colon < 0 ? "" : body.slice(colon + 2);
  const known = refusals.find(([text]) => text === key);
  if (known === undefined) {
    return { state: "unreadable", detail: `программа ответила ${status} ${body}`.trim() };
  }
  return detail === "" ? { state: known[1] } : { state: known[1], detail };
}

/**
 * Loads the picture at `url` as the frame will: first the program's answer, which says why it
 * gives none, then the picture itself, which the web view may still fail to draw.
 */
export async function loadDocumentPicture(url: string): Promise<DocumentPicture> {
  let response: Response;
  try {
    response = await fetch(url, { cache: "no-store" });
  } catch {
    return { url, state: "unreadable", detail: "программа не ответила на запрос картинки" };
  }
  if (!response.ok) {
    const body = await response.text().catch(() => "");
    return { url, ...refusedPicture(response.status, body) };
  }
  // Only the answer was wanted here; the picture is drawn from its address below.
  void response.body?.cancel().catch(() => undefined);
  const drawn = await new Promise<boolean>((resolve) => {
    const picture = new Image();
    picture.onload = () => resolve(true);
    picture.onerror = () => resolve(false);
    picture.src = url;
  });
  return { url, state: drawn ? "shown" : "damaged" };
}

/**
 * What the broker reads when a document shows no picture: the true cause, and what can be done
 * about it.
 */
export function noPictureText(picture: DocumentPicture): string {
  const detail = picture.detail ?? "";
  switch (picture.state) {
    case "missing":
      return "Картинки этого документа нет в папке документов программы: её файл удалили или переместили. Импортируйте документ заново с исходного файла.";
    case "tooLarge":
      return "Картинка документа слишком велика, чтобы показать её здесь целиком, а уменьшенной копии для показа у неё нет. Импортируйте файл заново: при импорте программа делает уменьшенную копию.";
    case "notPicture":
      return "Файл документа назван как картинка, но внутри у него не картинка PNG или JPEG (например, PDF, текст или документ Office), поэтому показать его здесь нельзя. Сохраните документ как PDF, PNG или JPEG с верным расширением и импортируйте заново.";
    case "damaged":
      return "Картинка документа повреждена (скорее всего, файл обрезан при копировании), и нарисовать её нельзя. Импортируйте документ заново с исходного файла.";
    case "unreadable":
      return `Картинку документа не удалось прочитать: ${detail}. Попробуйте открыть документ ещё раз; если не выйдет, напишите в поддержку.`;
    case "folderUnavailable":
      return `Папка документов программы сейчас недоступна: ${detail}. Если вы перенесли её на другой диск, подключите его и откройте документ снова.`;
    case "tiff":
      return "Сканы в формате TIFF окно программы не показывает. Чтобы видеть скан здесь, сохраните его как PDF, PNG или JPEG и импортируйте заново.";
    case "pdfNotDrawn":
      return "Картинку первой страницы этого PDF программа при импорте нарисовать не смогла: файл повреждён или защищён паролем, либо в системе нет программы pdftoppm (пакет poppler-utils). Проверьте, что PDF открывается в программе просмотра, и импортируйте его заново.";
    case "otherType":
      return "Файлы такого типа окно программы не показывает. Сохраните документ как PDF, PNG или JPEG и импортируйте заново.";
    default:
      return "";
  }
}
