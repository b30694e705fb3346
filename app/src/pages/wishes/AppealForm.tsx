// The form of a new support message: kind, topic and region of a wish, the text, attachments with
// the confirmation that they hold no client data, and the send button. Nothing leaves the computer
// until every check has passed; a refusal keeps what the broker typed.
import { useRef, useState, type ChangeEvent } from "react";
import { LifeBuoy, MessageSquarePlus, Paperclip, Send, X } from "lucide-react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { errorText } from "@/lib/bridge/commandApi";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/components/ui/select";
import { Textarea } from "@/components/ui/textarea";
import { sendAppeal, type AppealKind } from "@/lib/support/supportRelay";
import { trackEvent } from "@/lib/support/usageEvents";
import { cn } from "@/lib/format/classNames";
import {
  attachmentAccept,
  checkAttachments,
  findPersonalData,
  formatFileSize,
  personalDataNoticeMs,
  wishTopics,
  type Refusal,
} from "./supportRules";

const refuse = ({ title, description, duration }: Refusal) =>
  toast.error(title, { description, duration });

const texts: Record<
  AppealKind,
  { label: string; hint: string; placeholder: string; send: string; empty: string }
> = {
  question: {
    label: "Вопрос",
    hint: "Как пользоваться программой, что не работает, как сделать удобнее — пишите здесь. Версия и раздел приклеиваются сами.",
    placeholder: "Как распечатать пакет только для Сбера? В окне печати не вижу нужного принтера…",
    send: "Отправить вопрос",
    empty: "Опишите вопрос — пустое сообщение отправить не получится",
  },
  wish: {
    label: "Пожелание",
    hint: "Без персональных данных: телефонов, паспортов, ИНН — нам важна суть. Отправка с такими номерами заблокируется автоматически.",
    placeholder: "Добавьте банк «…»: принимает анкеты в эл. виде, работает по Новороссийску…",
    send: "Отправить пожелание",
    empty: "Опишите пожелание — пустую строку отправить не получится",
  },
};

function KindButton(props: {
  active: boolean;
  icon: typeof LifeBuoy;
  label: string;
  onClick: () => void;
}) {
  const Icon = props.icon;
  return (
    <Button
      type="button"
      variant={props.active ? "default" : "outline"}
      aria-pressed={props.active}
      className="flex-1"
      onClick={props.onClick}
    >
      <Icon />
      {props.label}
    </Button>
  );
}

interface AttachmentRowsProps {
  files: readonly File[];
  disabled: boolean;
  onRemove: (index: number) => void;
}

function AttachmentRows({ files, disabled, onRemove }: AttachmentRowsProps) {
  return (
    <ul aria-label="Выбранные вложения" className="flex flex-col gap-1.5">
      {files.map((file, index) => (
        <li
          key={`${index}:${file.name}`}
          className="flex items-center gap-2 rounded-md border border-border bg-secondary/50 px-2.5 py-1.5 text-sm"
        >
          <Paperclip className="size-3.5 shrink-0 text-muted-foreground" aria-hidden="true" />
          <span className="min-w-0 flex-1 truncate" title={file.name}>
            {file.name}
          </span>
          <span className="shrink-0 text-xs text-muted-foreground">
            {formatFileSize(file.size)}
          </span>
          <Button
            type="button"
            variant="ghost"
            size="icon-sm"
            className="size-6"
            aria-label={`Удалить файл ${file.name}`}
            disabled={disabled}
            onClick={() => onRemove(index)}
          >
            <X />
          </Button>
        </li>
      ))}
    </ul>
  );
}

/** The form card. `onSent` hears the kind of each message the relay accepted. */
export function AppealForm({ onSent }: { onSent: (kind: AppealKind) => void }) {
  const [kind, setKind] = useState<AppealKind>("question");
  const [topic, setTopic] = useState<string>(wishTopics[0]);
  const [region, setRegion] = useState("");
  const [text, setText] = useState("");
  const [attachments, setAttachments] = useState<File[]>([]);
  const [confirmed, setConfirmed] = useState(false);
  const [sending, setSending] = useState(false);
  // A second press while the first send is still under way sends nothing.
  const sendingRef = useRef(false);
  const copy = texts[kind];

  const addAttachments = async (event: ChangeEvent<HTMLInputElement>) => {
    const chosen = Array.from(event.target.files ?? []);
    // Emptied at once, so that choosing the same file again is a new choice.
    event.target.value = "";
    if (chosen.length === 0) return;
    const refusal = await checkAttachments(attachments, chosen);
    if (refusal) {
      refuse(refusal);
      return;
    }
    setAttachments((held) => [...held, ...chosen]);
    setConfirmed(false);
  };

  const removeAttachment = (index: number) => {
    setAttachments((held) => held.filter((_, i) => i !== index));
    setConfirmed(false);
  };

  const submitAppeal = async () => {
    if (sendingRef.current) return;
    if (text.trim() === "") {
      refuse({ title: copy.empty });
      return;
    }
    // The region is checked in question mode too: it keeps what was typed in wish mode.
    const found = findPersonalData(`${text} ${region}`);
    if (found.length > 0) {
      refuse({
        title: `В тексте похожие на персональные данные: ${found.join(", ")}.`,
        description: "Удалите их — суть вопроса или пожелания без номеров нам полностью понятна.",
        duration: personalDataNoticeMs,
      });
      return;
    }
    if (attachments.length > 0 && !confirmed) {
      refuse({ title: "Подтверди, что во вложениях нет данных клиентов." });
      return;
    }
    sendingRef.current = true;
    setSending(true);
    const sentKind = kind;
    try {
      const wishRegion = region.trim();
      await sendAppeal({
        kind: sentKind,
        text: text.trim(),
        category: sentKind === "wish" ? topic : undefined,
        region: sentKind === "wish" && wishRegion !== "" ? wishRegion : undefined,
        attachments,
        confirmNoPdn: confirmed,
      });
      trackEvent("appeal-sent", sentKind);
      setText("");
      setRegion("");
      setAttachments([]);
      setConfirmed(false);
      onSent(sentKind);
    } catch (reason) {
      toast.error("Не удалось отправить", { description: errorText(reason) });
    } finally {
      sendingRef.current = false;
      setSending(false);
    }
  };

  const blocked = sending || (attachments.length > 0 && !confirmed);

  return (
    <div className="flex flex-col gap-4 rounded-xl border border-border bg-card p-5 shadow-xs">
      <div className="flex gap-2">
        <KindButton
          active={kind === "question"}
          icon={LifeBuoy}
          label="Вопрос"
          onClick={() => setKind("question")}
        />
        <KindButton
          active={kind === "wish"}
          icon={MessageSquarePlus}
          label="Пожелание"
          onClick={() => setKind("wish")}
        />
      </div>

      {kind === "wish" && (
        <>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="wish-topic">Тема</Label>
            <Select value={topic} onValueChange={setTopic}>
              <SelectTrigger id="wish-topic" className="w-full">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {wishTopics.map((name) => (
                  <SelectItem key={name} value={name}>
                    {name}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="wish-region">
              Регион <span className="font-normal text-muted-foreground">(необязательно)</span>
            </Label>
            <Input
              id="wish-region"
              value={region}
              placeholder="Новороссийск, Краснодарский край"
              onChange={(event) => setRegion(event.target.value)}
            />
            <p className="text-xs text-muted-foreground">
              В разных регионах — свои банки: по регионам видно, что добавлять в первую очередь.
            </p>
          </div>
        </>
      )}

      <div className="flex flex-col gap-1.5">
        <Label htmlFor="appeal-text">{copy.label}</Label>
        <p className="text-xs text-muted-foreground">{copy.hint}</p>
        <Textarea
          id="appeal-text"
          value={text}
          placeholder={copy.placeholder}
          className="min-h-[96px]"
          onChange={(event) => setText(event.target.value)}
        />
      </div>

      <div className="flex flex-col gap-2">
        <label
          className={cn(
            "inline-flex w-fit cursor-pointer items-center gap-2 rounded-md border border-border bg-background px-3 py-1.5 text-sm font-medium shadow-xs hover:bg-accent focus-within:ring-[3px] focus-within:ring-ring/50",
            sending && "pointer-events-none opacity-50",
          )}
        >
          <Paperclip className="size-4" aria-hidden="true" />
          Прикрепить файл
          <input
            type="file"
            multiple
            accept={attachmentAccept}
            aria-label="Выбрать скриншоты или технические файлы"
            className="sr-only"
            disabled={sending}
            onChange={(event) => void addAttachments(event)}
          />
        </label>
        {/* Lines break only between the limits, never inside one. */}
        <p className="text-xs text-muted-foreground">
          PNG, JPG, TXT или LOG · <span className="whitespace-nowrap">до 3 файлов</span> ·{" "}
          <span className="whitespace-nowrap">общий размер до 10 МБ.</span>
        </p>
      </div>

      {attachments.length > 0 && (
        <div className="flex flex-col gap-3">
          <AttachmentRows files={attachments} disabled={sending} onRemove={removeAttachment} />
          <label className="flex items-start gap-2.5 rounded-md border border-[hsl(var(--hl-yellow-bd))] bg-[hsl(var(--hl-yellow-bg))]/50 p-3 text-sm">
            <input
              type="checkbox"
              className="mt-0.5 size-4 shrink-0 accent-[hsl(var(--primary))]"
              checked={confirmed}
              disabled={sending}
              onChange={(event) => setConfirmed(event.target.checked)}
            />
            <span>
              Подтверждаю: во вложениях нет персональных данных клиентов. Перед отправкой я
              замаскировал их на скриншотах.
            </span>
          </label>
          <p className="text-xs text-muted-foreground">
            Файлы отправятся по защищённому соединению на сервер поддержки и в Telegram-чат
            поддержки. Копии на сервере удаляются не позднее 30 дней; в Telegram — при удалении
            сообщения из чата.
          </p>
        </div>
      )}

      <Button
        type="button"
        className="w-full"
        disabled={blocked}
        onClick={() => void submitAppeal()}
      >
        <Send />
        {sending ? "Отправка…" : copy.send}
      </Button>
    </div>
  );
}
