import { afterEach, beforeEach, describe, expect, it } from "vitest";

import {
  endFreshStore,
  freshStore,
  storedClient,
  wait,
  type FakeClientCommands,
} from "@/test/fakeCore";

import { saveDelayMs, saveRetryMs } from "./saveQueue";

/** Long enough for every quiet time and retry due to have come, several times over. */
const aWhile = 5 * saveRetryMs;

let store: typeof import("./clientStore");
let queue: typeof import("./saveQueue");
let fake: FakeClientCommands;
let events: string[];
const onSave = (e: Event) => events.push((e as CustomEvent<string>).detail);

beforeEach(async () => {
  ({ fake, store, queue } = await freshStore());
  events = [];
  window.addEventListener("vellumark-save", onSave);
});

afterEach(() => {
  window.removeEventListener("vellumark-save", onSave);
  endFreshStore();
});

describe("autosave", () => {
  it("turns a burst of edits into one save of the latest card after its quiet time", async () => {
    const card = store.createCard("Иванов Иван", "+7 912 000-11-22");
    await wait(saveDelayMs - 1);
    store.updateCard(card.id, { values: { inn: "7701" } });
    await wait(saveDelayMs - 1);
    store.updateCard(card.id, { values: { inn: "770123456789" } });
    await wait(saveDelayMs - 1);
    expect(fake.upserts).toHaveLength(0);
    await wait(1);
    expect(fake.upserts).toHaveLength(1);
    expect(fake.upserts[0]).toMatchObject({
      id: card.id,
      stage: "new",
      profile: { values: { inn: "770123456789" } },
    });
    expect(events.at(-1)).toBe("saved");
    await wait(aWhile);
    expect(fake.upserts).toHaveLength(1);
  });

  it("saves every changed card, in the order first changed", async () => {
    const a = store.createCard("A", "");
    const b = store.createCard("B", "");
    store.updateCard(a.id, { name: "A2" });
    await wait(saveDelayMs);
    expect(fake.saved()).toEqual([
      [a.id, "A2"],
      [b.id, "B"],
    ]);
  });

  it("saves a change made during a save right after it, in the same drain", async () => {
    fake.autoSettle = undefined;
    const card = store.createCard("Первый", "");
    await wait(saveDelayMs);
    expect(fake.upserts).toHaveLength(1);
    store.updateCard(card.id, { name: "Второй" });
    await wait(saveDelayMs); // the timer fires while the first save is under way and leaves it to that drain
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

  it("keeps a failed card, shows the error and tries again after every pause", async () => {
    fake.autoSettle = "reject";
    const card = store.createCard("Сбой", "");
    await wait(saveDelayMs);
    expect(fake.upserts).toHaveLength(1);
    expect(events.slice(-1)).toEqual(["error"]);
    await wait(saveRetryMs - 1);
    expect(fake.upserts).toHaveLength(1);
    await wait(1);
    expect(fake.upserts).toHaveLength(2);
    expect(events.slice(-2)).toEqual(["saving", "error"]);

    fake.autoSettle = "resolve";
    await wait(saveRetryMs);
    expect(fake.saved()).toEqual([
      [card.id, "Сбой"],
      [card.id, "Сбой"],
      [card.id, "Сбой"],
    ]);
    expect(events.at(-1)).toBe("saved");
    await wait(aWhile);
    expect(fake.upserts).toHaveLength(3);
  });

  it("retries a failed card a quiet time after a new change, ahead of the changed card", async () => {
    fake.autoSettle = "reject";
    const a = store.createCard("A", "");
    await wait(saveDelayMs);
    fake.autoSettle = "resolve";
    const b = store.createCard("B", "");
    await wait(saveDelayMs);
    expect(fake.saved()).toEqual([
      [a.id, "A"],
      [a.id, "A"],
      [b.id, "B"],
    ]);
    expect(events.at(-1)).toBe("saved");
  });

  it("saves the newer card next when the save of an older one fails", async () => {
    fake.autoSettle = undefined;
    const card = store.createCard("Старая", "");
    await wait(saveDelayMs);
    store.updateCard(card.id, { name: "Новая" });
    fake.upserts[0].reject("disk full");
    await wait(0);
    expect(events.at(-1)).toBe("error");
    fake.autoSettle = "resolve";
    await wait(saveRetryMs);
    expect(fake.saved()).toEqual([
      [card.id, "Старая"],
      [card.id, "Новая"],
    ]);
  });
});

describe("saving when the page goes away", () => {
  it("sends waiting cards at once, each once", async () => {
    const a = store.createCard("A", "");
    store.updateCard(a.id, { name: "A2" });
    // A reload fires both "beforeunload" and "pagehide".
    queue.flushSaves();
    queue.flushSaves();
    expect(fake.saved()).toEqual([[a.id, "A2"]]);
    await wait(aWhile);
    expect(fake.upserts).toHaveLength(1);
    expect(events.at(-1)).toBe("saved");
  });

  it("keeps a card whose save on leaving failed and retries it while the page lives", async () => {
    fake.autoSettle = "reject";
    store.createCard("A", "");
    queue.flushSaves();
    await wait(0);
    expect(fake.upserts).toHaveLength(1);
    expect(events.at(-1)).toBe("error");
    fake.autoSettle = "resolve";
    await wait(saveRetryMs);
    expect(fake.upserts).toHaveLength(2);
    await wait(aWhile);
    expect(fake.upserts).toHaveLength(2);
  });

  it("with the autosave held (the window tests' hook), sends a card only then", async () => {
    const a = store.createCard("A", "");
    queue.holdAutosave();
    store.updateCard(a.id, { name: "A2" });
    await wait(aWhile);
    expect(fake.upserts).toHaveLength(0);
    queue.flushSaves();
    expect(fake.saved()).toEqual([[a.id, "A2"]]);
  });
});

describe("never an older card over a newer one", () => {
  it("drops a failed card once a newer card of its client is saved (no v1, v2, v1)", async () => {
    fake.autoSettle = undefined;
    const card = store.createCard("v1", "");
    await wait(saveDelayMs); // v1 is on its way
    store.updateCard(card.id, { name: "v2" });
    queue.flushSaves(); // the page goes away: v2 leaves at once
    expect(fake.saved()).toEqual([
      [card.id, "v1"],
      [card.id, "v2"],
    ]);
    fake.upserts[1].resolve();
    await wait(0);
    fake.upserts[0].reject("database is locked");
    fake.autoSettle = "resolve";
    await wait(aWhile);
    expect(fake.saved()).toEqual([
      [card.id, "v1"],
      [card.id, "v2"],
    ]);
    // Nothing is left unsaved, so the state does not stay at "error".
    expect(events.at(-1)).toBe("saved");
  });
});

describe("moves of a card not yet saved", () => {
  it("records each move only after the client's first save, in order", async () => {
    fake.autoSettle = undefined;
    const card = store.createCard("Новиков", "");
    store.changeStage(card.id, "documents");
    store.changeStage(card.id, "pack_ready");
    expect(fake.stageCalls).toEqual([]);
    await wait(saveDelayMs);
    expect(fake.upserts).toHaveLength(1);
    expect(fake.stageCalls).toEqual([]);
    fake.upserts[0].resolve();
    await wait(0);
    expect(fake.stageCalls).toEqual([
      [card.id, "documents"],
      [card.id, "pack_ready"],
    ]);
    store.changeStage(card.id, "submitted");
    expect(fake.stageCalls.at(-1)).toEqual([card.id, "submitted"]);
  });

  it("keeps the moves waiting while the first save fails", async () => {
    fake.autoSettle = "reject";
    const card = store.createCard("Новиков", "");
    store.changeStage(card.id, "documents");
    await wait(saveDelayMs);
    expect(fake.stageCalls).toEqual([]);
    fake.autoSettle = "resolve";
    await wait(saveRetryMs);
    expect(fake.stageCalls).toEqual([[card.id, "documents"]]);
  });
});

describe("holding the saves for a restore", () => {
  it("writes every waiting card first, then keeps and sends nothing, also when the page goes away", async () => {
    fake.autoSettle = undefined;
    const a = store.createCard("A", "");
    await wait(saveDelayMs); // A's first save is on its way
    const b = store.createCard("B", "");
    store.updateCard(a.id, { name: "A2" });
    let holding = true;
    const held = queue.holdSaves().then(() => (holding = false));
    await wait(0);
    expect(holding).toBe(true);
    expect(fake.saved()).toEqual([[a.id, "A"]]);
    fake.upserts[0].resolve();
    await wait(0);
    // The cards that were waiting go out at once, one after another.
    expect(fake.saved()).toEqual([
      [a.id, "A"],
      [b.id, "B"],
    ]);
    fake.upserts[1].resolve();
    await wait(0);
    fake.upserts[2].resolve();
    await held;
    expect(fake.saved().at(-1)).toEqual([a.id, "A2"]);
    expect(queue.savesHeld()).toBe(true);

    // From now on an edit changes nothing and nothing reaches the core.
    store.updateCard(a.id, { name: "после" });
    store.changeStage(a.id, "deal");
    store.createCard("C", "");
    queue.flushSaves();
    await wait(aWhile);
    expect(store.findCard(a.id)).toMatchObject({ name: "A2", stage: "new" });
    expect(store.listCards()).toHaveLength(2);
    expect(fake.upserts).toHaveLength(3);
    expect(fake.stageCalls).toEqual([]);
  });

  it("waits for a save sent when the page was leaving", async () => {
    fake.autoSettle = undefined;
    store.createCard("A", "");
    queue.flushSaves();
    let done = false;
    const held = queue.holdSaves().then(() => (done = true));
    await wait(aWhile);
    expect(done).toBe(false);
    expect(fake.upserts).toHaveLength(1);
    fake.upserts[0].resolve();
    await held;
    expect(fake.upserts).toHaveLength(1);
  });

  it("fails with the save's message when a waiting card cannot be written, and lets edits in again", async () => {
    fake.autoSettle = "reject";
    const a = store.createCard("A", "");
    await expect(queue.holdSaves()).rejects.toBe("database or disk is full");
    expect(queue.savesHeld()).toBe(false);
    fake.autoSettle = "resolve";
    store.updateCard(a.id, { name: "A2" });
    expect(store.findCard(a.id)?.name).toBe("A2");
    await wait(saveRetryMs);
    expect(fake.saved().at(-1)).toEqual([a.id, "A2"]);
  });
});

it("sends the profile without id and stage, keeping the row's time stamps", async () => {
  fake.clients = [storedClient("c1", { name: "Пётр", values: { inn: "1" } })];
  await store.loadClients();
  store.updateCard("c1", { object: "кв. на Ленина" });
  const changedAt = Date.now();
  await wait(saveDelayMs);
  const profile = fake.upserts[0].profile as unknown as Record<string, unknown>;
  expect(profile).not.toHaveProperty("id");
  expect(profile).not.toHaveProperty("stage");
  expect(profile).toMatchObject({
    created_at: "1700000000",
    updated_at: "1700000100",
    object: "кв. на Ленина",
  });
  expect(profile.updatedTs).toBe(changedAt);
});
