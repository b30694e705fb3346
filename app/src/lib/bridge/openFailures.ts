// The core's openings of folders, files and links fail in two ways: the path or link was refused
// (or is gone), or it reached the desktop and nothing opened it. The second kind begins with the
// core's one prefix and names the cause and what to install or do ("не удалось открыть папку: нет
// программы для папок — установите файловый менеджер …"); a page shows that text as it is. The core
// names the prefix as kNothingOpenedPrefix in core/src/desktop/opener.h; the core's `shared_facts`
// test holds the two to each other.
import { asSentence } from "@/lib/format/sentence";
import { errorText } from "./commandApi";
import type { Notice } from "./network";

const nothingOpenedPrefix = "не удалось открыть ";

/** True when the opening reached the desktop and nothing opened it. */
export function openedNothing(reason: unknown): boolean {
  return errorText(reason).startsWith(nothingOpenedPrefix);
}

/**
 * The cause of an opening that opened nothing, as a sentence under a title that already says
 * what did not open: "Нет программы для папок — установите …". Any other failure as it is.
 */
export function openingCause(reason: unknown): string {
  const text = errorText(reason);
  if (!openedNothing(text)) return text;
  const colon = text.indexOf(": ");
  return asSentence(colon < 0 ? text : text.slice(colon + 2));
}

/**
 * What a folder that was not shown tells the broker: "Не удалось открыть папку" with the core's
 * words when nothing could show it, otherwise "Папка не найдена" with `missing` (the core's words
 * when not given).
 */
export function folderNotShown(reason: unknown, missing?: string): Notice {
  if (openedNothing(reason)) {
    return { title: "Не удалось открыть папку", description: openingCause(reason) };
  }
  return { title: "Папка не найдена", description: missing ?? errorText(reason) };
}
