import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { toast } from "sonner";

import { Toaster } from "@/components/ui/sonner";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/test/fakeBridge";

type Handlers = Parameters<typeof installFakeBridge>[0];

const dbPath = "/home/b/.local/share/ru.vellumark.desktop/vellumark.db";
/** What the core answers a restore: where the database it replaced was kept. */
const keptText = "Прежняя база сохранена рядом: «vellumark-pre-restore-1765000000.db».";

/** A healthy core with two printers, the laser being the default, and nothing stored. */
const healthyCore = (): Handlers => ({
  initialize_storage: () => ({ database_path: dbPath, schema_version: 3 }),
  get_app_info: () => ({ name: "Веллумарк", version: "0.2.10", platform: "linux" }),
  get_setting: () => null,
  set_setting: () => null,
  list_printers: () => [
    { name: "Office_Laser", is_default: true },
    { name: "Archive_PDF", is_default: false },
  ],
  list_clients: () => [
    { id: "c1", stage: "new", created_at: "1", updated_at: "1", profile: { name: "Лебедев" } },
  ],
  upsert_client: () => null,
  pick_backup_target: () => "backup-token",
  backup_database: () => "/home/b/Копии/vellumark-1.db",
  pick_restore_file: () => "restore-token",
  restore_database: () => keptText,
  pick_clients_folder: () => "/home/b/Клиенты",
  open_in_explorer: () => null,
});

let bridge: FakeBridge;
let store: typeof import("@/lib/clients/clientStore");
let saveQueue: typeof import("@/lib/clients/saveQueue");
let restore: typeof import("./settings/restore");
let printing: typeof import("@/lib/documents/printing");

async function showPage(handlers: Handlers = {}) {
  vi.resetModules();
  bridge = installFakeBridge({ ...healthyCore(), ...handlers });
  store = await import("@/lib/clients/clientStore");
  saveQueue = await import("@/lib/clients/saveQueue");
  restore = await import("./settings/restore");
  printing = await import("@/lib/documents/printing");
  const { default: Settings } = await import("./Settings");
  await store.loadClients();
  return render(
    <MemoryRouter>
      <Settings />
      <Toaster />
    </MemoryRouter>,
  );
}

const section = (title: string) => screen.getByRole("region", { name: title });
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const calls = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const toastTexts = () =>
  [...document.querySelectorAll("[data-sonner-toast]")].map((t) => t.textContent ?? "");
const expectToast = (text: string) => waitFor(() => expect(toastTexts()).toContain(text));

/** A promise with its resolve and reject, to answer a command when the test says so. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

beforeEach(() => {
  sessionStorage.clear();
});

afterEach(() => {
  toast.dismiss();
  vi.useRealTimers();
  vi.restoreAllMocks();
  removeFakeBridge();
});

describe("the local database", () => {
  it("shows the database, its schema and the program", async () => {
    await showPage();
    await waitFor(() => expect(screen.getByTestId("database-path").textContent).toBe(dbPath));
    expect(screen.getByTestId("database-path").getAttribute("title")).toBe(dbPath);
    await waitFor(() =>
      expect(screen.getByTestId("database-schema").textContent).toBe(
        "SQLite · схема v3 · Веллумарк 0.2.10 (linux)",
      ),
    );
  });

  it("shows placeholders when the core cannot tell", async () => {
    const refuse = () => {
      throw "нет доступа";
    };
    await showPage({ initialize_storage: refuse, get_app_info: refuse });
    await waitFor(() => expect(calls("get_app_info")).toHaveLength(1));
    expect(screen.getByTestId("database-path").textContent).toBe("…");
    expect(screen.getByTestId("database-schema").textContent).toBe("SQLite · схема v—");
  });

  it("backs up into the chosen file, both buttons resting while the dialog is open", async () => {
    const picker = deferred<string>();
    await showPage({ pick_backup_target: () => picker.promise });
    fireEvent.click(button("Создать резервную копию"));
    expect(button("Создать резервную копию")).toHaveProperty("disabled", true);
    expect(button(/восстановить/)).toHaveProperty("disabled", true);
    fireEvent.click(button(/восстановить/));
    expect(calls("pick_restore_file")).toHaveLength(0);
    await act(async () => picker.resolve("backup-token"));
    await expectToast("Резервная копия создана/home/b/Копии/vellumark-1.db");
    expect(calls("backup_database")).toEqual([{ targetToken: "backup-token" }]);
    expect(screen.getByTestId("last-backup").textContent).toBe(
      "Копия: /home/b/Копии/vellumark-1.db",
    );
    expect(button("Создать резервную копию")).toHaveProperty("disabled", false);
  });

  it("ends quietly when the dialog is cancelled, and says why a backup failed", async () => {
    let token: string | null = null;
    await showPage({
      pick_backup_target: () => {
        if (token === null) throw "файл не выбран";
        return token;
      },
      backup_database: () => {
        throw "имя: зарезервировано Windows";
      },
    });
    fireEvent.click(button("Создать резервную копию"));
    await waitFor(() =>
      expect(button("Создать резервную копию")).toHaveProperty("disabled", false),
    );
    expect(calls("backup_database")).toHaveLength(0);
    expect(toastTexts()).toEqual([]);

    token = "backup-token";
    fireEvent.click(button("Создать резервную копию"));
    await expectToast("Не удалось создать копиюимя: зарезервировано Windows");
    expect(screen.queryByTestId("last-backup")).toBeNull();
  });
});

describe("a restore", () => {
  it("writes the waiting cards first, then restores, holds every change and reloads", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const save = deferred<null>();
    await showPage({ upsert_client: () => save.promise });
    const reload = vi.spyOn(restore.restorePage, "reload").mockImplementation(() => undefined);
    store.updateCard("c1", { name: "Лебедев Павел" });

    fireEvent.click(button(/восстановить/));
    await waitFor(() => expect(calls("upsert_client")).toHaveLength(1));
    expect(calls("restore_database")).toHaveLength(0);
    await act(async () => save.resolve(null));
    await waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(
      bridge.calls.map((c) => c.cmd).filter((c) => /^(?:upsert_client|restore_database)$/.test(c)),
    ).toEqual(["upsert_client", "restore_database"]);
    expect(calls("restore_database")).toEqual([{ input: { source_token: "restore-token" } }]);
    expect(sessionStorage.getItem(restore.restoredMarkKey)).toBe(keptText);

    // Until the page is gone nothing of the old list reaches the restored database.
    store.updateCard("c1", { name: "после восстановления" });
    saveQueue.flushSaves();
    // Past the quiet time of a save and the pause before a retry.
    await vi.advanceTimersByTimeAsync(saveQueue.saveDelayMs + saveQueue.saveRetryMs);
    expect(calls("upsert_client")).toHaveLength(1);
    expect(store.findCard("c1")?.name).toBe("Лебедев Павел");
    expect(button(/восстановить/)).toHaveProperty("disabled", true);
  });

  it("says why it failed, leaves the page and lets the edits be saved again", async () => {
    await showPage({
      restore_database: () => {
        throw "проверка базы не выполнена: file is not a database";
      },
    });
    const reload = vi.spyOn(restore.restorePage, "reload").mockImplementation(() => undefined);
    fireEvent.click(button(/восстановить/));
    await expectToast(
      "Восстановление не удалосьпроверка базы не выполнена: file is not a database",
    );
    expect(reload).not.toHaveBeenCalled();
    expect(button(/восстановить/)).toHaveProperty("disabled", false);
    store.updateCard("c1", { name: "Лебедев Павел" });
    await waitFor(() => expect(calls("upsert_client")).toHaveLength(1));
  });

  it("reloads onto the database as it is when the copy replaced it but failed the check after that", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const answer =
      "база заменена выбранной копией, но проверка после замены не прошла: база повреждена: " +
      "нашлись ошибки. Прежняя база сохранена рядом: «vellumark-pre-restore-1.db».";
    await showPage({
      restore_database: () => {
        throw answer;
      },
    });
    const reload = vi.spyOn(restore.restorePage, "reload").mockImplementation(() => undefined);
    fireEvent.click(button(/восстановить/));
    await waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(sessionStorage.getItem(restore.uncheckedMarkKey)).toBe(answer);
    expect(sessionStorage.getItem(restore.restoredMarkKey)).toBeNull();
    expect(toastTexts()).toEqual([]);

    // The cards the page holds are the old database's: none of them reaches the new one.
    store.updateCard("c1", { name: "после замены" });
    saveQueue.flushSaves();
    await vi.advanceTimersByTimeAsync(saveQueue.saveDelayMs + saveQueue.saveRetryMs);
    expect(calls("upsert_client")).toHaveLength(0);
    expect(button(/восстановить/)).toHaveProperty("disabled", true);
  });

  it("tells after the reload what the core said of a copy that replaced the database unchecked", async () => {
    const answer = "база заменена выбранной копией, но проверка после замены не прошла: сбой диска";
    sessionStorage.setItem("vellumark-restore-unchecked", answer);
    await showPage();
    await expectToast(`Восстановление завершилось с ошибкой${answer}`);
    expect(toastTexts()).toHaveLength(1);
    expect(sessionStorage.getItem("vellumark-restore-unchecked")).toBeNull();
  });

  it("does not restore when a waiting card cannot be written", async () => {
    await showPage({
      upsert_client: () => {
        throw "database or disk is full";
      },
    });
    store.updateCard("c1", { name: "Лебедев Павел" });
    fireEvent.click(button(/восстановить/));
    await expectToast(
      "Восстановление не удалосьизменения карточек не сохранены, база не тронута: database or disk is full",
    );
    expect(calls("restore_database")).toHaveLength(0);
  });

  it("tells once, after the reload, that the database was restored and where the old one was kept", async () => {
    sessionStorage.setItem("vellumark-restored", keptText);
    await showPage();
    await expectToast(
      `База восстановленаПоказаны данные из выбранной резервной копии. ${keptText}`,
    );
    expect(toastTexts()).toHaveLength(1);
    expect(sessionStorage.getItem("vellumark-restored")).toBeNull();
  });
});

describe("the clients folder", () => {
  it("shows the placeholder until one is chosen, and a placeholder opens nothing", async () => {
    await showPage({
      open_in_explorer: (args) => {
        throw `путь должен быть абсолютным: ${String(args.path)}`;
      },
    });
    expect(screen.getByTestId("clients-folder").textContent).toBe("~/Яндекс.Диск/Клиенты");
    fireEvent.click(within(section("Папка клиентов")).getByRole("button", { name: "Открыть" }));
    await expectToast(
      "Папка не найденаПуть должен существовать на этом компьютере — нажмите «Выбрать» и укажите папку.",
    );
    expect(calls("open_in_explorer")).toEqual([{ path: "~/Яндекс.Диск/Клиенты" }]);
  });

  it("shows a chosen folder, opens it, and keeps it when the dialog is cancelled", async () => {
    let chosen: string | null = "/home/b/Клиенты";
    await showPage({
      get_setting: (args) => (args.key === "clients_folder" ? "/home/b/Старые" : null),
      pick_clients_folder: () => {
        if (chosen === null) throw "папка не выбрана";
        return chosen;
      },
    });
    await waitFor(() =>
      expect(screen.getByTestId("clients-folder").textContent).toBe("/home/b/Старые"),
    );
    fireEvent.click(button("Выбрать"));
    await expectToast("Папка клиентов сохранена/home/b/Клиенты");
    expect(screen.getByTestId("clients-folder").textContent).toBe("/home/b/Клиенты");
    chosen = null;
    fireEvent.click(button("Выбрать"));
    await waitFor(() => expect(calls("pick_clients_folder")).toHaveLength(2));
    expect(screen.getByTestId("clients-folder").textContent).toBe("/home/b/Клиенты");
    fireEvent.click(within(section("Папка клиентов")).getByRole("button", { name: "Открыть" }));
    await waitFor(() => expect(calls("open_in_explorer")).toEqual([{ path: "/home/b/Клиенты" }]));
  });

  // A folder that is there but that no program could show is no missing folder.
  it.each([
    [
      "no program for folders",
      "не удалось открыть папку: нет программы для папок — установите файловый менеджер (например, nautilus или thunar)",
      "Не удалось открыть папкуНет программы для папок — установите файловый менеджер (например, nautilus или thunar)",
    ],
    [
      "a folder that is gone",
      "папка клиентов недоступна",
      "Папка не найденаПуть должен существовать на этом компьютере — нажмите «Выбрать» и укажите папку.",
    ],
  ])("names the cause when the folder does not open: %s", async (_, failure, shown) => {
    await showPage({
      get_setting: (args) => (args.key === "clients_folder" ? "/home/b/Клиенты" : null),
      open_in_explorer: () => {
        throw failure;
      },
    });
    await waitFor(() =>
      expect(screen.getByTestId("clients-folder").textContent).toBe("/home/b/Клиенты"),
    );
    fireEvent.click(within(section("Папка клиентов")).getByRole("button", { name: "Открыть" }));
    await expectToast(shown);
  });
});

describe("the printer", () => {
  const drop = () => screen.getByLabelText<HTMLSelectElement>("Принтер для печати из «Веллумарка»");
  const options = () => [...drop().options].map((o) => [o.value, o.textContent]);

  it.each([
    [
      "the default printer without a stored choice",
      {},
      "Office_Laser",
      [
        ["Office_Laser", "Office_Laser (по умолчанию)"],
        ["Archive_PDF", "Archive_PDF"],
      ],
    ],
    [
      "the stored printer",
      {
        get_setting: (args: Record<string, unknown>) =>
          args.key === "printer" ? "Archive_PDF" : null,
      },
      "Archive_PDF",
      [
        ["Office_Laser", "Office_Laser (по умолчанию)"],
        ["Archive_PDF", "Archive_PDF"],
      ],
    ],
    [
      "a stored printer that is gone, under its own entry",
      {
        get_setting: (args: Record<string, unknown>) =>
          args.key === "printer" ? "Old_Inkjet" : null,
      },
      "Old_Inkjet",
      [
        ["Old_Inkjet", "Old_Inkjet (не найден)"],
        ["Office_Laser", "Office_Laser (по умолчанию)"],
        ["Archive_PDF", "Archive_PDF"],
      ],
    ],
    [
      "no choice when no printer is the default",
      { list_printers: () => [{ name: "Archive_PDF", is_default: false }] },
      "",
      [
        ["", "не выбран"],
        ["Archive_PDF", "Archive_PDF"],
      ],
    ],
    [
      "only the empty entry when the list cannot be read",
      {
        list_printers: () => {
          throw "сервер печати недоступен";
        },
      },
      "",
      [["", "принтеры не найдены"]],
    ],
  ] as [string, Handlers, string, string[][]][])(
    "shows %s",
    async (_, handlers, value, expected) => {
      await showPage(handlers);
      await waitFor(() => expect(calls("list_printers")).toHaveLength(1));
      await waitFor(() => expect(options()).toEqual(expected));
      expect(drop().value).toBe(value);
    },
  );

  it("stores a chosen printer without touching the system's default", async () => {
    await showPage();
    await waitFor(() => expect(options()).toHaveLength(2));
    fireEvent.change(drop(), { target: { value: "Archive_PDF" } });
    await expectToast("Принтер для «Веллумарка» сохранёнArchive_PDF");
    expect(calls("set_setting")).toEqual([{ key: "printer", value: "Archive_PDF" }]);
    expect(calls("set_default_printer_cmd")).toEqual([]);
  });

  it("says why a choice was not stored and keeps showing it", async () => {
    await showPage({
      set_setting: () => {
        throw "Permission denied (os error 13)";
      },
    });
    await waitFor(() => expect(options()).toHaveLength(2));
    fireEvent.change(drop(), { target: { value: "Archive_PDF" } });
    await expectToast("Не удалось сохранить принтерPermission denied (os error 13)");
    expect(drop().value).toBe("Archive_PDF");
  });

  // The print dialog's row says "готов" only when there is a printer to print on.
  it.each([
    ["printers", {}, "готов", null],
    [
      "no printer",
      { list_printers: () => [] },
      "нет принтера",
      "Принтер не найден: подключите принтер и добавьте его в настройках печати системы. Без принтера документ можно сохранить в PDF из диалога печати.",
    ],
    [
      "a print service that does not answer",
      {
        list_printers: () => {
          throw "не удалось получить список принтеров: Connection refused";
        },
      },
      "служба печати недоступна",
      "Не удалось получить список принтеров: Connection refused",
    ],
  ] as [string, Handlers, string, string | null][])(
    "tells whether the dialog can print, with %s",
    async (_, handlers, badge, note) => {
      await showPage(handlers);
      await waitFor(() => expect(screen.getByTestId("print-dialog-badge").textContent).toBe(badge));
      const card = section("Печать").textContent ?? "";
      if (note) expect(card).toContain(note);
      else expect(card).not.toMatch(/Принтер не найден|Не удалось получить список принтеров/);
    },
  );

  it("says why the test page did not print", async () => {
    await showPage({
      print_page: () => {
        throw "печать не удалась: Printer not found";
      },
    });
    fireEvent.click(button("Напечатать пробную страницу (A4)"));
    await expectToast("Не удалось напечатать пробную страницупечать не удалась: Printer not found");
  });

  it("prints the A4 test page on the chosen printer", async () => {
    await showPage({
      get_setting: (args) => (args.key === "printer" ? "Archive_PDF" : null),
      set_default_printer_cmd: (args) => (args.name === "Archive_PDF" ? "Office_Laser" : null),
    });
    const print = vi.spyOn(printing.printPage, "print").mockImplementation(() => {
      expect(document.getElementById(printing.PRINT_ROOT_ID)?.textContent).toContain(
        "ВЕЛЛУМАРК — ПРОБНАЯ СТРАНИЦА A4",
      );
    });
    fireEvent.click(button("Напечатать пробную страницу (A4)"));
    await waitFor(() => expect(print).toHaveBeenCalledTimes(1));
    await waitFor(() =>
      expect(calls("set_default_printer_cmd")).toEqual([
        { name: "Archive_PDF" },
        { name: "Office_Laser" },
      ]),
    );
  });
});

describe("the bank forms' updates", () => {
  const badge = () =>
    within(section("Обновления")).getByText(/провер/, { selector: "span" }).textContent;
  const day = 86_400_000;

  it.each([
    ["never checked", null, "ещё не проверялась"],
    ["checked today", { ok: Date.now() }, "проверено сегодня"],
    ["checked on an earlier day", { ok: Date.UTC(2026, 0, 5, 9) }, "проверено 05.01.2026"],
    ["never reached the server", { failed: Date.now() }, "проверка не удалась"],
    [
      "failed after an earlier success",
      { ok: Date.now() - 3 * day, failed: Date.now() },
      /^проверка не удалась · проверено \d\d\.\d\d\.\d{4}$/,
    ],
  ] as [string, object | null, string | RegExp][])(
    "shows when the library was %s",
    async (_, stored, text) => {
      localStorage.removeItem("vellumark-bankpacks-check");
      if (stored) localStorage.setItem("vellumark-bankpacks-check", JSON.stringify(stored));
      await showPage();
      expect(badge()).toMatch(text);
    },
  );

  it("says which new form from the shelf was refused and which prints instead, as reloads tell", async () => {
    let cache: unknown[] = [];
    await showPage({ load_bankpacks: () => cache });
    expect(within(section("Обновления")).queryByTestId("refused-packs")).toBeNull();
    const registry = await import("@/lib/catalogue/bankPacks");
    const carried = registry.getPack("psb")!;
    const refused = {
      ...carried,
      version: "2099.1.1.1",
      sections: [
        { title: "Кредит", fields: [{ label: "Срок", field: "credit_term", unit: "weeks" }] },
      ],
    };
    cache = [
      {
        path: "/c/psb/fields.signed.json",
        payload: JSON.stringify(refused),
        sha256: "",
        original: null,
      },
    ];
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    await act(async () => {
      await registry.reloadPacks();
      registry.announcePacksReloaded();
    });
    expect(within(section("Обновления")).getByTestId("refused-packs").textContent).toBe(
      "ПСБ. Новая анкета с полки (пакет 2099.1.1.1) не принята: «Срок»: неизвестная единица «weeks». " +
        `Печатается прежняя анкета — пакет ${carried.version}, встроенный в программу.`,
    );
    // A later reload that takes the bank's new form ends the refusal.
    cache = [
      {
        path: "/c/psb/fields.signed.json",
        payload: JSON.stringify({ ...carried, version: "2099.1.1.2" }),
        sha256: "",
        original: null,
      },
    ];
    await act(async () => {
      await registry.reloadPacks();
      registry.announcePacksReloaded();
    });
    expect(within(section("Обновления")).queryByTestId("refused-packs")).toBeNull();
  });

  it("follows the checks the frame records while the page is open", async () => {
    localStorage.removeItem("vellumark-bankpacks-check");
    await showPage();
    expect(badge()).toBe("ещё не проверялась");
    const { recordPackCheck } = await import("@/lib/catalogue/packCheck");
    act(() => recordPackCheck(false));
    expect(badge()).toBe("проверка не удалась");
    act(() => recordPackCheck(true));
    expect(badge()).toBe("проверено сегодня");
  });
});

it("says in Linux terms what the program is and how printing works", async () => {
  await showPage();
  const text = document.body.textContent ?? "";
  expect(text).toContain("Веллумарк · приложение для Linux");
  expect(text).toContain("Диалог печати · формат A4");
  expect(text).not.toMatch(/Windows|Проводник|Chrome|Edge/);
});
