import { afterEach, describe, expect, it } from "vitest";

import type { AuditEvent } from "@/lib/bridge/commandApi";
import { endFreshStore, freshStore, storedClient } from "@/test/fakeCore";
import { clientFolderMadeAction, folderMadeFor } from "./clientFolderLink";

const event = (action: string, details: string, at = "1700000000"): AuditEvent => ({
  id: `audit-${at}-c1`,
  client_id: "c1",
  action,
  details,
  created_at: at,
});
const made = (path: unknown, at?: string) =>
  event(clientFolderMadeAction, JSON.stringify({ path }), at);

describe("the folder the core made for a client", () => {
  it.each([
    ["none without events", [], undefined],
    ["none from a stage move", [event("stage_changed", '{"stage":"new"}')], undefined],
    ["the one recorded", [made("/К/Орлова А.")], "/К/Орлова А."],
    ["the latest of several", [made("/К/a", "1"), made("/К/b", "2")], "/К/b"],
    [
      "the latest one that names a folder",
      [made("/К/a", "1"), made("", "2"), made(7, "3"), event(clientFolderMadeAction, "{", "4")],
      "/К/a",
    ],
  ])("is %s", (_, events, folder) => {
    expect(folderMadeFor(events)).toBe(folder);
  });
});

describe("linking the folder just made", () => {
  afterEach(endFreshStore);

  it("links it with its history line, once, whoever links it first", async () => {
    const { fake, store } = await freshStore();
    fake.clients = [storedClient("c1", { name: "Орлова Анна" })];
    await store.loadClients();
    const { linkMadeFolder } = await import("./clientFolderLink");
    linkMadeFolder("c1", "/К/Орлова А.");
    // The board's answer after the card, opened meanwhile, linked the folder itself.
    linkMadeFolder("c1", "/К/Орлова А.");
    linkMadeFolder("gone", "/К/x");
    const card = store.findCard("c1")!;
    expect(card.folderLink).toBe("/К/Орлова А.");
    expect(card.history.map((h) => h.text)).toEqual(["Создана папка клиента: /К/Орлова А."]);
  });
});
