// The six steps of the help page and where their media live on the maker's server.
import {
  Files,
  Landmark,
  MousePointerClick,
  PencilLine,
  Printer,
  Zap,
  type LucideIcon,
} from "lucide-react";

import { serverOrigin } from "@/lib/bridge/serverOrigin";

/** One step of the broker's work. */
export interface HelpStep {
  icon: LucideIcon;
  title: string;
  text: string;
  /** File stem of the step's video on the server. */
  video: string;
  /** Caption of the video button. */
  videoNote: string;
}

/** Where the guide and the step videos lie on the maker's server. */
export const helpMediaBase = `${serverOrigin}/promo/help`;

/** The address of the broker's guide. */
export const guideUrl = `${helpMediaBase}/broker-guide.pdf`;

/** The address of a step's video. */
export function videoUrl(step: Pick<HelpStep, "video">): string {
  return `${helpMediaBase}/${step.video}.mp4`;
}

/** The six steps in order; steps 4 and 5 share one video. */
export const helpSteps: readonly HelpStep[] = [
  {
    icon: MousePointerClick,
    title: "Добавьте клиента",
    text: "Кнопка «Новый клиент» на канбане — ФИО и телефон. Карточка сразу появляется в колонке «Новый».",
    video: "stage-1-client",
    videoNote: "канбан и карточка",
  },
  {
    icon: Files,
    title: "Загрузите документы",
    text: "В карточке клиента — «Добавить документ», «Считать папку» или перетащите файлы на окно. Распознавание работает автоматически: паспорт, СНИЛС, ИНН и 2-НДФЛ читаются и подставляются в поля.",
    video: "stage-2-docs",
    videoNote: "импорт и распознавание",
  },
  {
    icon: PencilLine,
    title: "Проверьте анкетные данные",
    text: "Жёлтое — данных нет (уточнить у клиента), голубое — подставлено из документов (проверить). Статус каждого банка пересчитывается на лету.",
    video: "stage-3-form",
    videoNote: "поля, созаёмщики, готовность",
  },
  {
    icon: Landmark,
    title: "Выберите банки",
    text: "Справа — готовность по каждому банку и список «чего не хватает». Выбор банков для пакета запоминается — до следующего раза.",
    video: "stage-4-generate",
    videoNote: "выбор и формат",
  },
  {
    icon: Zap,
    title: "Сформируйте пакет",
    text: "Одна кнопка — все анкеты и согласия выбранных банков. Формат «С пометками» подсвечивает спорные поля прямо на бумаге; жёлтая плашка «Черновой пакет» честно скажет, если чего-то не хватает.",
    video: "stage-4-generate",
    videoNote: "черновой и готовый",
  },
  {
    icon: Printer,
    title: "Распечатайте и подпишите",
    text: "Печать всего пакета одной кнопкой. Подписи и даты остаются пустыми — клиент подписывает от руки, как требуют банки.",
    video: "stage-5-print",
    videoNote: "печать и подача",
  },
];
