import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { toast } from "sonner";

import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/test/fakeBridge";
import { packSyncIntervalMs, updateCheckIntervalMs } from "@/banners";
import type { UpdateManifest } from "@/lib/bridge/commandApi";
import psbPack from "@/lib/catalogue/banks/psb/pack.json";
import sovcomPack from "@/lib/catalogue/banks/sovcom/pack.json";
import tkbPack from "@/lib/catalogue/banks/tkb/pack.json";
import vtbPack from "@/lib/catalogue/banks/vtb/pack.json";

type Handlers = Parameters<typeof installFakeBridge>[0];

const appInfo = { name: "Веллумарк", version: "0.2.10", platform: "linux" };

/** Answers of a healthy core with no clients, no update and nothing new on the shelf. */
const healthyCore = (): Handlers => ({
  list_clients: () => [],
  get_app_info: () => appInfo,
  get_setting: () => null,
  check_for_update: () => null,
  sync_bankpacks: () => [],
  load_bankpacks: () => [],
});

let posted: { e: string; d: string }[];

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  posted = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (_url: string, init: RequestInit) => {
      posted.push(JSON.parse(String(init.body)));
      return new Response(null, { status: 204 });
    }),
  );
});

afterEach(() => {
  closePage();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  removeFakeBridge();
});

/** Closes the page: its toasts go with it. */
function closePage() {
  cleanup();
  toast.dismiss();
}

/** Starts the interface afresh (as a page load does) at a route path. */
async function startApp(path: string, handlers: Handlers) {
  closePage();
  vi.resetModules();
  const bridge: FakeBridge = installFakeBridge(handlers);
  const app = await import("@/App");
  const { MemoryRouter } = await import("react-router");
  const view = render(
    <MemoryRouter initialEntries={[path]}>
      <app.default />
    </MemoryRouter>,
  );
  return { bridge, page: app.page, view };
}

const toasts = () => document.querySelectorAll("[data-sonner-toast]");

describe("start gate", () => {
  it("shows the spinner until the client list arrives, loading packs meanwhile, then the board", async () => {
    let answerList: (clients: unknown[]) => void = () => undefined;
    const { bridge } = await startApp("/", {
      ...healthyCore(),
      list_clients: () => new Promise((resolve) => (answerList = resolve)),
    });

    expect(screen.getByText("Открываю локальную базу…")).toBeTruthy();
    expect(screen.queryByTestId("sidebar")).toBeNull();
    await waitFor(() => expect(bridge.count("sync_bankpacks")).toBe(1));
    expect(bridge.count("load_bankpacks")).toBe(1);
    expect(bridge.count("check_for_update")).toBe(0);

    await act(async () => answerList([]));
    expect(await screen.findByTestId("kanban-board")).toBeTruthy();
    expect(await screen.findByText("десктоп 0.2.10")).toBeTruthy();
    expect(screen.queryByText("Открываю локальную базу…")).toBeNull();
    expect(bridge.count("list_clients")).toBe(1);
  });

  it("says the base is being checked while the core checks it before its schema steps", async () => {
    const { storageStatePollMs } = await import("@/App");
    let answerList: (clients: unknown[]) => void = () => undefined;
    let checking = true;
    await startApp("/", {
      ...healthyCore(),
      list_clients: () => new Promise((resolve) => (answerList = resolve)),
      get_storage_state: () => ({ checking }),
    });
    const wait = { timeout: storageStatePollMs * 3 };
    expect(screen.getByText("Открываю локальную базу…")).toBeTruthy();
    expect(
      await screen.findByText("Проверяю базу перед обновлением до новой версии…", {}, wait),
    ).toBeTruthy();
    expect(screen.queryByText("Открываю локальную базу…")).toBeNull();
    checking = false;
    expect(await screen.findByText("Открываю локальную базу…", {}, wait)).toBeTruthy();
    await act(async () => answerList([]));
    expect(await screen.findByTestId("kanban-board")).toBeTruthy();
  });

  it("shows the core's message on a failing client list, and Повторить reloads the page", async () => {
    const { page } = await startApp("/", {
      ...healthyCore(),
      list_clients: () => {
        throw "file is not a database";
      },
    });
    const reload = vi.spyOn(page, "reload").mockImplementation(() => undefined);

    expect(await screen.findByText("Не удалось открыть базу данных")).toBeTruthy();
    expect(screen.getByText("file is not a database")).toBeTruthy();
    expect(screen.queryByTestId("sidebar")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Повторить" }));
    expect(reload).toHaveBeenCalledOnce();

    // After the reload the interface starts again from the gate and asks for the list anew.
    const again = await startApp("/", healthyCore());
    expect(await screen.findByTestId("kanban-board")).toBeTruthy();
    expect(again.bridge.count("list_clients")).toBe(1);
  });
});

describe("a restore from the start screen", () => {
  const damaged = (): Handlers => ({
    ...healthyCore(),
    list_clients: () => {
      throw "database disk image is malformed";
    },
  });

  it("is offered when the database cannot be opened, and reloads onto the settings page", async () => {
    const { bridge } = await startApp("/", {
      ...damaged(),
      pick_restore_file: () => "restore-token",
      restore_database: () =>
        "Прежняя, повреждённая база сохранена рядом как была: «vellumark-damaged-1765000000.db».",
    });
    const restore = await import("@/pages/settings/restore");
    const reload = vi.spyOn(restore.restorePage, "reload").mockImplementation(() => undefined);

    await screen.findByText("Не удалось открыть базу данных");
    fireEvent.click(screen.getByRole("button", { name: "Восстановить из резервной копии…" }));
    await waitFor(() => expect(reload).toHaveBeenCalledWith("/settings"));
    expect(bridge.calls.filter((c) => c.cmd === "restore_database")).toMatchObject([
      { args: { input: { source_token: "restore-token" } } },
    ]);
    expect(sessionStorage.getItem(restore.restoredMarkKey)).toBe(
      "Прежняя, повреждённая база сохранена рядом как была: «vellumark-damaged-1765000000.db».",
    );
  });

  it("shows again after a copy replaced the database but failed its check, with what the core said", async () => {
    const answer =
      "база заменена выбранной копией, но проверка после замены не прошла: сбой диска. " +
      "Прежней базы не было.";
    const { bridge } = await startApp("/", {
      ...damaged(),
      pick_restore_file: () => "restore-token",
      restore_database: () => {
        throw answer;
      },
    });
    const restore = await import("@/pages/settings/restore");
    const reload = vi.spyOn(restore.restorePage, "reload").mockImplementation(() => undefined);
    await screen.findByText("Не удалось открыть базу данных");
    fireEvent.click(screen.getByRole("button", { name: "Восстановить из резервной копии…" }));
    await waitFor(() => expect(reload).toHaveBeenCalledWith("/settings"));
    expect(bridge.count("restore_database")).toBe(1);

    // The reloaded page finds the database still closed and says why.
    await startApp("/settings", damaged());
    expect((await screen.findByRole("alert")).textContent).toBe(
      `Восстановление завершилось с ошибкой: ${answer}`,
    );
    expect(sessionStorage.getItem(restore.uncheckedMarkKey)).toBeNull();
  });

  it("says why a refused copy was not restored, and a closed dialog restores nothing", async () => {
    let answer: string | null = null;
    const { bridge } = await startApp("/", {
      ...damaged(),
      pick_restore_file: () => answer,
      restore_database: () => {
        throw "это не резервная копия Веллумарка: лишний триггер «wipe»";
      },
    });
    await screen.findByText("Не удалось открыть базу данных");
    const button = screen.getByRole("button", { name: "Восстановить из резервной копии…" });

    fireEvent.click(button);
    await waitFor(() => expect(bridge.count("pick_restore_file")).toBe(1));
    await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false));
    expect(bridge.count("restore_database")).toBe(0);
    expect(screen.queryByRole("alert")).toBeNull();

    answer = "restore-token";
    fireEvent.click(button);
    expect((await screen.findByRole("alert")).textContent).toBe(
      "Восстановление не удалось: это не резервная копия Веллумарка: лишний триггер «wipe»",
    );
    expect((button as HTMLButtonElement).disabled).toBe(false);
    expect(screen.getByText("database disk image is malformed")).toBeTruthy();
  });
});

describe("leaving the page", () => {
  it("sends the cards still waiting for their quiet time at once", async () => {
    const { bridge } = await startApp("/", { ...healthyCore(), upsert_client: () => null });
    await screen.findByTestId("kanban-board");
    const store = await import("@/lib/clients/clientStore");
    const card = store.createCard("Лебедев Павел", "телефон не указан");
    window.dispatchEvent(new Event("pagehide"));
    expect(bridge.calls.filter((c) => c.cmd === "upsert_client")).toMatchObject([
      { args: { input: { id: card.id, profile: { name: "Лебедев Павел" } } } },
    ]);
  });
});

describe("background work", () => {
  it("fails silently and tries again on every trigger: start, online and the timers", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const refuse = (message: string) => () => {
      throw message;
    };
    const { bridge } = await startApp("/", {
      list_clients: () => [],
      get_app_info: () => appInfo,
      get_setting: refuse("settings unreadable"),
      check_for_update: refuse("сервер недоступен"),
      sync_bankpacks: refuse("index: bad signature"),
      load_bankpacks: refuse("cache unreadable"),
    });
    expect(await screen.findByTestId("kanban-board")).toBeTruthy();
    await waitFor(() => expect(bridge.count("check_for_update")).toBe(1));

    // Past the first turn of the sync's timer, and as many of the update check's as fit in it.
    const elapsed = packSyncIntervalMs + 1000;
    await act(async () => {
      window.dispatchEvent(new Event("online"));
      await vi.advanceTimersByTimeAsync(elapsed);
    });

    // Each at the start, when back online and at every turn of its timer.
    expect(bridge.count("check_for_update")).toBe(2 + Math.floor(elapsed / updateCheckIntervalMs));
    expect(bridge.count("sync_bankpacks")).toBe(3);
    expect(toasts()).toHaveLength(0);
    expect(screen.queryByTestId("update-banner")).toBeNull();
    expect(screen.queryByTestId("pack-notice-banner")).toBeNull();
    // Only the settings page tells that the library's check failed.
    expect(JSON.parse(localStorage.getItem("vellumark-bankpacks-check")!)).toEqual({
      ok: null,
      failed: expect.any(Number),
    });
  });

  it("records when the library's check reached the maker's shelf", async () => {
    await startApp("/", healthyCore());
    await waitFor(() =>
      expect(JSON.parse(localStorage.getItem("vellumark-bankpacks-check") ?? "{}")).toEqual({
        ok: expect.any(Number),
        failed: null,
      }),
    );
  });
});

describe("update banner", () => {
  const offered: UpdateManifest = {
    version: "0.2.11",
    url: "https://vellumark.invalid/setup",
    sha256: "00",
    signature: "11",
    released_at: "2025-03-01",
    notes: "<b>исправления</b>",
  };

  it("offers the update, shows server text as text and reports a failed install in a toast", async () => {
    let downloads = 0;
    const { bridge } = await startApp("/", {
      ...healthyCore(),
      get_setting: ({ key }) => (key === "update_manifest_url" ? "https://mirror.invalid/m" : null),
      check_for_update: () => offered,
      download_update: () => {
        downloads++;
        return new Promise((_, reject) => setTimeout(() => reject("подпись не сошлась"), 10));
      },
    });

    const banner = await screen.findByTestId("update-banner");
    expect(banner.textContent).toBe(
      "Доступно обновление 0.2.11 — <b>исправления</b> (2025-03-01)Обновить сейчасПозже",
    );
    expect(banner.querySelector("b")?.textContent).toBe("Доступно обновление 0.2.11");
    expect(bridge.calls.find((c) => c.cmd === "check_for_update")?.args).toEqual({
      currentVersion: "0.2.10",
      manifestUrl: "https://mirror.invalid/m",
    });

    const install = screen.getByRole("button", { name: "Обновить сейчас" });
    fireEvent.click(install);
    fireEvent.click(install);
    expect(screen.getByRole("button", { name: "Устанавливаю…" })).toHaveProperty("disabled", true);
    expect(await screen.findByText("Не удалось обновить")).toBeTruthy();
    expect(screen.getByText("подпись не сошлась")).toBeTruthy();
    expect(downloads).toBe(1);
    expect(screen.getByRole("button", { name: "Обновить сейчас" })).toHaveProperty(
      "disabled",
      false,
    );
  });

  it("hides a version for the rest of the day after Позже, but not a newer one", async () => {
    let version = "0.2.11";
    await startApp("/", { ...healthyCore(), check_for_update: () => ({ ...offered, version }) });
    fireEvent.click(await screen.findByRole("button", { name: "Позже" }));
    expect(screen.queryByTestId("update-banner")).toBeNull();

    await act(async () => window.dispatchEvent(new Event("online")));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.queryByTestId("update-banner")).toBeNull();

    version = "0.2.12";
    await act(async () => window.dispatchEvent(new Event("online")));
    expect((await screen.findByTestId("update-banner")).textContent).toContain("0.2.12");
  });
});

/** A pack as the core lists it from the cache, read from `bankpacks/<bank>/`. */
const cachedFile = (pack: { bank_id: string }) => ({
  path: `/cache/${pack.bank_id}/fields.signed.json`,
  payload: JSON.stringify(pack),
  sha256: "",
  original: null,
});

/**
 * A core whose cache holds `cached` at start and whose sync writes `brought` into it and lists
 * them, as the core reads each pack's bank, version and edition.
 */
const syncingCore = (
  brought: { bank_id: string; version: string; edition?: string | null }[],
  cached: { bank_id: string }[] = [],
): Handlers => {
  let cache = cached.map(cachedFile);
  return {
    ...healthyCore(),
    load_bankpacks: () => cache,
    sync_bankpacks: () => {
      cache = [...cache, ...brought.map(cachedFile)];
      return brought.map(({ bank_id, version, edition }) => ({
        bank_id,
        version,
        edition: edition ?? null,
      }));
    },
  };
};

/** A pack of a bank the catalogue does not know, which the page takes. */
const zzPack = (version: string) => ({
  bank_id: "zz-bank",
  version,
  field_set: ["inn"],
  sections: [],
});

describe("bank-pack sync", () => {
  it("tells the shelf the version of each pack in use, read from the cache first", async () => {
    const cached = (pack: { bank_id: string }, version: string) => ({
      path: `/cache/${pack.bank_id}/fields.signed.json`,
      payload: JSON.stringify({ ...pack, version }),
      sha256: "",
      original: null,
    });
    // The cache answers late: only once the update check has asked for its setting, long after
    // a sync that did not wait for the cache would have gone out.
    let answerCache: () => void = () => undefined;
    const cache = new Promise<unknown>(
      (resolve) =>
        (answerCache = () =>
          resolve([cached(tkbPack, "2099.1.1.1"), cached(vtbPack, "2026.11.29.1")])),
    );
    const { bridge } = await startApp("/", {
      ...healthyCore(),
      load_bankpacks: () => cache,
      get_setting: ({ key }) => {
        if (key === "update_manifest_url") answerCache();
        return null;
      },
    });
    await waitFor(() => expect(bridge.count("sync_bankpacks")).toBe(1));
    const { known } = bridge.calls.find((c) => c.cmd === "sync_bankpacks")!.args as {
      known: Record<string, string>;
    };
    // The newer cached pack is in use; the older one gives way to the carried pack.
    expect(known).toMatchObject({ tkb: "2099.1.1.1", vtb: vtbPack.version, psb: psbPack.version });
  });

  it("announces new packs, reloads them and keeps a notice for the next start", async () => {
    const reloads: number[] = [];
    window.addEventListener("vellumark-bankpacks", () => reloads.push(1));
    const { bridge } = await startApp("/", syncingCore([zzPack("2")]));
    expect(await screen.findByText("Загружена новая анкета: zz-bank")).toBeTruthy();
    expect(screen.getByText("Пакеты обновились без перезапуска программы.")).toBeTruthy();
    expect(bridge.count("load_bankpacks")).toBe(2);
    expect(reloads.length).toBe(2);
    expect(JSON.parse(localStorage.getItem("vellumark-bankpack-notice")!)).toEqual({
      items: [{ bank_id: "zz-bank", version: "2", edition: null }],
    });
  });

  it("shows the announcement of a sync that ended while the start spinner showed", async () => {
    let answerList: (clients: unknown[]) => void = () => undefined;
    const { bridge } = await startApp("/", {
      ...syncingCore([zzPack("2")]),
      list_clients: () => new Promise((resolve) => (answerList = resolve)),
    });
    // The sync is through, packs reloaded, while the gate still shows.
    await waitFor(() => expect(bridge.count("load_bankpacks")).toBe(2));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.getByText("Открываю локальную базу…")).toBeTruthy();

    await act(async () => answerList([]));
    await screen.findByTestId("kanban-board");
    expect(await screen.findByText("Загружена новая анкета: zz-bank")).toBeTruthy();
    expect(toasts()).toHaveLength(1);
  });

  it.each([
    [
      "a notice",
      JSON.stringify({
        items: [
          { bank_id: "vtb", version: "2099.3", edition: "2025-02" },
          { bank_id: "zz-bank", version: "1.1", edition: null },
        ],
      }),
      true,
    ],
    ["text that is not JSON", "{", false],
    ["an empty list", JSON.stringify({ items: [] }), false],
  ])("at start shows a stored notice only for %s", async (_, stored, shown) => {
    localStorage.setItem("vellumark-bankpack-notice", stored);
    const cached = [{ ...vtbPack, version: "2099.3" }, zzPack("1.1")];
    await startApp("/", syncingCore([], cached));
    await screen.findByTestId("kanban-board");
    if (shown) await screen.findByTestId("pack-notice-banner");
    const banner = screen.queryByTestId("pack-notice-banner");
    expect(banner !== null).toBe(shown);
    if (!banner) return;
    expect(banner.textContent).toBe(
      "Загружены новые анкеты: ВТБ 2099.3 (2025-02), zz-bank 1.1 — пакеты обновились без перезапуска программы.",
    );
    fireEvent.click(screen.getByRole("button", { name: "Скрыть плашку анкет" }));
    expect(screen.queryByTestId("pack-notice-banner")).toBeNull();
    expect(localStorage.getItem("vellumark-bankpack-notice")).toBeNull();
  });
});

describe("a pack from the shelf that the page refuses", () => {
  // Newer than the packs the program carries; Совкомбанк's names a row unit this release does not
  // know, so the page refuses it whole and the carried form goes on printing.
  const newTkb = { ...tkbPack, version: "2099.1.1.1", edition: "01.01.2099" };
  const refusedSovcom = {
    ...sovcomPack,
    version: "2099.1.1.1",
    sections: [
      { title: "Кредит", fields: [{ label: "Срок кредита", field: "credit_term", unit: "weeks" }] },
    ],
  };
  const refusal =
    "Новая анкета с полки (пакет 2099.1.1.1) не принята: «Срок кредита»: неизвестная единица «weeks»." +
    `Печатается прежняя анкета — пакет ${sovcomPack.version}, встроенный в программу.`;

  it("is announced neither now nor at the next start, and the library says which form prints", async () => {
    const { bridge } = await startApp("/banks", syncingCore([newTkb, refusedSovcom]));
    // The sync's notice names only the pack taken.
    expect(await screen.findByText("Загружена новая анкета: ТКБ от 01.01.2099")).toBeTruthy();
    expect(toasts()).toHaveLength(1);
    expect(JSON.parse(localStorage.getItem("vellumark-bankpack-notice")!)).toEqual({
      items: [{ bank_id: "tkb", version: "2099.1.1.1", edition: "01.01.2099" }],
    });
    expect(bridge.count("load_bankpacks")).toBe(2);

    // The library: a badge on the bank's row, and unfolded, the reason and the form in use.
    const row = () => document.querySelector<HTMLElement>('[data-bank-id="sovcom"]')!;
    await waitFor(() => expect(row().textContent).toContain("новая анкета не принята"));
    fireEvent.click(within(row()).getAllByRole("button")[0]);
    expect(within(row()).getByTestId("refused-pack").textContent).toBe(refusal);
    expect(row().textContent).toContain(`пакет ${sovcomPack.version}`);
    const tkbRow = document.querySelector<HTMLElement>('[data-bank-id="tkb"]')!;
    expect(tkbRow.textContent).not.toContain("не принята");

    // The next start, its notice written by a release that announced the refused pack too: the
    // strip names the pack that prints, and the library still tells of the refusal.
    localStorage.setItem(
      "vellumark-bankpack-notice",
      JSON.stringify({
        items: [
          { bank_id: "tkb", version: "2099.1.1.1", edition: null },
          { bank_id: "sovcom", version: "2099.1.1.1", edition: null },
        ],
      }),
    );
    await startApp("/banks", syncingCore([], [newTkb, refusedSovcom]));
    expect((await screen.findByTestId("pack-notice-banner")).textContent).toBe(
      "Загружены новые анкеты: ТКБ 2099.1.1.1 — пакеты обновились без перезапуска программы.",
    );
    await waitFor(() => expect(row().textContent).toContain("новая анкета не принята"));
    expect(toasts()).toHaveLength(0);
  });

  it("brought alone, gives no notice at all", async () => {
    let reloads = 0;
    window.addEventListener("vellumark-bankpacks", () => reloads++);
    await startApp("/", syncingCore([refusedSovcom]));
    await screen.findByTestId("kanban-board");
    // The sync's notice would follow its reload's announcement at once, and a toast shows one
    // turn of the timers later.
    await waitFor(() => expect(reloads).toBe(2));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(toasts()).toHaveLength(0);
    expect(localStorage.getItem("vellumark-bankpack-notice")).toBeNull();
    expect(screen.queryByTestId("pack-notice-banner")).toBeNull();
  });
});

describe("reminders toast", () => {
  const client = (id: string, name: string, note: string) => ({
    id,
    stage: "new",
    created_at: "1",
    updated_at: "1",
    profile: {
      name,
      reminders: [{ id: `r-${id}`, date: "2000-01-01", kind: "custom", note, done: false }],
    },
  });

  it("lists three due reminders with an ellipsis, once per day across restarts", async () => {
    const clients = [
      client("c1", "Лебедев Павел", "позвонить"),
      client("c2", " Орлова", "справка"),
      client("c3", "Ким", "оценка"),
      client("c4", "Зуев", "договор"),
    ];
    await startApp("/", { ...healthyCore(), list_clients: () => clients });
    // The board's reminders banner carries the same title: look inside the toast.
    await waitFor(() => expect(toasts()).toHaveLength(1));
    const shownToast = within(toasts()[0] as HTMLElement);
    expect(shownToast.getByText("Напоминания сегодня: 4")).toBeTruthy();
    expect(shownToast.getByText("Лебедев: позвонить · : справка · Ким: оценка…")).toBeTruthy();

    // A restart the same day: the day's mark is kept, so no second toast.
    await startApp("/", { ...healthyCore(), list_clients: () => clients });
    await screen.findByTestId("kanban-board");
    await new Promise((resolve) => setTimeout(resolve, 20));
    const remindersToasts = [...toasts()].filter((t) =>
      /Напоминания сегодня/.test(t.textContent ?? ""),
    );
    expect(remindersToasts).toHaveLength(0);
  });
});

describe("routes and sidebar", () => {
  it.each([
    ["/settings", "Настройки"],
    ["/help", "Как работать с «Веллумарком»"],
    ["/client/c1/generate", "Пакет документов · Лебедев Павел"],
  ])("%s shows its own page", async (path, heading) => {
    await startApp(path, {
      ...healthyCore(),
      list_clients: () => [
        {
          id: "c1",
          stage: "new",
          created_at: "1",
          updated_at: "1",
          profile: { name: "Лебедев Павел" },
        },
      ],
      list_printers: () => [],
    });
    expect(await screen.findByRole("heading", { level: 1, name: heading })).toBeTruthy();
    expect(screen.queryByTestId("kanban-board")).toBeNull();
  });

  it.each(["/kanban", "/nope"])("%s shows the board inside the frame", async (path) => {
    await startApp(path, healthyCore());
    expect(await screen.findByTestId("kanban-board")).toBeTruthy();
    expect(screen.getByTestId("sidebar")).toBeTruthy();
  });

  it("moves between pages from the sidebar and reports each route as a page event", async () => {
    await startApp("/", healthyCore());
    await screen.findByTestId("kanban-board");
    const link = (name: string) => screen.getByRole("link", { name });
    expect(link("Канбан").getAttribute("aria-current")).toBe("page");

    fireEvent.click(link("Клиенты"));
    await waitFor(() => expect(link("Клиенты").getAttribute("aria-current")).toBe("page"));
    expect(link("Канбан").getAttribute("aria-current")).toBeNull();
    await waitFor(() =>
      expect(posted.filter((p) => p.e === "page").map((p) => p.d)).toEqual(["/", "/clients"]),
    );
  });

  it("leaves the version line empty when the core cannot tell the version", async () => {
    await startApp("/", {
      ...healthyCore(),
      get_app_info: () => {
        throw "no info";
      },
    });
    await screen.findByTestId("kanban-board");
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.getByTestId("app-version").textContent).toBe("");
    expect(toasts()).toHaveLength(0);
  });
});
