import { useEffect, useRef, useState } from "react";
import { Outlet, Route, Routes, useLocation } from "react-router";
import { LoaderCircle } from "lucide-react";
import { toast } from "sonner";

import { Sidebar } from "@/components/Sidebar";
import { Toaster } from "@/components/ui/sonner";
import { trackEvent } from "@/lib/support/usageEvents";
import Banks from "@/pages/Banks";
import ClientPage from "@/pages/ClientPage";
import Clients from "@/pages/Clients";
import GeneratePage from "@/pages/GeneratePage";
import Help from "@/pages/Help";
import Kanban from "@/pages/Kanban";
import Settings from "@/pages/Settings";
import { RestoreFromStart } from "@/pages/settings/RestoreFromStart";
import Wishes from "@/pages/Wishes";
import { PackNoticeBanner, UpdateBanner, usePackSync } from "@/banners";
import { firstWord } from "@/lib/clients/clientCard";
import {
  isClientsLoaded,
  listCards,
  loadClients,
  subscribeClients,
} from "@/lib/clients/clientStore";
import { errorText, getStorageState } from "@/lib/bridge/commandApi";
import { todayKey } from "@/lib/format/dates";
import { dueReminders } from "@/lib/clients/reminders";
import { flushSaves } from "@/lib/clients/saveQueue";
import { listenWindowDrops } from "@/lib/bridge/windowDrops";

const remindersToastKeyPrefix = "vellumark-reminders-toast-";
/**
 * How often the frame looks for the day's due reminders besides every change of the cards. The
 * program stays open for days; this is what finds a reminder that falls due when the date changes
 * while nobody touches a card. The toast comes once a day, so the look is cheap and a few minutes
 * late is soon enough: shorter gains nothing; longer, the day's reminders come later in the morning.
 */
export const remindersIntervalMs = 300_000;
/**
 * How long the day's reminders toast stays: it names up to three clients with what to do for
 * each, more than the library's few seconds leave time to read.
 */
export const remindersToastMs = 12_000;

/** Files dropped where no page takes them were taken out of the queue and not imported. */
function dropNotTaken(): void {
  toast("Файлы не добавлены", {
    description: "Перетащите файлы на открытую карточку клиента — они попадут в её документы.",
  });
}

/** Page-level actions, kept in one object so that tests can watch them. */
export const page = {
  reload: () => window.location.reload(),
};

/** Raises the day's reminders toast once per local day; any failure ends the check silently. */
function checkReminders(): void {
  try {
    const key = remindersToastKeyPrefix + todayKey();
    if (localStorage.getItem(key)) return;
    const due = dueReminders(listCards());
    if (due.length === 0) return;
    localStorage.setItem(key, String(Date.now()));
    const shown = due
      .slice(0, 3)
      .map(({ client, reminder }) => `${firstWord(client.name)}: ${reminder.note}`)
      .join(" · ");
    toast.info(`Напоминания сегодня: ${due.length}`, {
      description: due.length > 3 ? `${shown}…` : shown,
      duration: remindersToastMs,
    });
  } catch {
    // Storage unavailable or a malformed card: no toast this time.
  }
}

/**
 * How often the start screen asks the core whether it is checking the database before bringing it
 * up to this version's schema. That check reads the whole base and may take minutes on a large
 * one and a slow disk, and only then does the client list come. The question is a task the core
 * answers beside the check, and costs nothing: shorter gains nothing a person sees; longer, the
 * screen would say "Открываю" for that long into a check.
 */
export const storageStatePollMs = 1_000;

/** Whether the core is checking the database before its schema steps, asked while the screen shows. */
function useDatabaseCheck(): boolean {
  const [checking, setChecking] = useState(false);
  useEffect(() => {
    let gone = false;
    const ask = () => {
      getStorageState().then(
        (state) => {
          if (!gone) setChecking(state?.checking === true);
        },
        () => undefined,
      );
    };
    const timer = window.setInterval(ask, storageStatePollMs);
    return () => {
      gone = true;
      window.clearInterval(timer);
    };
  }, []);
  return checking;
}

function LoadingScreen() {
  const checking = useDatabaseCheck();
  return (
    <div
      data-testid="loading-screen"
      className="flex h-screen items-center justify-center gap-3 px-6 text-muted-foreground"
    >
      <LoaderCircle size={20} className="shrink-0 animate-spin" />
      {checking ? (
        <div className="max-w-md">
          <div className="text-sm">Проверяю базу перед обновлением до новой версии…</div>
          <div className="mt-1 text-xs">
            Большая база на медленном диске проверяется несколько минут. Не закрывайте программу —
            клиенты откроются, когда проверка закончится.
          </div>
        </div>
      ) : (
        <span className="text-sm">Открываю локальную базу…</span>
      )}
    </div>
  );
}

function FailureScreen({ message }: { message: string }) {
  return (
    <div className="flex h-screen flex-col items-center justify-center gap-3 px-6 text-center">
      <div className="text-sm font-semibold">Не удалось открыть базу данных</div>
      <div className="max-w-md text-xs text-muted-foreground">{message}</div>
      <button
        type="button"
        className="text-sm text-primary underline"
        onClick={() => page.reload()}
      >
        Повторить
      </button>
      <RestoreFromStart />
    </div>
  );
}

/** The frame around every page: start gate, sidebar, banners, workspace and toasts. */
function AppShell() {
  const [loading, setLoading] = useState(() => !isClientsLoaded());
  const [error, setError] = useState<string | null>(null);
  const mounted = useRef(false);
  const started = useRef(false);
  const location = useLocation();
  const lastTracked = useRef<string | null>(null);

  usePackSync();

  // Start-up work runs once per page load; the list goes out with the read of the pack cache,
  // which the pack sync starts (usePackSync).
  useEffect(() => {
    mounted.current = true;
    if (!started.current) {
      started.current = true;
      if (!isClientsLoaded()) {
        loadClients().then(
          () => {
            if (mounted.current) setLoading(false);
          },
          (reason: unknown) => {
            if (!mounted.current) return;
            setError(errorText(reason));
            setLoading(false);
          },
        );
      }
    }
    return () => {
      mounted.current = false;
    };
  }, []);

  // One listener of the window's drags for the whole page; the card page registers its own
  // handler, and a drop anywhere else is taken and discarded.
  useEffect(() => {
    let stop: (() => void) | undefined;
    let gone = false;
    void listenWindowDrops(dropNotTaken).then((end) => {
      if (gone) end();
      else stop = end;
    });
    return () => {
      gone = true;
      stop?.();
    };
  }, []);

  // Cards still waiting for their quiet time are sent when the page goes away.
  useEffect(() => {
    window.addEventListener("pagehide", flushSaves);
    window.addEventListener("beforeunload", flushSaves);
    return () => {
      window.removeEventListener("pagehide", flushSaves);
      window.removeEventListener("beforeunload", flushSaves);
    };
  }, []);

  const shown = !loading && error === null;

  useEffect(() => {
    if (!shown) return;
    checkReminders();
    const unsubscribe = subscribeClients(checkReminders);
    const timer = window.setInterval(checkReminders, remindersIntervalMs);
    return () => {
      unsubscribe();
      window.clearInterval(timer);
    };
  }, [shown]);

  useEffect(() => {
    if (lastTracked.current === location.pathname) return;
    lastTracked.current = location.pathname;
    trackEvent("page", location.pathname);
  }, [location.pathname]);

  if (loading) return <LoadingScreen />;
  if (error !== null) return <FailureScreen message={error} />;

  return (
    <>
      <div className="flex h-screen overflow-hidden">
        <Sidebar />
        <div className="flex min-w-0 flex-1 flex-col">
          <UpdateBanner />
          <PackNoticeBanner />
          <main className="app-workspace min-h-0 min-w-0 flex-1 overflow-hidden">
            <Outlet />
          </main>
        </div>
      </div>
      <Toaster position="bottom-right" richColors />
    </>
  );
}

/** The route table: every page inside the frame; any path without a page of its own shows the board. */
function App() {
  return (
    <Routes>
      <Route element={<AppShell />}>
        <Route path="/" element={<Kanban />} />
        <Route path="/kanban" element={<Kanban />} />
        <Route path="/clients" element={<Clients />} />
        <Route path="/banks" element={<Banks />} />
        <Route path="/client/:id" element={<ClientPage />} />
        <Route path="/client/:id/generate" element={<GeneratePage />} />
        <Route path="/settings" element={<Settings />} />
        <Route path="/help" element={<Help />} />
        <Route path="/wishes" element={<Wishes />} />
        <Route path="*" element={<Kanban />} />
      </Route>
    </Routes>
  );
}

export default App;
