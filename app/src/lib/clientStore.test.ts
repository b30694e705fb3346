import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  addParticipant,
  addReminder,
  allSelectedOk,
  appendHistory,
  bankReadiness,
  banksReadyCount,
  cardCounters,
  cardFromClient,
  changeStage,
  completeReminder,
  connectClientStore,
  createCard,
  findCard,
  hasUnsavedChanges,
  isClientsLoaded,
  listCards,
  loadClients,
  profileOfCard,
  removeParticipant,
  resetClientStoreForTests,
  subscribeClients,
  updateCard,
  updateParticipant,
  type StoredClient,
  type ClientProfile,
  type ClientStoreCommands,
} from "./clientStore";
import { bankCatalogue, coreFieldDefaults, type ClientStage } from "./domain";
import { fieldById } from "./fieldCatalogue";

/** Command wrappers that record every call; each upsert waits until the test settles it. */
class FakeCommands implements ClientStoreCommands {
  upserts: {
    id: string;
    stage: ClientStage;
    profile: ClientProfile;
    resolve: () => void;
    reject: (e: string) => void;
  }[] = [];
  stageCalls: [string, ClientStage][] = [];
  clients: unknown = [];
  listError: string | undefined;
  autoSettle: "resolve" | "reject" | undefined = "resolve";

  listClients = () =>
    this.listError ? Promise.reject(this.listError) : Promise.resolve(this.clients);
  upsertClient = (id: string, stage: ClientStage, profile: ClientProfile) =>
    new Promise<unknown>((resolve, reject) => {
      this.upserts.push({ id, stage, profile, resolve: () => resolve(null), reject });
      if (this.autoSettle === "resolve") resolve(null);
      if (this.autoSettle === "reject") reject("database or disk is full");
    });
  changeClientStage = (clientId: string, stage: ClientStage) => {
    this.stageCalls.push([clientId, stage]);
    return Promise.reject("no such client");
  };
  /** Saved (id, name) pairs in call order. */
  saved = () => this.upserts.map((u) => [u.id, u.profile.name]);
}

let fake: FakeCommands;
let events: string[];
const onSave = (e: Event) => events.push((e as CustomEvent<string>).detail);

/** Lets pending promise callbacks run, then advances the fake clock. */
async function wait(ms: number) {
  await vi.advanceTimersByTimeAsync(ms);
}

function storedClient(
  id: string,
  profile: unknown,
  extra: Partial<StoredClient> = {},
): StoredClient {
  return {
    id,
    stage: "new",
    created_at: "1700000000",
    updated_at: "1700000100",
    profile,
    ...extra,
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2025, 5, 10, 12, 0, 0));
  resetClientStoreForTests();
  fake = new FakeCommands();
  connectClientStore(fake);
  events = [];
  window.addEventListener("vellumark-save", onSave);
});

afterEach(() => {
  window.removeEventListener("vellumark-save", onSave);
  vi.useRealTimers();
});

describe("autosave", () => {
  it("turns a burst of edits into one save of the latest card after 300 ms of quiet", async () => {
    const card = createCard("Иванов Иван", "+7 912 000-11-22");
    await wait(200);
    updateCard(card.id, { values: { inn: "7701" } });
    await wait(200);
    updateCard(card.id, { values: { inn: "770123456789" } });
    await wait(299);
    expect(fake.upserts).toHaveLength(0);
    await wait(1);
    expect(fake.upserts).toHaveLength(1);
    expect(fake.upserts[0]).toMatchObject({
      id: card.id,
      stage: "new",
      profile: { values: { inn: "770123456789" } },
    });
    expect(events.at(-1)).toBe("saved");
    expect(hasUnsavedChanges()).toBe(false);
  });

  it("saves every changed card, in the order first changed", async () => {
    const a = createCard("A", "");
    const b = createCard("B", "");
    updateCard(a.id, { name: "A2" });
    await wait(300);
    expect(fake.saved()).toEqual([
      [a.id, "A2"],
      [b.id, "B"],
    ]);
  });

  it("saves a change made during a save right after it, in the same drain", async () => {
    fake.autoSettle = undefined;
    const card = createCard("Первый", "");
    await wait(300);
    expect(fake.upserts).toHaveLength(1);
    updateCard(card.id, { name: "Второй" });
    await wait(300); // the timer fires while the first save is under way and leaves it to that drain
    expect(fake.upserts).toHaveLength(1);
    fake.upserts[0].resolve();
    await wait(0);
    expect(fake.saved()).toEqual([
      [card.id, "Первый"],
      [card.id, "Второй"],
    ]);
    fake.upserts[1].resolve();
    await wait(0);
    expect(events.at(-1)).toBe("saved");
  });

  it("keeps a failed card, shows the error and tries again every 2 s", async () => {
    fake.autoSettle = "reject";
    const card = createCard("Сбой", "");
    await wait(300);
    expect(fake.upserts).toHaveLength(1);
    expect(events.slice(-1)).toEqual(["error"]);
    expect(hasUnsavedChanges()).toBe(true);
    await wait(1999);
    expect(fake.upserts).toHaveLength(1);
    await wait(1);
    expect(fake.upserts).toHaveLength(2);
    expect(events.slice(-2)).toEqual(["saving", "error"]);

    fake.autoSettle = "resolve";
    await wait(2000);
    expect(fake.saved()).toEqual([
      [card.id, "Сбой"],
      [card.id, "Сбой"],
      [card.id, "Сбой"],
    ]);
    expect(events.at(-1)).toBe("saved");
    expect(hasUnsavedChanges()).toBe(false);
  });

  it("retries a failed card 300 ms after a new change, ahead of the changed card", async () => {
    fake.autoSettle = "reject";
    const a = createCard("A", "");
    await wait(300);
    fake.autoSettle = "resolve";
    const b = createCard("B", "");
    await wait(300);
    expect(fake.saved()).toEqual([
      [a.id, "A"],
      [a.id, "A"],
      [b.id, "B"],
    ]);
    expect(events.at(-1)).toBe("saved");
  });

  it("saves the newer card next when the save of an older one fails", async () => {
    fake.autoSettle = undefined;
    const card = createCard("Старая", "");
    await wait(300);
    updateCard(card.id, { name: "Новая" });
    fake.upserts[0].reject("disk full");
    await wait(0);
    expect(events.at(-1)).toBe("error");
    fake.autoSettle = "resolve";
    await wait(2000);
    expect(fake.saved()).toEqual([
      [card.id, "Старая"],
      [card.id, "Новая"],
    ]);
  });

  it("sends waiting cards at once when the page goes away", async () => {
    const a = createCard("A", "");
    updateCard(a.id, { name: "A2" });
    window.dispatchEvent(new Event("beforeunload"));
    window.dispatchEvent(new Event("pagehide"));
    expect(fake.saved()).toEqual([[a.id, "A2"]]);
    await wait(0);
    expect(hasUnsavedChanges()).toBe(false);
    await wait(1000);
    expect(fake.upserts).toHaveLength(1);
  });

  it("keeps a card whose save on leaving failed and retries it while the page lives", async () => {
    fake.autoSettle = "reject";
    createCard("A", "");
    window.dispatchEvent(new Event("pagehide"));
    await wait(0);
    expect(fake.upserts).toHaveLength(1);
    expect(events.at(-1)).toBe("error");
    expect(hasUnsavedChanges()).toBe(true);
    fake.autoSettle = "resolve";
    await wait(2000);
    expect(fake.upserts).toHaveLength(2);
    expect(hasUnsavedChanges()).toBe(false);
  });

  it("sends the profile without id and stage, keeping the row's time stamps", async () => {
    fake.clients = [storedClient("c1", { name: "Пётр", values: { inn: "1" } })];
    await loadClients();
    updateCard("c1", { object: "кв. на Ленина" });
    const changedAt = Date.now();
    await wait(300);
    const profile = fake.upserts[0].profile as unknown as Record<string, unknown>;
    expect(profile).not.toHaveProperty("id");
    expect(profile).not.toHaveProperty("stage");
    expect(profile).toMatchObject({
      created_at: "1700000000",
      updated_at: "1700000100",
      object: "кв. на Ленина",
    });
    expect(profile.updatedTs).toBe(changedAt);
    expect(
      Object.values(profileOfCard({ ...findCard("c1")!, folderLink: undefined })),
    ).not.toContain(undefined);
  });
});

describe("moves of a card not yet saved", () => {
  it("records each move only after the client's first save, in order", async () => {
    fake.autoSettle = undefined;
    const card = createCard("Новиков", "");
    changeStage(card.id, "documents");
    changeStage(card.id, "pack_ready");
    expect(fake.stageCalls).toEqual([]);
    await wait(300);
    expect(fake.upserts).toHaveLength(1);
    expect(fake.stageCalls).toEqual([]);
    fake.upserts[0].resolve();
    await wait(0);
    expect(fake.stageCalls).toEqual([
      [card.id, "documents"],
      [card.id, "pack_ready"],
    ]);
    changeStage(card.id, "submitted");
    expect(fake.stageCalls.at(-1)).toEqual([card.id, "submitted"]);
  });

  it("keeps the moves waiting while the first save fails", async () => {
    fake.autoSettle = "reject";
    const card = createCard("Новиков", "");
    changeStage(card.id, "documents");
    await wait(300);
    expect(fake.stageCalls).toEqual([]);
    fake.autoSettle = "resolve";
    await wait(2000);
    expect(fake.stageCalls).toEqual([[card.id, "documents"]]);
  });
});

describe("loading", () => {
  it("replaces the list, marks it loaded and tells listeners; a failure changes nothing", async () => {
    const heard = vi.fn();
    subscribeClients(heard);
    fake.listError = "no such table: clients";
    await expect(loadClients()).rejects.toBe("no such table: clients");
    expect(isClientsLoaded()).toBe(false);
    expect(heard).not.toHaveBeenCalled();

    fake.listError = undefined;
    fake.clients = [storedClient("b", {}), storedClient("a", {})];
    await loadClients();
    expect(isClientsLoaded()).toBe(true);
    expect(listCards().map((c) => c.id)).toEqual(["b", "a"]);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(fake.upserts).toHaveLength(0);
  });

  it.each<[string, unknown]>([
    ["null", null],
    ["a list", [1, 2]],
    ["a text", "{}"],
    [
      "wrong-typed members",
      {
        name: 5,
        phone: null,
        object: [],
        updatedTs: "yesterday",
        docs: {},
        bankStates: "x",
        missing: 3,
        values: "inn=1",
        instances: { a: 1 },
        history: "created",
        reminders: 7,
        folderLink: 1,
      },
    ],
  ])("reads a profile that is %s as an empty card", (_name, profile) => {
    const card = cardFromClient(storedClient("c9", profile, { stage: "archived" }));
    expect(card).toEqual({
      id: "c9",
      stage: "new",
      created_at: "1700000000",
      updated_at: "1700000100",
      name: "c9",
      phone: "",
      object: "объект не указан",
      updated: "только что",
      updatedTs: 1700000100 * 1000,
      docs: [],
      bankStates: {},
      missing: {},
      values: {},
      instances: [],
      history: [],
      reminders: [],
    });
    expect(cardCounters(card)).toEqual({ filled: 0, total: 29, yellow: 29, blue: 0 });
    expect(bankReadiness(card.values, { id: "tkb" }).state).toBe("missing");
  });

  it("keeps the usable parts of a stored profile", () => {
    const reminder = { id: "r1", date: "2025-01-01", kind: "custom", note: "Позвонить" };
    const card = cardFromClient(
      storedClient(
        "c2",
        {
          name: "Анна",
          updatedTs: 5,
          values: { inn: "77", credit_term: 240, broken: { x: 1 } },
          instances: [{ id: "co_borrower-1", role: "co_borrower", name: "Пётр", values: [] }, null],
          reminders: [reminder, { id: 5 }],
          history: [{ ts: 1, text: "Карточка создана" }],
          created_at: "0",
        },
        { stage: "deal", updated_at: "not a number" },
      ),
    );
    expect(card.stage).toBe("deal");
    expect(card.updatedTs).toBe(5);
    expect(card.created_at).toBe("1700000000");
    expect(card.values).toEqual({ inn: "77", credit_term: "240" });
    expect(card.instances).toEqual([
      { id: "co_borrower-1", role: "co_borrower", name: "Пётр", values: {} },
    ]);
    expect(card.reminders).toEqual([reminder]);
    expect(card.history).toHaveLength(1);
    expect(cardFromClient(storedClient("c3", {}, { updated_at: "" })).updatedTs).toBe(Date.now());
  });
});

describe("card operations", () => {
  beforeEach(async () => {
    fake.clients = [storedClient("c1", { name: "Иван" }, { stage: "pack_ready" })];
    await loadClients();
  });
  const history = () => findCard("c1")!.history.map((h) => h.text);

  it("writes the stage history forward and backward and tells the core at once", async () => {
    const before = findCard("c1");
    changeStage("c1", "pack_ready");
    expect(findCard("c1")).toBe(before);
    expect(fake.stageCalls).toEqual([]);
    expect(hasUnsavedChanges()).toBe(false);

    changeStage("c1", "documents");
    changeStage("c1", "submitted");
    expect(history()).toEqual([
      "Возвращён на этап «Документы» (был «Пакет готов»)",
      "Этап «Документы» → «Подано в банки»",
    ]);
    expect(fake.stageCalls).toEqual([
      ["c1", "documents"],
      ["c1", "submitted"],
    ]);
    await wait(300);
    expect(fake.upserts.map((u) => u.stage)).toEqual(["submitted"]);
  });

  it("numbers participants by role and records their removal", () => {
    const first = addParticipant("c1", "co_borrower")!;
    const second = addParticipant("c1", "co_borrower")!;
    addParticipant("c1", "mortgagor");
    expect(first.id).not.toBe(second.id);
    updateParticipant("c1", second.id, { name: "Пётр" });
    removeParticipant("c1", first.id);
    removeParticipant("c1", "missing");
    expect(history()).toEqual([
      "Добавлен созаёмщик (1)",
      "Добавлен созаёмщик (2)",
      "Добавлен залогодатель (1)",
      "Созаёмщик удалён из карточки",
    ]);
    expect(findCard("c1")!.instances!.map((p) => [p.role, p.name])).toEqual([
      ["co_borrower", "Пётр"],
      ["mortgagor", ""],
    ]);
  });

  it("completes a reminder once and writes its date in the Russian form", () => {
    const r = addReminder("c1", {
      date: "2026-02-15",
      kind: "insurance",
      note: "Продление страхования",
    })!;
    completeReminder("c1", r.id);
    completeReminder("c1", r.id);
    completeReminder("c1", "nope");
    expect(findCard("c1")!.reminders).toEqual([{ ...r, done: true, doneTs: Date.now() }]);
    expect(history()).toEqual(["Напоминание выполнено: Продление страхования (15.02.2026)"]);
  });

  it("changes nothing for an unknown id and keeps change marks on history lines", async () => {
    expect(updateCard("nope", { name: "x" })).toBeUndefined();
    expect(addParticipant("nope", "mortgagor")).toBeUndefined();
    expect(addReminder("nope", { date: "2025-01-01", kind: "custom", note: "" })).toBeUndefined();
    changeStage("nope", "deal");
    expect(hasUnsavedChanges()).toBe(false);
    const ts = findCard("c1")!.updatedTs;
    vi.setSystemTime(Date.now() + 5000);
    appendHistory("c1", "Заметка");
    expect(findCard("c1")!.updatedTs).toBe(ts);
  });

  it("gives cards created within one millisecond their own ids, newest first", () => {
    const a = createCard("A", "");
    const b = createCard("B", "");
    expect(a.id).toBe(`c${Date.now()}`);
    expect(b.id).not.toBe(a.id);
    expect(listCards().map((c) => c.name)).toEqual(["B", "A", "Иван"]);
    expect(b.history).toEqual([{ ts: Date.now(), text: "Карточка создана" }]);
  });
});

describe("readiness", () => {
  const full: Record<string, string> = Object.fromEntries(
    [...coreFieldDefaults.map((f) => f.id), "payment_date", "loan_amount"].map((id) => [
      id,
      `значение ${id}`,
    ]),
  );
  const packed = ["bspb", "vbrr", "sovcom", "tkb", "psb", "sber", "vtb"];

  it("is off for banks without a pack and missing for the others on a sparse card", () => {
    const sparse = { inn: "770123456789", passport_series: "   " };
    for (const bank of bankCatalogue) {
      const r = bankReadiness(sparse, bank);
      expect(r.state, bank.id).toBe(packed.includes(bank.id) ? "missing" : "off");
      if (r.state === "off") expect(r.missing).toEqual([]);
    }
    const tkb = bankReadiness(sparse, { id: "tkb" });
    expect(tkb.missing).toHaveLength(23);
    expect(tkb.missing[0]).toBe("Серия и номер");
    expect(tkb.missing).not.toContain(fieldById("inn")!.label);
    expect(bankReadiness(sparse, { id: "bspb" }).missing.at(-1)).toBe(
      "Предпочтительная дата платежа",
    );
    expect(cardCounters({ values: sparse })).toEqual({ filled: 2, total: 29, yellow: 27, blue: 0 });
    expect(banksReadyCount({ values: sparse })).toBe(0);
  });

  it("is ready for every bank with a pack on a full card, and check while a sample value stays", () => {
    for (const id of packed)
      expect(bankReadiness(full, { id }), id).toEqual({ state: "ready", missing: [] });
    expect(banksReadyCount({ values: full })).toBe(7);

    const withSample = { ...full, credit_term: "240" };
    for (const id of packed) expect(bankReadiness(withSample, { id }).state, id).toBe("check");
    expect(banksReadyCount({ values: withSample })).toBe(0);
    expect(cardCounters({ values: withSample })).toEqual({
      filled: 29,
      total: 29,
      yellow: 0,
      blue: 1,
    });
    // The psb form does not ask for a down payment, so its sample value there changes nothing.
    expect(bankReadiness({ ...full, down_payment: "3 600 000 ₽" }, { id: "psb" }).state).toBe(
      "ready",
    );
  });

  it.each<[string, ("ready" | "missing" | "check" | "off")[], boolean]>([
    ["an empty list", [], false],
    ["check and off", ["check", "off"], true],
    ["a missing entry", ["ready", "missing"], false],
  ])("allSelectedOk of %s", (_name, states, expected) => {
    expect(allSelectedOk(states.map((state) => ({ state, missing: [] })))).toBe(expected);
  });
});

describe("over the command wrappers", () => {
  it("loads through list_clients and saves through upsert_client and change_client_stage", async () => {
    const { installFakeBridge, removeFakeBridge } = await import("@/test/fakeBridge");
    const bridge = installFakeBridge({
      list_clients: () => [storedClient("c1", { name: "Иван" })],
      upsert_client: () => null,
      change_client_stage: () => null,
      load_bankpacks: () => [],
    });
    try {
      vi.resetModules();
      const store = await import("./clientStore");
      const registry = await import("./bankPacks");
      await store.loadClients();
      store.changeStage("c1", "documents");
      await wait(300);
      expect(await registry.reloadPacks()).toEqual({ loaded: 0, errors: 0 });
      expect(bridge.calls.map((c) => c.cmd)).toEqual([
        "list_clients",
        "change_client_stage",
        "upsert_client",
        "load_bankpacks",
      ]);
      expect(bridge.calls[1].args).toEqual({ input: { client_id: "c1", stage: "documents" } });
      expect(bridge.calls[2].args).toMatchObject({
        input: { id: "c1", stage: "documents", profile: { name: "Иван" } },
      });
    } finally {
      removeFakeBridge();
    }
  });
});
