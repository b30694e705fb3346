import { afterEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useParams } from "react-router";

import { coreFieldDefaults } from "@/lib/catalogue/coreFieldDefaults";
import { installFakeBridge, removeFakeBridge } from "@/test/fakeBridge";
import { clientInitials } from "./Clients";

/** Every core field filled with a value that is not its sample. */
const allFilled = Object.fromEntries(coreFieldDefaults.map((f) => [f.id, `${f.id}-value`]));
/** Every core field holding its sample value where it has one. */
const samples = Object.fromEntries(
  coreFieldDefaults.map((f) => [f.id, f.defaultValue ?? `${f.id}-value`]),
);
const sampleCount = coreFieldDefaults.filter((f) => f.defaultValue !== undefined).length;

const changedAt = new Date(2025, 0, 15, 10, 0).getTime();

const row = (
  id: string,
  stage: string,
  name: string,
  phone: string,
  values = {},
  more: Record<string, unknown> = {},
) => ({
  id,
  stage,
  created_at: "1",
  updated_at: "1",
  // Stored as every change leaves it; the row shows the time worked out from updatedTs.
  profile: {
    name,
    phone,
    object: "дом",
    updated: "только что",
    updatedTs: changedAt,
    values,
    ...more,
  },
});

/** A value taken from a scan and not yet checked, of the borrower and of a co-borrower. */
const fromScans = {
  fromDocuments: { inn: { docId: "d1", value: "inn-value" } },
  instances: [
    {
      id: "p1",
      role: "co_borrower",
      name: "",
      values: { position: "технолог" },
      fromDocuments: { position: { docId: "d2", value: "технолог" } },
    },
  ],
};

// In the database's order: most recently updated first.
const clients = [
  row("c1", "documents", "Лебедев Павел", "+7 912 000-11-22"),
  row("c2", "deal", "Андреева Мария", "+7 900 555-00-03", allFilled),
  row("c3", "pack_ready", "Ёлкин  Борис", "+7 495 123-45-67", samples, fromScans),
  row("c4", "new", "Борисов", "телефон не указан"),
];

function ClientRoute() {
  return <div data-testid="client-page">{useParams().id}</div>;
}

let saveQueue: typeof import("@/lib/clients/saveQueue") | undefined;

/** A fresh client store loaded with the clients, and the table page over it. */
async function loadStore() {
  vi.resetModules();
  installFakeBridge({ list_clients: () => clients, upsert_client: () => null });
  const store = await import("@/lib/clients/clientStore");
  saveQueue = await import("@/lib/clients/saveQueue");
  const { default: ClientsPage } = await import("./Clients");
  await store.loadClients();
  return { store, ClientsPage };
}

async function showTable() {
  const { ClientsPage } = await loadStore();
  return render(
    <MemoryRouter initialEntries={["/clients"]}>
      <Routes>
        <Route path="/clients" element={<ClientsPage />} />
        <Route path="/client/:id" element={<ClientRoute />} />
      </Routes>
    </MemoryRouter>,
  );
}

const listed = () =>
  [...document.querySelectorAll("[data-client-id]")].map((el) => el.getAttribute("data-client-id"));
const rowOf = (id: string) => document.querySelector<HTMLElement>(`[data-client-id="${id}"]`)!;
const search = (text: string) =>
  fireEvent.change(screen.getByRole("textbox", { name: "Поиск" }), { target: { value: text } });
const sortBy = (label: string) => fireEvent.click(screen.getByRole("button", { name: label }));

afterEach(() => {
  // A card created here waits its quiet time to be saved: it goes out now, to this test's
  // bridge, not from a timer that fires once the test file's window is gone.
  saveQueue?.flushSaves();
  saveQueue = undefined;
  removeFakeBridge();
});

describe("client table", () => {
  it("keeps the store's order for the urgent and activity orders, and sorts by name on request", async () => {
    await showTable();
    expect(
      screen.getByRole("button", { name: "Сначала срочное" }).getAttribute("aria-pressed"),
    ).toBe("true");
    expect(listed()).toEqual(["c1", "c2", "c3", "c4"]);
    sortBy("По имени");
    expect(listed()).toEqual(["c2", "c4", "c3", "c1"]);
    sortBy("По активности");
    expect(listed()).toEqual(["c1", "c2", "c3", "c4"]);
  });

  it("lists a card created before the page opened first", async () => {
    const { store, ClientsPage } = await loadStore();
    const created = store.createCard("Яковлев Ян", "телефон не указан");
    render(
      <MemoryRouter initialEntries={["/clients"]}>
        <ClientsPage />
      </MemoryRouter>,
    );
    expect(listed()).toEqual([created.id, "c1", "c2", "c3", "c4"]);
  });

  it.each([
    ["letters narrow by name", "бор", ["c3", "c4"]],
    ["digits search the phones", "000", ["c1", "c2"]],
    ["nothing matches", "Петров", []],
  ])("searches: %s", async (_, text, expected) => {
    await showTable();
    search(text);
    expect(listed()).toEqual(expected);
    // The header counts all cards, whatever the search.
    expect(screen.getByTestId("clients-counter").textContent).toBe("3 в работе · 1 закрыто");
    expect(screen.queryByText("Никого не нашли. Проверьте запрос.") !== null).toBe(
      expected.length === 0,
    );
  });

  it("shows each card's stage and field counters, and opens the card from its row", async () => {
    await showTable();
    const text = (id: string) => rowOf(id).textContent;
    expect(text("c1")).toContain("Документы");
    expect(within(rowOf("c1")).getByText("Документы").className).toBe("badge-blue");
    expect(text("c1")).toContain(`${coreFieldDefaults.length} без данных`);
    expect(text("c2")).toContain("готово");
    expect(within(rowOf("c2")).getByText("Сделка").className).toBe("badge-green");
    // Sample values and values from scans not yet checked, the co-borrower's too.
    expect(text("c3")).toContain(`${sampleCount + 2} проверить`);
    expect(text("c3")).not.toContain("без данных");
    expect(text("c4")).toContain("дом · 15.01.2025");
    expect(within(rowOf("c3")).getByText("ЁБ")).toBeTruthy();

    fireEvent.click(rowOf("c3"));
    expect(screen.getByTestId("client-page").textContent).toBe("c3");
  });

  it.each([
    ["Лебедев Павел Ильич", "ЛП"],
    ["Борисов", "Б"],
    ["Ёлкин  Борис", "ЁБ"],
    [" ведущий пробел", "вп"],
    ["", ""],
    ["   ", ""],
  ])("initials of %j are %j", (name, initials) => {
    expect(clientInitials(name)).toBe(initials);
  });
});
