// The support page: the broker asks the maker a question or sends a wish, and reads the answers,
// without leaving the program. The list of this device's messages is fetched when the page opens,
// every 45 seconds while it stays open, on "Обновить" and after each message sent. A poll lets
// its turn pass while a fetch of the list is still under way (a device's registration can take a
// while), so that slow answers never pile up.
import { useCallback, useEffect, useRef, useState } from "react";
import { CircleCheck, Inbox, ShieldCheck } from "lucide-react";

import { Button } from "@/components/ui/button";
import { errorText } from "@/lib/bridge/commandApi";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { listAppeals, registering, type Appeal, type AppealKind } from "@/lib/support/supportRelay";
import { AppealForm } from "./wishes/AppealForm";
import { AppealList } from "./wishes/AppealList";
import { malformedListText, readAppeals } from "./wishes/supportRules";

/**
 * How often the open page asks the relay for this device's messages and answers. The answers are
 * written by people, so one shows up within a minute of being written while the broker keeps the
 * page open; shorter would only load the relay with every open page; longer would keep an awaited
 * answer out of sight for longer.
 */
export const appealPollMs = 45_000;

const sentTexts: Record<AppealKind, string> = {
  question:
    "Вопрос ушёл разработчику. Ответ появится в списке «Мои обращения и ответы» — приходите за ним сюда или просто обновите страницу.",
  wish: "Пожелание принято — спасибо! Если понадобится ответ или уточнение, он появится в списке слева.",
};

function SentDialog({ kind, onClose }: { kind: AppealKind | null; onClose: () => void }) {
  return (
    <Dialog open={kind !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="sm:max-w-[420px]">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <CircleCheck className="size-5 text-[#2b8a3e]" aria-hidden="true" />
            Сообщение отправлено
          </DialogTitle>
        </DialogHeader>
        <DialogDescription className="leading-relaxed">
          {kind ? sentTexts[kind] : ""}
        </DialogDescription>
        <DialogFooter>
          <Button onClick={onClose}>Понятно</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function InfoCard(props: { icon: typeof Inbox; title: string; text: string; green?: boolean }) {
  const Icon = props.icon;
  return (
    <div
      className={
        props.green
          ? "rounded-xl border border-[#8ce99a] bg-[#ebfbee] p-4 text-[#1b4332]"
          : "rounded-xl border border-border bg-card p-4"
      }
    >
      <div className="flex items-center gap-2 text-sm font-semibold">
        <Icon className="size-4 shrink-0" aria-hidden="true" />
        {props.title}
      </div>
      <p
        className={
          props.green
            ? "mt-1.5 text-xs leading-5"
            : "mt-1.5 text-xs leading-5 text-muted-foreground"
        }
      >
        {props.text}
      </p>
    </div>
  );
}

/** The support page. */
export default function WishesPage() {
  const [items, setItems] = useState<Appeal[]>([]);
  const [listError, setListError] = useState<string | null>(null);
  const [sentKind, setSentKind] = useState<AppealKind | null>(null);
  const alive = useRef(true);
  const loading = useRef(0);

  // A failure, or a reply the page cannot read as a list, keeps the items shown so far.
  const loadAppeals = useCallback(async () => {
    loading.current++;
    try {
      const shown = readAppeals(await listAppeals());
      if (!alive.current) return;
      if (shown === null) {
        setListError(malformedListText);
        return;
      }
      setItems(shown);
      setListError(null);
    } catch (reason) {
      if (alive.current) setListError(errorText(reason));
    } finally {
      loading.current--;
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    // The list's state changes only after the relay has answered, never within the effect itself.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    void loadAppeals();
    const timer = window.setInterval(() => {
      if (loading.current > 0 || registering()) return;
      void loadAppeals();
    }, appealPollMs);
    return () => {
      alive.current = false;
      window.clearInterval(timer);
    };
  }, [loadAppeals]);

  const sent = useCallback(
    (kind: AppealKind) => {
      setSentKind(kind);
      void loadAppeals();
    },
    [loadAppeals],
  );

  return (
    <div className="h-full overflow-y-auto">
      <div className="flex flex-col gap-5 px-6 py-5">
        <header className="flex flex-col gap-1.5">
          <div className="flex items-center gap-3">
            <h1 className="text-xl font-semibold">Поддержка</h1>
            {items.length > 0 && (
              <span data-testid="appeal-count" className="badge-blue">
                {items.length}
              </span>
            )}
          </div>
          <p className="max-w-3xl text-sm text-muted-foreground">
            Вопрос о программе или пожелание — напрямую разработчику. Ответы появляются в списке
            ниже — всё внутри приложения, ничего устанавливать не нужно.
          </p>
        </header>

        <div className="flex flex-col gap-5 lg:grid lg:grid-cols-[minmax(0,1fr)_400px] lg:items-start">
          <AppealList items={items} error={listError} onRefresh={() => void loadAppeals()} />
          <div className="flex flex-col gap-4">
            <AppealForm onSent={sent} />
            <InfoCard
              green
              icon={ShieldCheck}
              title="Без персональных данных"
              text="Не отправляйте оригиналы анкет и документы клиентов. Вложения — только скриншоты с замаскированными полями или технические логи без ФИО, паспортов и телефонов."
            />
            <InfoCard
              icon={Inbox}
              title="Куда уходят сообщения"
              text="Текст и вложения идут по HTTPS на сервер поддержки в России и в закрытый Telegram-чат поддержки. Ответ появится в списке слева. Файлы в очереди сервера удаляются через 30 дней; копии в Telegram хранятся до удаления в чате."
            />
          </div>
        </div>
      </div>

      <SentDialog kind={sentKind} onClose={() => setSentKind(null)} />
    </div>
  );
}
