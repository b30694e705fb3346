import { describe, expect, it, vi } from "vitest";

import { storedClient } from "@/test/fakeCore";
import { cardFromClient, profileOfCard, type ClientCard } from "./clientCard";
import { bankReadiness, cardCounters } from "./readiness";

describe("a stored client as a card", () => {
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
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2025, 5, 10, 12, 0, 0));
    try {
      const reminder = { id: "r1", date: "2025-01-01", kind: "custom", note: "Позвонить" };
      const card = cardFromClient(
        storedClient(
          "c2",
          {
            name: "Анна",
            updatedTs: 5,
            values: { inn: "77", credit_term: 240, broken: { x: 1 } },
            instances: [
              { id: "co_borrower-1", role: "co_borrower", name: "Пётр", values: [] },
              null,
            ],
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
    } finally {
      vi.useRealTimers();
    }
  });

  it("reads damaged documents in their empty forms, keeping what they carry", () => {
    const good = {
      id: "d1",
      name: "паспорт.pdf",
      status: "ok",
      note: "OCR · 5 симв.",
      ocrText: "текст",
      extracted: { inn: "7701234567" },
      filePath: "/x/d1.pdf",
      previewFile: "d1.preview.png",
      role: "co_borrower",
      personRef: "co_borrower-1",
    };
    const card = cardFromClient(
      storedClient("c1", {
        docs: [
          good,
          {
            id: 7,
            name: null,
            status: "done",
            extracted: "inn",
            role: "boss",
            personRef: 3,
            previewFile: 4,
            own: 1,
          },
          "not a document",
        ],
      }),
    );
    expect(card.docs).toEqual([
      good,
      {
        id: "7",
        name: "",
        status: "warn",
        note: "",
        ocrText: "",
        extracted: {},
        filePath: "",
        role: "borrower",
        own: 1,
      },
    ]);
  });

  it("reads the marks of values taken from documents, and none where a card has none", () => {
    const mark = { docId: "d1", value: "45 09 123456" };
    const card = cardFromClient(
      storedClient("c1", {
        values: { passport_series: "45 09 123456" },
        fromDocuments: { passport_series: mark, inn: { docId: 1 }, snils: "d1" },
        instances: [
          { id: "p1", role: "co_borrower", values: {}, fromDocuments: { inn: mark } },
          { id: "p2", role: "mortgagor", values: {}, fromDocuments: { inn: null } },
        ],
      }),
    );
    expect(card.fromDocuments).toEqual({ passport_series: mark });
    expect(card.instances![0].fromDocuments).toEqual({ inn: mark });
    expect(card.instances![1]).not.toHaveProperty("fromDocuments");
    expect(profileOfCard(card).fromDocuments).toEqual({ passport_series: mark });
    // A card stored before values were marked has no marks and saves none.
    const older = cardFromClient(storedClient("c2", { values: { inn: "500100732259" } }));
    expect(older).not.toHaveProperty("fromDocuments");
    expect(profileOfCard(older)).not.toHaveProperty("fromDocuments");
  });

  it("reads the samples the broker gave, and none where a card has none", () => {
    const card = cardFromClient(
      storedClient("c1", {
        values: { credit_term: "240" },
        confirmedSamples: { credit_term: "240", income: 98700, position: null },
        instances: [
          { id: "p1", role: "co_borrower", values: {}, confirmedSamples: { position: "x" } },
          { id: "p2", role: "mortgagor", values: {}, confirmedSamples: "240" },
        ],
      }),
    );
    expect(card.confirmedSamples).toEqual({ credit_term: "240" });
    expect(card.instances![0].confirmedSamples).toEqual({ position: "x" });
    expect(card.instances![1]).not.toHaveProperty("confirmedSamples");
    expect(profileOfCard(card).confirmedSamples).toEqual({ credit_term: "240" });
    // A card stored before keeps its sample values as stand-ins: nothing is made the broker's.
    const older = cardFromClient(storedClient("c2", { values: { credit_term: "240" } }));
    expect(older).not.toHaveProperty("confirmedSamples");
    expect(profileOfCard(older)).not.toHaveProperty("confirmedSamples");
  });

  it("sends everything but id and stage as the profile, leaving out absent members", () => {
    const card = cardFromClient(storedClient("c1", { name: "Пётр", folderLink: "/x" }));
    const profile = profileOfCard({ ...card, folderLink: undefined } as ClientCard);
    expect(profile).not.toHaveProperty("id");
    expect(profile).not.toHaveProperty("stage");
    expect(profile).not.toHaveProperty("folderLink");
    expect(profile).toMatchObject({ name: "Пётр", created_at: "1700000000" });
    const { updatedTs: _ts, ...withoutTime } = card;
    expect(profileOfCard(withoutTime as ClientCard).updatedTs).toBeTypeOf("number");
  });
});
