import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useParams } from "react-router";
import { toast } from "sonner";

import { Toaster } from "@/components/ui/sonner";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/test/fakeBridge";
import { afterMoveMs } from "./Kanban";

type Handlers = Parameters<typeof installFakeBridge>[0];

interface Row {
  id: string;
  stage: string;
  name: string;
  phone?: string;
  updatedTs?: number;
  reminders?: unknown[];
}

const row = ({ id, stage, name, phone = "", updatedTs = 1000, reminders }: Row) => ({
  id,
  stage,
  created_at: "1",
  updated_at: "1",
  profile: { name, phone, object: "квартира", updatedTs, ...(reminders ? { reminders } : {}) },
});

/** Five clients over three stages; the newest change first within "new". */
const clients = [
  row({
    id: "c1",
    stage: "new",
    name: "Лебедев Павел Ильич",
    phone: "+7 912 000-11-22",
    updatedTs: 3000,
  }),
  row({
    id: "c2",
    stage: "new",
    name: "Андреева Мария",
    phone: "+7 900 555-44-33",
    updatedTs: 5000,
  }),
  row({
    id: "c3",
    stage: "new",
    name: "Борисов Иван",
    phone: "телефон не указан",
    updatedTs: 4000,
  }),
  row({
    id: "c4",
    stage: "documents",
    name: "Ким Олег",
    phone: "+7 495 912-00-00",
    updatedTs: 2000,
  }),
  row({ id: "c5", stage: "deal", name: "Зуев Антон", phone: "+7 926 111-22-33", updatedTs: 1000 }),
];

const kanbanSortKey = "vellumark-kanban-sort";

let bridge: FakeBridge;
/** The client store behind the board drawn last. */
let store: typeof import("@/lib/clients/clientStore");
let saveQueue: typeof import("@/lib/clients/saveQueue") | undefined;
const findCard = (id: string) => store.findCard(id);
const listCards = () => store.listCards();

function ClientRoute() {
  return <div data-testid="client-page">{useParams().id}</div>;
}

/** Loads the clients into a fresh store, then draws the board with the toast host. */
async function showBoard(handlers: Handlers = {}, rows: unknown[] = clients) {
  vi.resetModules();
  bridge = installFakeBridge({
    list_clients: () => rows,
    upsert_client: () => null,
    change_client_stage: () => null,
    get_setting: () => "/home/broker/Клиенты",
    create_client_folder: (args) => `/home/broker/Клиенты/${String(args.baseName)}`,
    ...handlers,
  });
  store = await import("@/lib/clients/clientStore");
  saveQueue = await import("@/lib/clients/saveQueue");
  const { default: KanbanPage } = await import("./Kanban");
  await store.loadClients();
  return render(
    <MemoryRouter initialEntries={["/"]}>
      <Routes>
        <Route path="/" element={<KanbanPage />} />
        <Route path="/client/:id" element={<ClientRoute />} />
      </Routes>
      <Toaster />
    </MemoryRouter>,
  );
}

const column = (stage: string) => document.querySelector<HTMLElement>(`[data-stage="${stage}"]`)!;
const namesIn = (stage: string) =>
  [...column(stage).querySelectorAll("article")].map((a) => a.getAttribute("aria-label"));
const cardOf = (name: string) => screen.getByRole("article", { name });
const search = (text: string) =>
  fireEvent.change(screen.getByRole("textbox", { name: "Поиск" }), { target: { value: text } });
const toastTexts = () =>
  [...document.querySelectorAll("[data-sonner-toast]")].map((t) => t.textContent ?? "");

beforeEach(() => {
  localStorage.clear();
});

afterEach(() => {
  // Saves still waiting go out now, to this test's bridge, not later into the next test's.
  saveQueue?.flushSaves();
  saveQueue = undefined;
  toast.dismiss();
  vi.useRealTimers();
  vi.restoreAllMocks();
  removeFakeBridge();
});

describe("columns and search", () => {
  it("puts every card in its stage's column, with counts and the empty-column hint", async () => {
    await showBoard();
    expect(namesIn("new")).toHaveLength(3);
    expect(namesIn("documents")).toEqual(["Ким Олег"]);
    expect(namesIn("deal")).toEqual(["Зуев Антон"]);
    expect(within(column("pack_ready")).getByText("перетащите карточку сюда")).toBeTruthy();
    expect(within(column("new")).getByText("3")).toBeTruthy();
    expect(screen.getByTestId("kanban-counter").textContent).toBe("5 из 5 клиентов");
  });

  it.each([
    ["a part of a name, in any case", "ЛЕБЕД", ["Лебедев Павел Ильич"]],
    ["phone digits, whatever the name", "912", ["Лебедев Павел Ильич", "Ким Олег"]],
    ["phone digits typed with separators", "900-555", ["Андреева Мария"]],
    ["letters that match no name", "xyz", []],
    ["digits found in no phone", "777", []],
  ])("finds cards by %s", async (_, text, expected) => {
    await showBoard();
    search(text);
    const shown = [...document.querySelectorAll("[data-stage] article")].map((a) =>
      a.getAttribute("aria-label"),
    );
    expect(shown.sort()).toEqual([...expected].sort());
    expect(screen.getByTestId("kanban-counter").textContent).toBe(
      `${expected.length} из 5 клиентов`,
    );
  });

  it("shows the phone line only for a plausible number", async () => {
    await showBoard();
    expect(within(cardOf("Лебедев Павел Ильич")).getByText("+7 912 000-11-22")).toBeTruthy();
    expect(within(cardOf("Борисов Иван")).queryByText("телефон не указан")).toBeNull();
  });
});

describe("counts and times in Russian", () => {
  it.each([
    [1, "1 из 1 клиента"],
    [2, "2 из 2 клиентов"],
    [21, "21 из 21 клиента"],
    [25, "25 из 25 клиентов"],
  ])("counts %i clients in the header", async (n, text) => {
    const rows = Array.from({ length: n }, (_, i) =>
      row({ id: `m${i}`, stage: "new", name: `Клиент ${i}` }),
    );
    await showBoard({}, rows);
    expect(screen.getByTestId("kanban-counter").textContent).toBe(text);
  });

  it("says when each card changed, from its stored moment, whatever its stored label", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const now = new Date(2025, 2, 10, 12, 0, 0).getTime();
    vi.setSystemTime(now);
    const at = (ms: number) => ({ updated: "только что", updatedTs: now - ms });
    await showBoard({}, [
      { ...row({ id: "a", stage: "new", name: "Свежий" }), profile: { name: "Свежий", ...at(0) } },
      {
        ...row({ id: "b", stage: "new", name: "Утренний" }),
        profile: { name: "Утренний", ...at(3 * 3600_000) },
      },
      {
        ...row({ id: "c", stage: "new", name: "Давний" }),
        profile: { name: "Давний", ...at(40 * 86400_000) },
      },
    ]);
    const label = (name: string) => cardOf(name).querySelector("span.ml-auto")?.textContent;
    expect([label("Свежий"), label("Утренний"), label("Давний")]).toEqual([
      "только что",
      "3 часа назад",
      "29.01.2025",
    ]);
    // What is stored stays as it was.
    expect(findCard("c")?.updated).toBe("только что");
  });
});

describe("long columns", () => {
  it("draws what fills the column and more as it is scrolled, while search and counts see every card", async () => {
    // Each card is 100 px high; a column's list shows 500 px.
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(500);
    vi.spyOn(HTMLElement.prototype, "scrollHeight", "get").mockImplementation(function (
      this: HTMLElement,
    ) {
      return this.querySelectorAll("article").length * 100;
    });
    const many = Array.from({ length: 60 }, (_, i) =>
      row({ id: `m${i}`, stage: "new", name: `Клиент ${i}`, updatedTs: 1000 - i }),
    );
    await showBoard({}, many);
    // 6 cards reach 600 px, short of the 500 px shown and 300 px below: a second batch is drawn.
    expect(namesIn("new")).toHaveLength(12);
    expect(within(column("new")).getByText("60")).toBeTruthy();

    const list = column("new").querySelector("article")!.parentElement!;
    list.scrollTop = 400;
    fireEvent.scroll(list);
    expect(namesIn("new")).toHaveLength(18);
    list.scrollTop = 300;
    fireEvent.scroll(list);
    expect(namesIn("new")).toHaveLength(18);

    search("Клиент 59");
    expect(namesIn("new")).toEqual(["Клиент 59"]);
    expect(screen.getByTestId("kanban-counter").textContent).toBe("1 из 60 клиентов");
  });
});

describe("sort modes", () => {
  it("lists the most recently changed cards first by default, and remembers another choice", async () => {
    const view = await showBoard();
    expect(
      screen.getByRole("button", { name: "Сначала срочные" }).getAttribute("aria-pressed"),
    ).toBe("true");
    expect(namesIn("new")).toEqual(["Андреева Мария", "Борисов Иван", "Лебедев Павел Ильич"]);

    fireEvent.click(screen.getByRole("button", { name: "По имени А–Я" }));
    expect(localStorage.getItem(kanbanSortKey)).toBe("name");
    expect(namesIn("new")).toEqual(
      ["Андреева Мария", "Борисов Иван", "Лебедев Павел Ильич"].sort(),
    );

    fireEvent.click(screen.getByRole("button", { name: "Сначала свежие" }));
    expect(localStorage.getItem(kanbanSortKey)).toBe("recent");
    expect(namesIn("new")).toEqual(["Андреева Мария", "Борисов Иван", "Лебедев Павел Ильич"]);

    // A new visit of the board starts with the stored choice.
    localStorage.setItem(kanbanSortKey, "name");
    view.unmount();
    await showBoard();
    expect(screen.getByRole("button", { name: "По имени А–Я" }).getAttribute("aria-pressed")).toBe(
      "true",
    );
  });

  it("sorts by name with Russian collation", async () => {
    await showBoard({}, [
      row({ id: "a", stage: "new", name: "ёлкин", updatedTs: 3 }),
      row({ id: "b", stage: "new", name: "Яковлев", updatedTs: 2 }),
      row({ id: "c", stage: "new", name: "Ежов", updatedTs: 1 }),
      row({ id: "d", stage: "new", name: "Жуков", updatedTs: 4 }),
    ]);
    fireEvent.click(screen.getByRole("button", { name: "По имени А–Я" }));
    expect(namesIn("new")).toEqual(["Ежов", "ёлкин", "Жуков", "Яковлев"]);
  });

  it("reads an unknown stored choice as the default and survives storage that refuses", async () => {
    localStorage.setItem(kanbanSortKey, "oldest");
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    await showBoard();
    expect(
      screen.getByRole("button", { name: "Сначала срочные" }).getAttribute("aria-pressed"),
    ).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "По имени А–Я" }));
    expect(screen.getByRole("button", { name: "По имени А–Я" }).getAttribute("aria-pressed")).toBe(
      "true",
    );
  });
});

describe("moving by buttons", () => {
  it("disables back on the first stage and forward on the last", async () => {
    await showBoard();
    const back = (name: string) =>
      within(cardOf(name)).getByRole("button", { name: "Переместить назад" }) as HTMLButtonElement;
    const forward = (name: string) =>
      within(cardOf(name)).getByRole("button", { name: "Переместить вперёд" }) as HTMLButtonElement;
    expect([back("Лебедев Павел Ильич").disabled, forward("Лебедев Павел Ильич").disabled]).toEqual(
      [true, false],
    );
    expect([back("Ким Олег").disabled, forward("Ким Олег").disabled]).toEqual([false, false]);
    expect([back("Зуев Антон").disabled, forward("Зуев Антон").disabled]).toEqual([false, true]);
  });

  it("moves a card one stage, tells the core and says where it went", async () => {
    await showBoard();
    fireEvent.click(
      within(cardOf("Лебедев Павел Ильич")).getByRole("button", { name: "Переместить вперёд" }),
    );
    expect(namesIn("documents")).toContain("Лебедев Павел Ильич");
    expect(namesIn("new")).not.toContain("Лебедев Павел Ильич");
    expect(screen.queryByTestId("client-page")).toBeNull();
    expect(bridge.calls.find((c) => c.cmd === "change_client_stage")?.args).toEqual({
      input: { client_id: "c1", stage: "documents" },
    });
    expect(findCard("c1")?.history.at(-1)?.text).toBe("Этап «Новый» → «Документы»");
    await waitFor(() => expect(toastTexts()).toContain("Лебедев → «Документы»"));

    fireEvent.click(within(cardOf("Ким Олег")).getByRole("button", { name: "Переместить назад" }));
    expect(namesIn("new")).toContain("Ким Олег");
    await waitFor(() => expect(toastTexts()).toContain("Ким → «Новый»"));
  });
});

describe("a double click on a move button", () => {
  it("moves one card and neither opens nor moves the card that takes its place", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 2, 10, 12, 0, 0));
    await showBoard();
    const forward = (name: string) =>
      within(cardOf(name)).getByRole("button", { name: "Переместить вперёд" });
    fireEvent.click(forward("Андреева Мария"));
    // The second click lands on the card now standing where the moved one stood.
    vi.setSystemTime(Date.now() + afterMoveMs / 2);
    fireEvent.click(forward("Борисов Иван"), { detail: 2 });
    fireEvent.click(cardOf("Борисов Иван"), { detail: 2 });
    expect(namesIn("documents").sort()).toEqual(["Андреева Мария", "Ким Олег"]);
    expect(screen.queryByTestId("client-page")).toBeNull();

    vi.setSystemTime(Date.now() + afterMoveMs);
    fireEvent.click(cardOf("Борисов Иван"));
    expect(screen.getByTestId("client-page").textContent).toBe("c3");
  });
});

describe("opening and dragging with the mouse", () => {
  /** Columns laid out side by side, 100 px wide each, as elementFromPoint sees them. */
  function layColumnsOut() {
    const stages = ["new", "documents", "pack_ready", "submitted", "approved", "deal"];
    document.elementFromPoint = (x: number) => {
      const index = Math.floor(x / 100);
      return index >= 0 && index < stages.length ? column(stages[index]) : document.body;
    };
  }

  const press = (el: Element, x: number, y = 50) =>
    fireEvent.mouseDown(el, { button: 0, clientX: x, clientY: y });
  const moveTo = (x: number, y = 50) => fireEvent.mouseMove(window, { clientX: x, clientY: y });
  const release = (x: number, y = 50) => fireEvent.mouseUp(window, { clientX: x, clientY: y });

  it("opens the card on a click, and on Enter or Space", async () => {
    for (const open of [
      (el: Element) => fireEvent.click(el),
      (el: Element) => fireEvent.keyDown(el, { key: "Enter" }),
      (el: Element) => fireEvent.keyDown(el, { key: " " }),
    ]) {
      const view = await showBoard();
      open(cardOf("Ким Олег"));
      expect(screen.getByTestId("client-page").textContent).toBe("c4");
      view.unmount();
    }
  });

  it("treats a press that moves less than 5 px as a click", async () => {
    layColumnsOut();
    await showBoard();
    const card = cardOf("Ким Олег");
    press(card, 150);
    moveTo(153, 53);
    expect(document.querySelector("[data-drag-copy]")).toBeNull();
    release(153, 53);
    fireEvent.click(card);
    expect(screen.getByTestId("client-page").textContent).toBe("c4");
  });

  it("drags a card to another column, highlighting the column under the pointer", async () => {
    layColumnsOut();
    await showBoard();
    const card = cardOf("Ким Олег");
    press(card, 150);
    moveTo(160);
    expect(document.querySelector("[data-drag-copy]")).not.toBeNull();
    expect(card.className).toContain("opacity-60");
    expect(column("documents").className).toContain("col-drop");

    moveTo(350);
    expect(column("documents").className).not.toContain("col-drop");
    expect(column("submitted").className).toContain("col-drop");

    release(350);
    expect(namesIn("submitted")).toEqual(["Ким Олег"]);
    expect(document.querySelector("[data-drag-copy]")).toBeNull();
    expect(document.querySelector(".col-drop")).toBeNull();
    expect(bridge.count("change_client_stage")).toBe(1);
    await waitFor(() => expect(toastTexts()).toContain("Ким → «Подано в банки»"));
  });

  it.each([
    ["over the card's own column", 180],
    ["outside every column", 900],
  ])("changes nothing for a drag released %s", async (_, x) => {
    layColumnsOut();
    await showBoard();
    press(cardOf("Ким Олег"), 150);
    moveTo(x);
    release(x);
    // The click that ends the drag does not open the card.
    fireEvent.click(cardOf("Ким Олег"));
    expect(screen.queryByTestId("client-page")).toBeNull();
    expect(namesIn("documents")).toEqual(["Ким Олег"]);
    expect(bridge.count("change_client_stage")).toBe(0);
    expect(document.querySelector("[data-drag-copy]")).toBeNull();
    expect(document.querySelector(".col-drop")).toBeNull();
    expect(cardOf("Ким Олег").className).not.toContain("opacity-60");
    // Once the release is handled, a plain click opens the card again.
    await new Promise((resolve) => setTimeout(resolve, 0));
    fireEvent.click(cardOf("Ким Олег"));
    expect(screen.getByTestId("client-page").textContent).toBe("c4");
  });

  it("ends the drag when the dragged card goes away mid-drag", async () => {
    layColumnsOut();
    await showBoard();
    press(cardOf("Ким Олег"), 150);
    moveTo(350);
    expect(column("submitted").className).toContain("col-drop");
    // The card leaves the board while the button is still held.
    search("Лебедев");
    expect(screen.queryByRole("article", { name: "Ким Олег" })).toBeNull();
    expect(document.querySelector(".col-drop")).toBeNull();
    expect(document.querySelector("[data-drag-copy]")).toBeNull();
    moveTo(450);
    release(450);
    search("");
    expect(namesIn("documents")).toEqual(["Ким Олег"]);
    expect(cardOf("Ким Олег").className).not.toContain("opacity-60");
    expect(bridge.count("change_client_stage")).toBe(0);
  });

  it("starts no drag from a press on the card's buttons", async () => {
    layColumnsOut();
    await showBoard();
    press(within(cardOf("Ким Олег")).getByRole("button", { name: "Переместить вперёд" }), 150);
    moveTo(450);
    release(450);
    expect(namesIn("documents")).toEqual(["Ким Олег"]);
  });
});

describe("new client", () => {
  const openDialog = () => fireEvent.click(screen.getByRole("button", { name: "Новый клиент" }));
  const nameField = () => screen.getByLabelText("ФИО клиента") as HTMLInputElement;
  const phoneField = () => screen.getByLabelText("Телефон") as HTMLInputElement;
  /** Types one character at a time, as a person does. */
  const typeInto = (field: HTMLInputElement, text: string) => {
    for (const ch of text) fireEvent.change(field, { target: { value: field.value + ch } });
  };
  const newest = () => listCards()[0];

  it("asks for a name, and clears the message when the name is typed", async () => {
    await showBoard();
    openDialog();
    fireEvent.click(screen.getByRole("button", { name: "Создать" }));
    expect(screen.getByText("Введите ФИО клиента — без этого карточку не создать")).toBeTruthy();
    expect(listCards()).toHaveLength(5);
    typeInto(nameField(), "Л");
    expect(screen.queryByText("Введите ФИО клиента — без этого карточку не создать")).toBeNull();
  });

  it("keeps what was typed when the dialog is cancelled", async () => {
    await showBoard();
    openDialog();
    typeInto(nameField(), "Орлова");
    fireEvent.click(screen.getByRole("button", { name: "Отмена" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    openDialog();
    expect(nameField().value).toBe("Орлова");
  });

  it.each([
    ["8 900 123 45 67", "+7 900 123-45-67"],
    ["+79001234567", "+7 900 123-45-67"],
    ["9001234567", "+7 900 123-45-67"],
  ])("formats the phone %s while it is typed", async (typed, shown) => {
    await showBoard();
    openDialog();
    typeInto(phoneField(), typed);
    expect(phoneField().value).toBe(shown);
  });

  it("never eats what follows a number, typed or pasted, and stores it so", async () => {
    await showBoard();
    openDialog();
    typeInto(nameField(), "Орлова Анна");
    // Typed: the number takes its form once complete, the extension after it stays.
    typeInto(phoneField(), "+7 (912) 000-00-00 доб. 123");
    expect(phoneField().value).toBe("+7 912 000-00-00 доб. 123");
    // Pasted: nothing of it changes.
    fireEvent.change(phoneField(), { target: { value: "8 (912) 000-00-00 доб. 123" } });
    fireEvent.blur(phoneField());
    expect(phoneField().value).toBe("8 (912) 000-00-00 доб. 123");
    fireEvent.click(screen.getByRole("button", { name: "Создать" }));
    expect(newest().phone).toBe("8 (912) 000-00-00 доб. 123");
  });

  it("formats ten digits as the national number typed when the field is left, and stores it", async () => {
    await showBoard();
    openDialog();
    typeInto(nameField(), "Орлова Анна");
    // An area code that begins with 8: left alone while typed, the number as typed once left.
    typeInto(phoneField(), "(812) 123-45-67");
    expect(phoneField().value).toBe("(812) 123-45-67");
    fireEvent.blur(phoneField());
    expect(phoneField().value).toBe("+7 812 123-45-67");
    fireEvent.click(screen.getByRole("button", { name: "Создать" }));
    expect(newest().phone).toBe("+7 812 123-45-67");
  });

  it("creates the client in the first column, then its folder under the clients folder", async () => {
    await showBoard();
    openDialog();
    typeInto(nameField(), "  Орлова анна сергеевна ");
    typeInto(phoneField(), "8 900 123 45 67");
    fireEvent.click(screen.getByRole("button", { name: "Создать" }));

    expect(screen.queryByRole("dialog")).toBeNull();
    const card = newest();
    expect([card.name, card.phone, card.stage]).toEqual([
      "Орлова анна сергеевна",
      "+7 900 123-45-67",
      "new",
    ]);
    expect(namesIn("new")).toContain("Орлова анна сергеевна");
    await waitFor(() =>
      expect(findCard(card.id)?.folderLink).toBe("/home/broker/Клиенты/Орлова А.С."),
    );
    // The folder is made once the new card is stored, for that client.
    expect(
      bridge.calls
        .filter((c) => c.cmd !== "list_clients")
        .slice(0, 3)
        .map((c) => (c.cmd === "upsert_client" ? { cmd: c.cmd } : c)),
    ).toEqual([
      { cmd: "get_setting", args: { key: "clients_folder" } },
      { cmd: "upsert_client" },
      { cmd: "create_client_folder", args: { baseName: "Орлова А.С.", clientId: card.id } },
    ]);
    expect(findCard(card.id)?.history.map((h) => h.text)).toEqual([
      "Карточка создана",
      "Создана папка клиента: /home/broker/Клиенты/Орлова А.С.",
    ]);
    expect(toastTexts().join("|")).toContain(
      "Клиент создан — колонка «Новый»Ссылка для загрузки документов — в карточке клиента.",
    );

    // The dialog opens empty for the next client.
    openDialog();
    expect([nameField().value, phoneField().value]).toEqual(["", ""]);
  });

  it("saves the new card, its folder link included, through the store", async () => {
    await showBoard();
    openDialog();
    typeInto(nameField(), "Орлова Анна");
    fireEvent.click(screen.getByRole("button", { name: "Создать" }));
    const id = newest().id;
    await waitFor(
      () => {
        const saved = bridge.calls.filter((c) => c.cmd === "upsert_client").at(-1)?.args as {
          input: { id: string; profile: { folderLink?: string } };
        };
        expect(saved?.input.id).toBe(id);
        expect(saved?.input.profile.folderLink).toBe("/home/broker/Клиенты/Орлова А.");
      },
      { timeout: 2000 },
    );
  });

  it("makes the folder only once the database holds the new client", async () => {
    let stored = false;
    let store!: () => void;
    const saved = new Promise<null>((resolve) => (store = () => resolve(null)));
    let madeWhileStored: boolean | undefined;
    await showBoard({
      upsert_client: () => saved,
      create_client_folder: (args) => {
        madeWhileStored = stored;
        return `/home/broker/Клиенты/${String(args.baseName)}`;
      },
    });
    openDialog();
    typeInto(nameField(), "Орлова Анна");
    fireEvent.click(screen.getByRole("button", { name: "Создать" }));
    await waitFor(() => expect(bridge.count("upsert_client")).toBe(1));
    expect(bridge.count("get_setting")).toBe(1);
    // Every answer already given has been acted on once the next task runs.
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(bridge.count("create_client_folder")).toBe(0);
    stored = true;
    store();
    await waitFor(() => expect(newest().folderLink).toBe("/home/broker/Клиенты/Орлова А."));
    expect(madeWhileStored).toBe(true);
  });

  it.each([
    ["no folder is chosen", null],
    ["the chosen folder is an empty text", ""],
  ])("makes no folder when %s, and says where to choose one", async (_, setting) => {
    await showBoard({ get_setting: () => setting });
    openDialog();
    typeInto(nameField(), "Орлова Анна");
    fireEvent.click(screen.getByRole("button", { name: "Создать" }));
    await waitFor(() =>
      expect(toastTexts()).toContain(
        "Папка клиентов не выбранаУкажите её в Настройках — папка клиента будет создаваться здесь автоматически.",
      ),
    );
    expect(bridge.count("create_client_folder")).toBe(0);
    expect(newest().name).toBe("Орлова Анна");
    expect(newest().folderLink).toBeUndefined();
    expect(newest().phone).toBe("телефон не указан");
    expect(within(cardOf("Орлова Анна")).queryByText("телефон не указан")).toBeNull();
  });

  it.each([
    [
      "the folder cannot be made",
      {
        create_client_folder: () => {
          throw "папка клиентов недоступна";
        },
      },
      "папка клиентов недоступна",
    ],
    [
      "the setting cannot be read",
      {
        get_setting: () => {
          throw "settings unreadable";
        },
      },
      "settings unreadable",
    ],
  ])("keeps the client without a folder when %s", async (_, handlers, message) => {
    await showBoard(handlers as Handlers);
    openDialog();
    typeInto(nameField(), "Орлова Анна");
    fireEvent.click(screen.getByRole("button", { name: "Создать" }));
    await waitFor(() =>
      expect(toastTexts()).toContain(`Не удалось создать папку клиента${message}`),
    );
    expect(newest().name).toBe("Орлова Анна");
    expect(newest().folderLink).toBeUndefined();
    expect(newest().history.map((h) => h.text)).toEqual(["Карточка создана"]);
  });
});

describe("reminders banner", () => {
  const due = [
    row({
      id: "c1",
      stage: "new",
      name: "Лебедев Павел",
      reminders: [
        { id: "r1", date: "2025-03-10", kind: "refinance", note: "Рефинансирование ипотеки" },
        { id: "r2", date: "2025-03-01", kind: "custom", note: "сделано", done: true },
      ],
    }),
    row({
      id: "c2",
      stage: "deal",
      name: "Ким Олег",
      reminders: [
        { id: "r3", date: "2025-03-08", kind: "insurance", note: "Продление страхования" },
        { id: "r4", date: "2025-03-11", kind: "custom", note: "завтра" },
      ],
    }),
  ];

  const setToday = (iso: string) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(iso));
  };

  it("lists the due reminders of all cards, oldest first, whatever the search", async () => {
    setToday("2025-03-10T09:00:00");
    await showBoard({}, due);
    search("Лебедев");
    const banner = screen.getByTestId("reminders-banner");
    expect(within(banner).getByText("Напоминания сегодня: 2")).toBeTruthy();
    expect([...banner.querySelectorAll("li")].map((li) => li.textContent)).toEqual([
      "просрочено 08.03.2025Ким Олег— Продление страхованияСтрахование",
      "сегодняЛебедев Павел— Рефинансирование ипотекиРефинансирование",
    ]);
    fireEvent.click(within(banner).getByRole("link", { name: "Ким Олег" }));
    expect(screen.getByTestId("client-page").textContent).toBe("c2");
  });

  it("hides until the next day once closed", async () => {
    setToday("2025-03-10T09:00:00");
    await showBoard({}, due);
    fireEvent.click(screen.getByRole("button", { name: "Скрыть плашку до завтра" }));
    expect(screen.queryByTestId("reminders-banner")).toBeNull();
    expect(localStorage.getItem("vellumark-reminders-banner-2025-03-10")).not.toBeNull();

    cleanup();
    await showBoard({}, due);
    expect(screen.queryByTestId("reminders-banner")).toBeNull();

    cleanup();
    setToday("2025-03-11T08:00:00");
    await showBoard({}, due);
    expect(
      within(screen.getByTestId("reminders-banner")).getByText("Напоминания сегодня: 3"),
    ).toBeTruthy();
  });

  it("closes even when the browser storage refuses to remember it", async () => {
    setToday("2025-03-10T09:00:00");
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    await showBoard({}, due);
    fireEvent.click(screen.getByRole("button", { name: "Скрыть плашку до завтра" }));
    expect(screen.queryByTestId("reminders-banner")).toBeNull();
    // Other changes on the board draw it again; the banner stays closed.
    fireEvent.click(
      within(cardOf("Лебедев Павел")).getByRole("button", { name: "Переместить вперёд" }),
    );
    expect(screen.queryByTestId("reminders-banner")).toBeNull();
  });

  it("shows nothing when no reminder is due", async () => {
    setToday("2025-03-07T09:00:00");
    await showBoard({}, due);
    expect(screen.queryByTestId("reminders-banner")).toBeNull();
  });
});
