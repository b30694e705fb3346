// The help page: six steps from a new client to a printed package, each with a short video from
// the maker's server, the deal stages, and the broker's guide (a PDF on the server, opened in
// the system's browser). Nothing is fetched until the broker opens the guide or plays a video.
import { useState, type ReactNode } from "react";
import { Link } from "react-router";
import {
  BookOpen,
  ChevronDown,
  FileDown,
  FolderOpen,
  LifeBuoy,
  Lightbulb,
  MessageSquarePlus,
  Milestone,
  Play,
  ShieldCheck,
} from "lucide-react";
import { toast } from "sonner";

import { openExternalUrl } from "@/lib/bridge/commandApi";
import { openedNothing, openingCause } from "@/lib/bridge/openFailures";
import { guideUrl, helpSteps, videoUrl, type HelpStep } from "./help/helpSteps";
import { videoFailure, videoFailureNotice } from "./help/videoFailure";

/**
 * Opens the broker's guide in the system's browser; says so when that fails, naming what to
 * install when there is no browser.
 */
export async function openGuide(): Promise<void> {
  try {
    await openExternalUrl(guideUrl);
  } catch (reason) {
    toast.error("Не удалось открыть руководство", {
      description: openedNothing(reason)
        ? openingCause(reason)
        : "Попробуйте позже или напишите в «Поддержку».",
    });
  }
}

const stages: readonly [string, string][] = [
  ["Новый", " — клиент заведён, документов пока нет."],
  ["Документы", " — собираете и проверяете документы (импорт + OCR)."],
  ["Пакет готов", " — анкеты сформированы, можно печатать и подавать."],
  ["Подано в банки", " — заявки отправлены, ждём решения банка."],
  ["Одобрено", " — банк одобрил кредит, готовитесь к сделке."],
  ["Сделка", " — кредит выдан, карточка закрыта."],
];

function StepCard(props: {
  step: HelpStep;
  position: number;
  open: boolean;
  onOpen(): void;
  onClose(): void;
  onFailed(): void;
}) {
  const { step, position, open } = props;
  const Icon = step.icon;
  return (
    <li className="flex gap-3 rounded-xl border border-border bg-card p-4 shadow-sm">
      <span className="flex size-7 shrink-0 items-center justify-center rounded-md bg-primary text-sm font-bold text-primary-foreground">
        {position + 1}
      </span>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <Icon size={14} className="shrink-0 text-muted-foreground" />
          <h3 className="text-[14px] font-bold">{step.title}</h3>
        </div>
        <p className="mt-1 text-[12.5px] leading-5 text-muted-foreground">{step.text}</p>
        <div className="mt-2.5">
          {open ? (
            <div className="flex flex-col items-start gap-1.5">
              <video
                controls
                preload="none"
                src={videoUrl(step)}
                onError={props.onFailed}
                aria-label={`Видео шага: ${step.title}`}
                className="w-full max-w-[560px] rounded-lg bg-black"
              />
              <button
                type="button"
                onClick={props.onClose}
                className="text-xs text-muted-foreground underline"
              >
                Скрыть видео
              </button>
            </div>
          ) : (
            <button
              type="button"
              onClick={props.onOpen}
              className="inline-flex items-center gap-1.5 rounded-md border border-dashed border-[#1864ab]/50 px-2.5 py-1 text-xs font-medium text-[#1864ab] hover:bg-[#e7f5ff]"
            >
              <Play size={12} />
              Видео шага · {step.videoNote}
              <ChevronDown size={12} className="opacity-60" />
            </button>
          )}
        </div>
      </div>
    </li>
  );
}

function SideBox(props: {
  icon: typeof BookOpen;
  title: string;
  tone?: "green" | "blue" | "dashed";
  children: ReactNode;
}) {
  const Icon = props.icon;
  const frame =
    props.tone === "green"
      ? "border-[#12b886]/40 bg-[#ebfbee]"
      : props.tone === "blue"
        ? "border-[#339af0]/40 bg-[#e7f5ff]"
        : props.tone === "dashed"
          ? "border-dashed border-border bg-muted/60"
          : "border-border bg-card";
  const titleColour =
    props.tone === "green" ? "text-[#087f5b]" : props.tone === "blue" ? "text-[#1864ab]" : "";
  return (
    <section className={`rounded-xl border p-4 shadow-sm ${frame}`}>
      <h3 className={`flex items-center gap-2 text-sm font-bold ${titleColour}`}>
        <Icon size={15} className="shrink-0" />
        {props.title}
      </h3>
      <div className="mt-2 flex flex-col gap-2 text-xs leading-5 text-muted-foreground">
        {props.children}
      </div>
    </section>
  );
}

/** The help page. */
export default function Help() {
  // The open video: the step's file stem and its position, so that steps 4 and 5 open apart.
  const [openVideo, setOpenVideo] = useState<string | null>(null);
  const keyOf = (step: HelpStep, position: number) => `${step.video}${position}`;

  // The player closes at once; its notice follows once the server has told why.
  const videoFailed = (step: HelpStep) => {
    setOpenVideo(null);
    void videoFailure(videoUrl(step)).then((failure) => {
      const notice = videoFailureNotice(failure);
      toast(notice.title, { description: notice.description });
    });
  };

  return (
    <div className="h-full overflow-y-auto">
      <header className="px-6 py-4">
        <h1 className="flex items-center gap-2 text-[19px] font-extrabold">
          <BookOpen size={19} className="text-muted-foreground" />
          Как работать с «Веллумарком»
        </h1>
        <p className="mt-1 text-[13px] text-muted-foreground">
          Шесть шагов от нового клиента до пакета документов в банк — у каждого шага есть короткое
          видео-схема, а весь рабочий процесс расписан в подробном руководстве (PDF).
        </p>
      </header>

      <div className="mx-auto flex max-w-[1100px] flex-col gap-4 px-6 pb-8 pt-5">
        <section className="flex flex-wrap items-center gap-4 rounded-xl border border-[#1864ab]/40 bg-[#e7f5ff] p-4">
          <FileDown size={28} className="shrink-0 text-[#1864ab]" />
          <div className="min-w-[240px] flex-1">
            <h2 className="text-[14px] font-bold text-[#1864ab]">
              Подробное руководство брокера — PDF
            </h2>
            <p className="mt-1 text-xs leading-5 text-[#1c3d5a]">
              19 страниц: каждый шаг и нюанс, работа с документами и анкетами, печать, частые
              вопросы и памятка перед подачей в банк. Оглавление кликабельное — переходите сразу к
              нужному разделу. Файл можно открыть на любом устройстве.
            </p>
          </div>
          <button
            type="button"
            onClick={() => void openGuide()}
            className="inline-flex h-10 shrink-0 items-center gap-2 rounded-md bg-[#1864ab] px-4 text-sm font-semibold text-white hover:bg-[#1864ab]/90"
          >
            <FileDown size={16} />
            Открыть руководство (PDF)
          </button>
        </section>

        <div className="grid gap-4 lg:grid-cols-[minmax(0,1fr)_300px]">
          <ol className="flex flex-col gap-3" aria-label="Шаги работы">
            {helpSteps.map((step, position) => (
              <StepCard
                key={position}
                step={step}
                position={position}
                open={openVideo === keyOf(step, position)}
                onOpen={() => setOpenVideo(keyOf(step, position))}
                onClose={() => setOpenVideo(null)}
                onFailed={() => videoFailed(step)}
              />
            ))}
          </ol>

          <section className="rounded-xl border border-border bg-card p-4 shadow-sm lg:col-start-1">
            <h2 className="flex items-center gap-2 text-sm font-bold">
              <Milestone size={15} className="text-muted-foreground" />
              Этапы карточки клиента
            </h2>
            <ol className="mt-2 flex list-decimal flex-col gap-1 pl-5 text-[13px]">
              {stages.map(([name, text]) => (
                <li key={name}>
                  <b>{name}</b>
                  {text}
                </li>
              ))}
            </ol>
            <p className="mt-3 text-xs leading-5 text-muted-foreground">
              Каждый переход записывается в историю карточки: «Этап „Документы“ → „Пакет готов“»
              либо «Возвращён на этап …», если клиент вернулся на предыдущий шаг.
            </p>
            <p className="mt-2 text-xs leading-5 text-muted-foreground">
              Важно: этап «Пакет готов» выставляется только когда у выбранных банков заполнены
              обязательные поля. Иначе пакет собирается как «Черновой» — это видно по плашке.
            </p>
          </section>

          <aside className="flex flex-col gap-3 lg:col-start-2 lg:row-span-2 lg:row-start-1">
            <SideBox icon={FolderOpen} title="Куда падают файлы">
              <p>
                При формировании пакета привяжите папку на компьютере или в облаке с синхронизацией
                — файлы клиента запишутся туда сами, в подпапку клиента.
              </p>
              <p className="rounded-md bg-[#fff9db] px-2.5 py-2 text-[#7a5b00]">
                ⚠ По 152-ФЗ ПДн граждан РФ нельзя хранить в зарубежных облаках (Google Drive,
                Dropbox и т.п.). Мы рекомендуем пользоваться локальными папками на этом устройстве,
                Яндекс.Диском либо любым другим хранилищем, серверы которого расположены на
                территории Российской Федерации.
              </p>
            </SideBox>
            <SideBox icon={ShieldCheck} title="ПДн под защитой" tone="green">
              <p>
                Всё работает локально: данные клиентов не уходят к разработчику (наружу — только
                технические данные для защиты сервиса), база хранится файлом на этом компьютере —
                шифрование базы в планах.
              </p>
            </SideBox>
            <SideBox icon={Lightbulb} title="Подсказки">
              <ul className="flex flex-col gap-1">
                <li>— красный бейдж «2-НДФЛ: N дн» — справка скоро протухнет, спросите свежую;</li>
                <li>— жёлтый статус банка не блокирует печать остальных;</li>
                <li>
                  — карточки перетаскиваются мышью по колонкам или двигаются стрелками на самой
                  карточке.
                </li>
              </ul>
            </SideBox>
            <SideBox icon={LifeBuoy} title="Вопросы и помощь" tone="blue">
              <p>
                Не нашли ответ — напишите вопрос в разделе «Поддержка»: сообщение уйдёт разработчику
                напрямую из приложения, ответ появится там же — всё внутри приложения, ничего
                устанавливать не нужно.
              </p>
              <Link
                to="/wishes"
                className="self-start rounded-md bg-[#1864ab] px-3 py-1.5 text-xs font-semibold text-white hover:bg-[#1864ab]/90"
              >
                Открыть «Поддержку»
              </Link>
            </SideBox>
            <SideBox icon={MessageSquarePlus} title="Чего не хватает?" tone="dashed">
              <p>
                Напишите в разделе «Пожелания»: какой банк добавить, что удобнее сделать в
                интерфейсе. Регион тоже укажите — в разных регионах свои банки.
              </p>
            </SideBox>
          </aside>
        </div>
      </div>
    </div>
  );
}
