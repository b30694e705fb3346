import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  endFreshStore,
  freshStore,
  storedClient,
  wait,
  type FakeClientCommands,
} from "@/test/fakeCore";

import { saveDelayMs, saveRetryMs } from "./saveQueue";

let store: typeof import("./clientStore");
let fake: FakeClientCommands;

beforeEach(async () => {
  ({ fake, store } = await freshStore());
});

afterEach(endFreshStore);

describe("loading", () => {
  it("replaces the list, marks it loaded and tells listeners; a failure changes nothing", async () => {
    const heard = vi.fn();
    store.subscribeClients(heard);
    fake.listError = "no such table: clients";
    await expect(store.loadClients()).rejects.toBe("no such table: clients");
    expect(store.isClientsLoaded()).toBe(false);
    expect(heard).not.toHaveBeenCalled();

    fake.listError = undefined;
    fake.clients = [storedClient("b", {}), storedClient("a", {})];
    await store.loadClients();
    expect(store.isClientsLoaded()).toBe(true);
    expect(store.listCards().map((c) => c.id)).toEqual(["b", "a"]);
    expect(heard).toHaveBeenCalledTimes(1);
    await wait(saveDelayMs + saveRetryMs);
    expect(fake.upserts).toHaveLength(0);
  });
});

describe("card operations", () => {
  beforeEach(async () => {
    fake.clients = [storedClient("c1", { name: "Иван" }, { stage: "pack_ready" })];
    await store.loadClients();
  });
  const history = () => store.findCard("c1")!.history.map((h) => h.text);

  it("writes the stage history forward and backward and tells the core at once", async () => {
    const before = store.findCard("c1");
    store.changeStage("c1", "pack_ready");
    expect(store.findCard("c1")).toBe(before);
    expect(fake.stageCalls).toEqual([]);

    store.changeStage("c1", "documents");
    store.changeStage("c1", "submitted");
    expect(history()).toEqual([
      "Возвращён на этап «Документы» (был «Пакет готов»)",
      "Этап «Документы» → «Подано в банки»",
    ]);
    expect(fake.stageCalls).toEqual([
      ["c1", "documents"],
      ["c1", "submitted"],
    ]);
    await wait(saveDelayMs);
    expect(fake.upserts.map((u) => u.stage)).toEqual(["submitted"]);
  });

  it("numbers participants by role and records their removal", () => {
    const first = store.addParticipant("c1", "co_borrower")!;
    const second = store.addParticipant("c1", "co_borrower")!;
    store.addParticipant("c1", "mortgagor");
    expect(first.id).not.toBe(second.id);
    store.updateParticipant("c1", second.id, { name: "Пётр" });
    store.removeParticipant("c1", first.id);
    store.removeParticipant("c1", "missing");
    expect(history()).toEqual([
      "Добавлен созаёмщик (1)",
      "Добавлен созаёмщик (2)",
      "Добавлен залогодатель (1)",
      "Созаёмщик удалён из карточки",
    ]);
    expect(store.findCard("c1")!.instances!.map((p) => [p.role, p.name])).toEqual([
      ["co_borrower", "Пётр"],
      ["mortgagor", ""],
    ]);
  });

  it("completes a reminder once and writes its date in the Russian form", () => {
    const r = store.addReminder("c1", {
      date: "2026-02-15",
      kind: "insurance",
      note: "Продление страхования",
    })!;
    store.completeReminder("c1", r.id);
    store.completeReminder("c1", r.id);
    store.completeReminder("c1", "nope");
    expect(store.findCard("c1")!.reminders).toEqual([{ ...r, done: true, doneTs: Date.now() }]);
    expect(history()).toEqual(["Напоминание выполнено: Продление страхования (15.02.2026)"]);
  });

  it("changes nothing for an unknown id and keeps change marks on history lines", async () => {
    expect(store.updateCard("nope", { name: "x" })).toBeUndefined();
    expect(store.addParticipant("nope", "mortgagor")).toBeUndefined();
    expect(
      store.addReminder("nope", { date: "2025-01-01", kind: "custom", note: "" }),
    ).toBeUndefined();
    store.changeStage("nope", "deal");
    await wait(saveDelayMs + saveRetryMs);
    expect(fake.upserts).toHaveLength(0);
    expect(fake.stageCalls).toHaveLength(0);
    const ts = store.findCard("c1")!.updatedTs;
    vi.setSystemTime(Date.now() + 5000);
    store.appendHistory("c1", "Заметка");
    expect(store.findCard("c1")!.updatedTs).toBe(ts);
  });

  it("gives cards created within one millisecond their own ids, newest first", () => {
    const a = store.createCard("A", "");
    const b = store.createCard("B", "");
    expect(a.id).toBe(`c${Date.now()}`);
    expect(b.id).not.toBe(a.id);
    expect(store.listCards().map((c) => c.name)).toEqual(["B", "A", "Иван"]);
    expect(b.history).toEqual([{ ts: Date.now(), text: "Карточка создана" }]);
  });
});

describe("writing field values", () => {
  beforeEach(async () => {
    fake.clients = [storedClient("c1", { name: "Иван", values: { inn: "7701234567" } })];
    await store.loadClients();
  });

  it("writes one field into the current values, keeping what was written meanwhile", () => {
    // A page that read the card before a recognised scan filled it...
    const seen = store.findCard("c1")!;
    store.updateCard("c1", { values: { ...seen.values, passport_code: "770-102" } });
    // ...and then writes the field the broker typed.
    store.setCardValues("c1", { birth_place: "г. Тверь" });
    expect(store.findCard("c1")!.values).toEqual({
      inn: "7701234567",
      passport_code: "770-102",
      birth_place: "г. Тверь",
    });
    store.setCardValues("nope", { inn: "1" });
    expect(store.findCard("nope")).toBeUndefined();
  });

  it("keeps a value the broker typed equal to its sample as the broker's, till a fill writes it", () => {
    const p = store.addParticipant("c1", "co_borrower")!;
    store.setCardValues("c1", { credit_term: "240", employer: "ООО Ладога" });
    store.setParticipantValues("c1", p.id, { position: "инженер ПТО" });
    expect(store.findCard("c1")!.confirmedSamples).toEqual({ credit_term: "240" });
    expect(store.findCard("c1")!.instances![0].confirmedSamples).toEqual({
      position: "инженер ПТО",
    });
    // Typed over with another value, the record goes with it.
    store.setCardValues("c1", { credit_term: "300" });
    expect(store.findCard("c1")!.confirmedSamples).toBeUndefined();
    store.setCardValues("c1", { credit_term: "240" });
    // A fill from a document writes for the broker to check: its fields are no longer the broker's.
    store.fillFromDocument(
      "c1",
      undefined,
      { ...store.findCard("c1")!.values, credit_term: "240" },
      { credit_term: "240" },
      "d1",
    );
    expect(store.findCard("c1")!.confirmedSamples).toBeUndefined();
    expect(store.findCard("c1")!.fromDocuments).toEqual({
      credit_term: { docId: "d1", value: "240" },
    });
  });

  it("names a participant by its trimmed full name, else keeps the name it had", () => {
    const p = store.addParticipant("c1", "co_borrower")!;
    store.setParticipantValues("c1", p.id, { full_name: "  Пётр Петров " });
    store.setParticipantValues("c1", p.id, { inn: "500100732259" });
    expect(store.findCard("c1")!.instances![0]).toMatchObject({
      name: "Пётр Петров",
      values: { full_name: "  Пётр Петров ", inn: "500100732259" },
    });
    store.setParticipantValues("c1", p.id, { full_name: "  " });
    expect(store.findCard("c1")!.instances![0].name).toBe("Пётр Петров");
  });
});

describe("whenCardStored", () => {
  // What the wait left undone, as its caller tells it.
  const undone = "файл не добавлен. Повторите импорт, когда карточка сохранится.";

  it("resolves at once for a loaded client and after the first save for a new one", async () => {
    fake.clients = [storedClient("c1", {})];
    await store.loadClients();
    const heard: string[] = [];
    void store.whenCardStored("c1", undone).then(() => heard.push("c1"));
    fake.autoSettle = undefined;
    const card = store.createCard("Новый", "");
    void store.whenCardStored(card.id, undone).then(() => heard.push("new"));
    await wait(0);
    expect(heard).toEqual(["c1"]);
    await wait(saveDelayMs);
    expect(fake.upserts.map((u) => u.id)).toEqual([card.id]);
    expect(heard).toEqual(["c1"]);
    fake.upserts[0].resolve();
    await wait(0);
    expect(heard).toEqual(["c1", "new"]);
    void store.whenCardStored(card.id, undone).then(() => heard.push("again"));
    await wait(0);
    expect(heard.at(-1)).toBe("again");
  });

  it("waits through failed first saves until one is written", async () => {
    fake.autoSettle = "reject";
    const card = store.createCard("Новый", "");
    let stored = false;
    void store.whenCardStored(card.id, undone).then(() => (stored = true));
    await wait(saveDelayMs + saveRetryMs);
    expect(fake.upserts.length).toBe(2);
    expect(stored).toBe(false);
    fake.autoSettle = "resolve";
    await wait(saveRetryMs);
    expect(stored).toBe(true);
  });

  it("gives up after a bounded wait with the last failure's text", async () => {
    fake.autoSettle = "reject";
    const card = store.createCard("Новый", "");
    let failure: unknown;
    void store.whenCardStored(card.id, undone).catch((reason: unknown) => (failure = reason));
    await wait(store.cardStoredWaitMs - 1);
    expect(failure).toBeUndefined();
    await wait(1);
    expect(failure).toBe(
      "Карточка клиента ещё не сохранена (database or disk is full) — файл не добавлен. " +
        "Повторите импорт, когда карточка сохранится.",
    );
  });
});

it("loads through list_clients and saves through upsert_client and change_client_stage", async () => {
  fake.clients = [storedClient("c1", { name: "Иван" })];
  await store.loadClients();
  store.changeStage("c1", "documents");
  await wait(saveDelayMs);
  expect(fake.bridge.calls.map((c) => c.cmd)).toEqual([
    "list_clients",
    "change_client_stage",
    "upsert_client",
  ]);
  expect(fake.bridge.calls[1].args).toEqual({ input: { client_id: "c1", stage: "documents" } });
  expect(fake.bridge.calls[2].args).toMatchObject({
    input: { id: "c1", stage: "documents", profile: { name: "Иван" } },
  });
});
