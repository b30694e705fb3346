import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";

import { banksWithPack, getPack, hasPack } from "@/lib/catalogue/bankPacks";
import { bankCatalogue } from "@/lib/catalogue/bankCatalogue";
import { aBank } from "@/test/banks";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/test/fakeBridge";

type Registry = typeof import("@/lib/catalogue/bankPacks");

let registry: Registry;
let bridge: FakeBridge;
let toastError: ReturnType<typeof vi.fn>;
let handlers: Record<string, (args: Record<string, unknown>) => unknown>;

/** A fresh registry, page and toast module, over a fake core answering through `handlers`. */
async function renderPage() {
  vi.resetModules();
  registry = await import("@/lib/catalogue/bankPacks");
  const { toast } = await import("sonner");
  toastError = vi.fn();
  vi.spyOn(toast, "error").mockImplementation(toastError as never);
  const { default: BanksPage } = await import("./Banks");
  bridge = installFakeBridge(handlers);
  render(<BanksPage />);
}

function row(bankId: string): HTMLElement {
  const found = document.querySelector<HTMLElement>(`[data-bank-id="${bankId}"]`);
  if (!found) throw new Error(`no row of ${bankId}`);
  return found;
}

function unfold(bankId: string): HTMLElement {
  fireEvent.click(within(row(bankId)).getAllByRole("button")[0]);
  return row(bankId);
}

const loaded = (pack: object, original: string | null = null) => ({
  path: `/data/bankpacks/${(pack as { bank_id: string }).bank_id}/fields.signed.json`,
  payload: JSON.stringify(pack),
  sha256: "0".repeat(64),
  original,
});

beforeEach(() => {
  handlers = { load_bankpacks: () => [] };
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
  removeFakeBridge();
});

// Banks outside the electronic group, which the library shows unfolded, by what they are.
const outsideGroup = (
  what: string,
  fits: (bank: { id: string; acceptsElectronic: boolean }) => boolean,
) =>
  aBank(`${what} outside the electronic group`, (bank) => !bank.electronicGroup && fits(bank)).id;
const connectedElectronic = outsideGroup(
  "connected bank that takes applications electronically",
  (bank) => hasPack(bank.id) && bank.acceptsElectronic,
);
const connectedOnPaper = outsideGroup(
  "connected bank that takes no electronic applications",
  (bank) => hasPack(bank.id) && !bank.acceptsElectronic,
);
const inWorkElectronic = outsideGroup(
  "bank in work that takes applications electronically",
  (bank) => !hasPack(bank.id) && bank.acceptsElectronic,
);

describe("bank library", () => {
  it("counts the connected banks over the whole catalogue and keeps the electronic group apart", async () => {
    await renderPage();
    const connected = banksWithPack().length;
    const group = bankCatalogue.filter((bank) => bank.electronicGroup).map((bank) => bank.id);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Библиотека банков");
    expect(screen.getByTestId("banks-connected").textContent).toBe(`${connected} подключено`);
    expect(screen.getByTestId("banks-in-work").textContent).toBe(
      `${bankCatalogue.length - connected} в работе`,
    );
    // The federal banks are folded into their group at first.
    for (const id of group) expect(document.querySelector(`[data-bank-id="${id}"]`), id).toBeNull();
    const groupBox = screen.getByTestId("electronic-group");
    expect(groupBox.textContent).toContain(`Эл. отправка${group.length}крупные федеральные банки`);
    fireEvent.click(within(groupBox).getByRole("button", { expanded: false }));
    expect(
      Array.from(groupBox.querySelectorAll("[data-bank-id]")).map((e) =>
        e.getAttribute("data-bank-id"),
      ),
    ).toEqual(group);

    // A connected bank: its state and the electronic badge, where it takes applications so; a
    // bank in work: its reason, and no badge even where it would take them.
    expect(row(connectedElectronic).textContent).toContain("эл. приём");
    expect(row(connectedElectronic).textContent).toContain("анкета подключена");
    expect(row(connectedOnPaper).textContent).toContain("анкета подключена");
    expect(row(connectedOnPaper).textContent).not.toContain("эл. приём");
    expect(row(inWorkElectronic).textContent).toContain("в работе — ");
    expect(row(inWorkElectronic).textContent).not.toContain("эл. приём");
  });

  it("unfolds a bank into its pack, its blank and the rows the card fills", async () => {
    await renderPage();
    const tkb = unfold("tkb");
    expect(within(tkb).getByRole("button", { expanded: true })).toBeTruthy();
    expect(tkb.textContent).toContain(`пакет ${getPack("tkb")!.version}`);
    expect(within(tkb).getByRole("button", { name: "Открыть оригинал" })).toBeTruthy();
    expect(tkb.textContent).toContain(
      "откроется локальная копия бланка; если она не скачана — зеркало на полке",
    );
    // Of the form's 10 rows without a card field, the two whole addresses are filled by joining
    // the card's parts: they are no blanks, and show as filled.
    expect(within(tkb).getByTestId("pack-row-counts").textContent).toMatch(
      /осталось бланковых граф: 8 из 52$/,
    );
    const address = within(tkb).getByText("Адрес регистрации по месту жительства");
    expect(address.previousElementSibling!.textContent).toBe("✓");

    // sber: no blank anywhere, the bank's note instead, no structure.
    fireEvent.click(within(screen.getByTestId("electronic-group")).getAllByRole("button")[0]);
    const sber = unfold("sber");
    expect(sber.textContent).toContain("нет публичной редакции");
    expect(within(sber).queryByRole("button", { name: "Открыть оригинал" })).toBeNull();
    expect(sber.textContent).toContain("Публичного оригинала нет");
    expect(sber.textContent).toContain(
      "Структура этой анкеты не восстановлена — разделы и графы бланка не описаны.",
    );

    expect(unfold(inWorkElectronic).textContent).toMatch(/Анкета пока не разобрана: .+/);
  });

  it("draws a bank again when a sync brought its pack", async () => {
    await renderPage();
    expect(row(inWorkElectronic).textContent).not.toContain("анкета подключена");
    handlers.load_bankpacks = () => [
      loaded(
        {
          bank_id: inWorkElectronic,
          version: "1.0",
          edition: "редакция 2025",
          field_set: ["inn"],
          sections: [{ title: "Анкета", fields: [{ label: "ИНН", field: "inn" }] }],
        },
        `/data/bankpacks/${inWorkElectronic}/original/blank.pdf`,
      ),
    ];
    const connected = banksWithPack().length;
    await act(async () => {
      await registry.reloadPacks();
      registry.announcePacksReloaded();
    });
    expect(row(inWorkElectronic).textContent).toContain("анкета подключена");
    expect(screen.getByTestId("banks-connected").textContent).toBe(`${connected + 1} подключено`);
    const unfolded = unfold(inWorkElectronic);
    expect(unfolded.textContent).toContain("редакция 2025");
    // A cached blank needs no hint about the mirror.
    expect(within(unfolded).getByRole("button", { name: "Открыть оригинал" })).toBeTruthy();
    expect(unfolded.textContent).not.toContain("зеркало на полке");
  });
});

describe("a new form from the shelf that the page refused", () => {
  // A row unit this release does not know: the validator refuses the whole pack.
  const weeks = {
    title: "Кредит",
    fields: [{ label: "Срок", field: "credit_term", unit: "weeks" }],
  };
  const why = "«Срок»: неизвестная единица «weeks»";

  it.each([
    [
      "a bank whose carried form prints instead",
      "tkb",
      () => `Печатается прежняя анкета — пакет ${getPack("tkb")!.version}, встроенный в программу.`,
    ],
    [
      "a bank without a form of its own",
      inWorkElectronic,
      () => "Анкета банка остаётся не подключённой.",
    ],
  ])("is told on the row of %s, unfolded with why and what prints", async (_, bankId, instead) => {
    const told = instead();
    handlers.load_bankpacks = () => [
      loaded({ bank_id: bankId, version: "2099.1.1.1", field_set: ["inn"], sections: [weeks] }),
    ];
    await renderPage();
    expect(row(bankId).textContent).not.toContain("не принята");
    await act(async () => {
      await registry.reloadPacks();
      registry.announcePacksReloaded();
    });
    expect(row(bankId).textContent).toContain("новая анкета не принята");
    expect(within(unfold(bankId)).getByTestId("refused-pack").textContent).toBe(
      `Новая анкета с полки (пакет 2099.1.1.1) не принята: ${why}.${told}`,
    );
  });
});

describe("the version shown", () => {
  // The pack the program carries for tkb, and a cached one older and one newer than it.
  const carried = () => getPack("tkb")!;
  it.each([
    ["older", "2026.11.29.1", false],
    ["newer", "2099.1.1.1", true],
  ])(
    "with a cached pack %s than the carried one, is the version in use",
    async (_, version, used) => {
      handlers.load_bankpacks = () => [
        loaded({ ...carried(), version, edition: "редакция из кэша" }),
      ];
      await renderPage();
      await act(async () => {
        await registry.reloadPacks();
        registry.announcePacksReloaded();
      });
      const text = unfold("tkb").textContent;
      expect(text).toContain(`пакет ${used ? version : carried().version}`);
      expect(text?.includes("редакция из кэша")).toBe(used);
    },
  );
});

describe("opening a blank", () => {
  it("opens the cached copy, else the mirror's, and reports the last failure", async () => {
    await renderPage();
    const tkb = unfold("tkb");
    const open = () =>
      fireEvent.click(within(tkb).getByRole("button", { name: "Открыть оригинал" }));

    handlers.open_bankpack_original = () => "/data/bankpacks/tkb/original/tkb.pdf";
    open();
    await waitFor(() => expect(bridge.count("open_bankpack_original")).toBe(1));
    expect(bridge.calls.at(-1)?.args).toEqual({ bankId: "tkb" });
    expect(bridge.count("open_external_url")).toBe(0);

    handlers.open_bankpack_original = () => {
      throw "оригинал tkb ещё не скачан — обновится при следующей проверке полки";
    };
    handlers.open_external_url = () => null;
    open();
    await waitFor(() => expect(bridge.count("open_external_url")).toBe(1));
    const { packMirrorBase } = await import("@/lib/bridge/commandApi");
    expect(bridge.calls.at(-1)?.args).toEqual({ url: `${packMirrorBase}/originals/tkb.pdf` });
    expect(toastError).not.toHaveBeenCalled();

    handlers.open_external_url = () => {
      throw "не удалось открыть ссылку: нет браузера — установите браузер (например, firefox-esr) или выберите браузер по умолчанию";
    };
    open();
    await waitFor(() =>
      expect(toastError).toHaveBeenCalledWith(
        "не удалось открыть ссылку: нет браузера — установите браузер (например, firefox-esr) или выберите браузер по умолчанию",
      ),
    );
  });

  it("reports the cached copy's failure when the pack names no mirror copy", async () => {
    handlers.load_bankpacks = () => [
      loaded(
        { bank_id: "vtb", version: "2099.3", field_set: ["inn"], sections: [] },
        "/data/bankpacks/vtb/original/vtb.pdf",
      ),
    ];
    handlers.open_bankpack_original = () => {
      throw "оригинал vtb ещё не скачан";
    };
    await renderPage();
    await act(async () => {
      await registry.reloadPacks();
      registry.announcePacksReloaded();
    });
    fireEvent.click(within(screen.getByTestId("electronic-group")).getAllByRole("button")[0]);
    fireEvent.click(within(unfold("vtb")).getByRole("button", { name: "Открыть оригинал" }));
    await waitFor(() => expect(toastError).toHaveBeenCalledWith("оригинал vtb ещё не скачан"));
    expect(bridge.count("open_external_url")).toBe(0);
  });
});
