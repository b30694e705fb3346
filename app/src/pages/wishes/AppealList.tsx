// The left column of the support page: this device's messages and the maker's answers. Every text
// in it comes from the relay and is shown as plain text with its line breaks, never as markup.
import { Inbox, Paperclip, RefreshCw } from "lucide-react";

import { Button } from "@/components/ui/button";
import type { Appeal, AppealAttachment } from "@/lib/support/supportRelay";
import { cn } from "@/lib/format/classNames";
import { formatAppealTime, formatFileSize, wishTopicBadge } from "./supportRules";

/** Long words and addresses wrap instead of widening the column. */
const serverTextClass = "whitespace-pre-wrap [overflow-wrap:anywhere]";

function AttachmentChip({ attachment }: { attachment: AppealAttachment }) {
  const known = Number.isFinite(attachment.size) && attachment.size >= 0;
  return (
    <li className="inline-flex max-w-full items-center gap-1.5 rounded-md border border-border bg-secondary/60 px-2 py-1 text-xs">
      <Paperclip className="size-3.5 shrink-0 text-muted-foreground" aria-hidden="true" />
      <span className={serverTextClass}>
        {attachment.filename}
        {known && ` · ${formatFileSize(attachment.size)}`}
      </span>
      {attachment.status === "expired" && (
        <span className="shrink-0 text-destructive">· не доставлен</span>
      )}
    </li>
  );
}

function AppealCard({ appeal }: { appeal: Appeal }) {
  const fromMaker = appeal.role === "bot";
  const isQuestion = appeal.kind === "question";
  const ownWish = !fromMaker && !isQuestion;
  return (
    <article
      data-appeal-id={appeal.id}
      className={cn(
        "sheet-in rounded-lg border bg-card p-4 shadow-xs",
        fromMaker ? "border-[#63e6be] ring-1 ring-[#63e6be]/40" : "border-border",
      )}
    >
      <div className="flex items-start gap-3">
        <div className="flex min-w-0 flex-1 flex-wrap gap-1.5">
          <span className={fromMaker ? "badge-green" : "badge-gray"}>
            {fromMaker ? "Разработчик" : "Вы"}
          </span>
          <span className={isQuestion ? "badge-blue" : "badge-yellow"}>
            {isQuestion ? "вопрос" : "пожелание"}
          </span>
          {ownWish && appeal.category && (
            <span className={cn(wishTopicBadge(appeal.category), serverTextClass)}>
              {appeal.category}
            </span>
          )}
          {ownWish && appeal.region && (
            <span className={cn("badge-gray", serverTextClass)}>{appeal.region}</span>
          )}
        </div>
        <time className="shrink-0 text-xs text-muted-foreground">
          {formatAppealTime(appeal.created_at)}
        </time>
      </div>
      <p className={cn("mt-2.5 text-sm leading-relaxed", serverTextClass)}>{appeal.text}</p>
      {appeal.attachments && appeal.attachments.length > 0 && (
        <ul aria-label="Вложения обращения" className="mt-3 flex flex-wrap gap-1.5">
          {appeal.attachments.map((attachment, index) => (
            <AttachmentChip key={index} attachment={attachment} />
          ))}
        </ul>
      )}
    </article>
  );
}

interface AppealListProps {
  items: readonly Appeal[];
  error: string | null;
  onRefresh: () => void;
}

/** The heading with its refresh button, the error box, and the messages or the empty state. */
export function AppealList({ items, error, onRefresh }: AppealListProps) {
  return (
    <section aria-labelledby="appeals-heading" className="flex min-w-0 flex-col gap-3">
      <div className="flex items-center gap-2">
        <h2 id="appeals-heading" className="mr-auto text-base font-semibold">
          Мои обращения и ответы
        </h2>
        <Button variant="ghost" size="sm" onClick={onRefresh}>
          <RefreshCw />
          Обновить
        </Button>
      </div>
      {error !== null && (
        <div
          role="alert"
          className={cn(
            "rounded-lg border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm text-destructive",
            serverTextClass,
          )}
        >
          Не удалось загрузить обращения: {error}
        </div>
      )}
      {items.length === 0 && error === null && (
        <div className="flex flex-col items-center gap-2 rounded-lg border-2 border-dashed border-border px-6 py-10 text-center text-sm text-muted-foreground">
          <Inbox className="size-6" aria-hidden="true" />
          Обращений пока нет — задайте вопрос или отправьте пожелание справа.
        </div>
      )}
      {items.length > 0 && (
        <div data-testid="appeal-list" className="flex flex-col gap-2.5">
          {items.map((appeal, index) => (
            <AppealCard key={`${index}:${appeal.id}`} appeal={appeal} />
          ))}
        </div>
      )}
    </section>
  );
}
