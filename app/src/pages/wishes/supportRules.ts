// What the support page checks before anything leaves the broker's computer (personal data in
// texts and text files, the kinds and sizes of attachments), how it shows sizes and times, and how
// it reads the relay's list, which comes from outside and is trusted in nothing.
import { isObject } from "@/lib/bridge/json";
import { formatDayTimeRu } from "@/lib/format/dates";
import { fileExtension } from "@/lib/format/fileNames";
import type { Appeal, AppealAttachment } from "@/lib/support/supportRelay";

export const wishTopics = [
  "Добавить банк",
  "Интерфейс",
  "Документы и печать",
  "Условия и комиссии",
  "Другое",
] as const;

const wishTopicBadges: Readonly<Record<string, string>> = {
  "Добавить банк": "badge-blue",
  Интерфейс: "badge-yellow",
  "Документы и печать": "badge-gray",
  "Условия и комиссии": "badge-green",
  Другое: "badge-gray",
};

/** The pill class of a wish's topic in the list; grey for a topic the page does not know. */
export function wishTopicBadge(topic: string): string {
  return Object.prototype.hasOwnProperty.call(wishTopicBadges, topic)
    ? wishTopicBadges[topic]
    : "badge-gray";
}

/**
 * Numbers and addresses that look like a client's personal data, in the order they are named.
 * The phone pattern has no boundaries on purpose: a 7 or 8 and ten digits anywhere count.
 */
export const personalDataPatterns: readonly { pattern: RegExp; label: string }[] = [
  { pattern: /(?:\+?7|8)[\s()-]*\d{3}[\s()-]*\d{3}[\s()-]*\d{2}[\s()-]*\d{2}/, label: "телефон" },
  { pattern: /\b\d{4}[\s-]?\d{6}\b/, label: "серия и номер паспорта" },
  { pattern: /\b\d{12}\b/, label: "ИНН" },
  { pattern: /\b\d{3}[\s-]\d{3}[\s-]\d{3}[\s-]\d{2}\b/, label: "СНИЛС" },
  // Tried only where a run of the address's characters begins: tried inside one too, a long run
  // without "@" would be read again from each of its characters.
  { pattern: /(?<![\w.+-])[\w.+-]+@[\w-]+\.[\w-]+/, label: "email" },
];

/** The labels of every kind of personal data found in the text, in table order. */
export function findPersonalData(text: string): string[] {
  return personalDataPatterns.filter(({ pattern }) => pattern.test(text)).map((p) => p.label);
}

const mib = 1_048_576;

/** "512 КБ" below one MiB (at least 1), "1.5 МБ" from one MiB on. */
export function formatFileSize(bytes: number): string {
  if (bytes < mib) return `${Math.max(1, Math.round(bytes / 1024))} КБ`;
  return `${(bytes / mib).toFixed(1)} МБ`;
}

/**
 * Local day, month, hour and minute of a moment in Unix seconds: "05.03, 14:07"; "" for a moment
 * no date can hold.
 */
export function formatAppealTime(seconds: number): string {
  return formatDayTimeRu(seconds * 1000);
}

export const maxAttachments = 3;
/** The sum of all attached files may reach this many bytes, not more. */
export const maxAttachmentBytes = 10 * mib;
const allowedExtensions = new Set(["png", "jpg", "jpeg", "txt", "log"]);
const textExtensions = new Set(["txt", "log"]);
const expectedType: Readonly<Record<string, string>> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
};

/** What the file chooser offers. */
export const attachmentAccept = ".png,.jpg,.jpeg,.txt,.log,image/png,image/jpeg,text/plain";

/**
 * How long a refusal for personal data in a message stays: it tells the broker what to remove and
 * why, longer than the library's few seconds leave to read, while the broker's text waits.
 */
export const personalDataNoticeMs = 6000;

/** A refusal shown as an error toast. */
export interface Refusal {
  title: string;
  description?: string;
  /** Display time in milliseconds; the toast's default when absent. */
  duration?: number;
}

/** Reads a file as UTF-8 text. */
function readText(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result ?? ""));
    reader.onerror = () => reject(reader.error);
    reader.readAsText(file);
  });
}

/**
 * Checks a choice of files against the files already held: count, kind, declared type, empty
 * files, the total size and personal data in text files, file by file in order. Resolves with the
 * first refusal (the whole choice is then refused), or null when every file may be attached.
 */
export async function checkAttachments(
  held: readonly File[],
  chosen: readonly File[],
): Promise<Refusal | null> {
  if (held.length + chosen.length > maxAttachments) {
    return { title: "Можно прикрепить не больше 3 файлов." };
  }
  let total = held.reduce((sum, file) => sum + file.size, 0);
  for (const file of chosen) {
    const extension = fileExtension(file.name);
    if (!allowedExtensions.has(extension)) {
      return { title: "Поддерживаются только PNG, JPG, TXT и LOG." };
    }
    const expected = expectedType[extension];
    if (expected && file.type !== "" && file.type !== expected) {
      return { title: `Не удалось проверить тип файла «${file.name}». Выбери PNG или JPG.` };
    }
    if (file.size === 0) return { title: `Файл «${file.name}» пустой.` };
    total += file.size;
    if (total > maxAttachmentBytes) {
      return { title: "Общий размер вложений не должен превышать 10 МБ." };
    }
    if (textExtensions.has(extension)) {
      let text: string;
      try {
        text = await readText(file);
      } catch {
        return { title: `Не удалось прочитать файл «${file.name}».` };
      }
      if (findPersonalData(text).length > 0) {
        return {
          title: "В текстовом файле найдены похожие на персональные данные номера.",
          description: "Удали данные клиента или замаскируй их перед отправкой.",
          duration: personalDataNoticeMs,
        };
      }
    }
  }
  return null;
}

/** Why a list reply cannot be shown at all. */
export const malformedListText = "ответ сервера без списка обращений";

const optionalText = (value: unknown) =>
  typeof value === "string" && value !== "" ? value : undefined;

function readAttachment(value: unknown): AppealAttachment | null {
  if (!isObject(value)) return null;
  return {
    filename: typeof value.filename === "string" ? value.filename : "",
    size: typeof value.size === "number" && Number.isFinite(value.size) ? value.size : Number.NaN,
    status: typeof value.status === "string" ? value.status : "",
  };
}

/**
 * The relay's `items` as the page can show them, or null when they are not a list. Entries that
 * are not objects or lack a finite time are left out; every other field is kept only when it has
 * the type the page shows (a size that is not a number becomes NaN and is not shown).
 */
export function readAppeals(items: unknown): Appeal[] | null {
  if (!Array.isArray(items)) return null;
  const out: Appeal[] = [];
  for (const item of items) {
    if (!isObject(item)) continue;
    if (typeof item.created_at !== "number" || !Number.isFinite(item.created_at)) continue;
    out.push({
      id: typeof item.id === "string" || typeof item.id === "number" ? String(item.id) : "",
      role: typeof item.role === "string" ? item.role : "",
      kind: typeof item.kind === "string" ? item.kind : "",
      category: optionalText(item.category),
      region: optionalText(item.region),
      created_at: item.created_at,
      text: typeof item.text === "string" ? item.text : "",
      attachments: Array.isArray(item.attachments)
        ? item.attachments.map(readAttachment).filter((a): a is AppealAttachment => a !== null)
        : undefined,
    });
  }
  return out;
}
