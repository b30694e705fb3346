import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { toast } from "sonner";

import { Toaster } from "@/components/ui/sonner";
import { noAccessText } from "@/lib/support/supportRelay";
import { removeFakeBridge } from "@/test/fakeBridge";
import {
  installFakeDevice,
  installFakeRelay,
  type FakeRelay,
  type ScriptedReply,
} from "@/test/fakeRelay";
import WishesPage, { appealPollMs } from "./Wishes";
import { malformedListText } from "./wishes/supportRules";

const list = "GET /api/v1/appeals";
const post = "POST /api/v1/appeals";

const question = {
  id: "q1",
  role: "user",
  kind: "question",
  created_at: 1_741_183_620,
  text: "Как печатать?\nПринтер не виден.",
  attachments: [
    { filename: "экран.png", size: 524_288, status: "stored" },
    { filename: "app.log", size: 1_572_864, status: "expired" },
  ],
};
const answer = {
  id: "a1",
  role: "bot",
  kind: "question",
  created_at: 1_741_187_220,
  text: "Выберите принтер в настройках.",
};
const wish = {
  id: "w1",
  role: "user",
  kind: "wish",
  category: "Интерфейс",
  region: "Новороссийск",
  created_at: 1_741_190_000,
  text: "Тёмная тема",
};

let relay: FakeRelay;

beforeAll(() => {
  // jsdom lacks what the drop-down of topics asks of the page.
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => undefined;
  Element.prototype.scrollIntoView ??= () => undefined;
});

beforeEach(() => {
  relay = installFakeRelay();
  installFakeDevice({ device_id: "dev-1", device_sig: "sig-1" });
  window.location.hash = "#/wishes";
});

afterEach(() => {
  toast.dismiss();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  removeFakeBridge();
});

const items = (...appeals: unknown[]): ScriptedReply => ({ status: 200, json: { items: appeals } });

async function showPage() {
  const view = render(
    <MemoryRouter>
      <WishesPage />
      <Toaster />
    </MemoryRouter>,
  );
  await waitFor(() => expect(relay.of(list).length).toBeGreaterThan(0));
  return view;
}

const cards = () => [...document.querySelectorAll<HTMLElement>("[data-appeal-id]")];
const cardIds = () => cards().map((card) => card.dataset.appealId);
const alertText = () => screen.queryByRole("alert")?.textContent ?? null;
const toastTexts = () =>
  [...document.querySelectorAll("[data-sonner-toast]")].map((t) => t.textContent ?? "");
const sendButton = () =>
  screen.getByRole("button", { name: /^(Отправить (вопрос|пожелание)|Отправка…)$/ });
const fileInput = () =>
  screen.getByLabelText<HTMLInputElement>("Выбрать скриншоты или технические файлы");
const type = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
const file = (name: string, content: string, type = "") => new File([content], name, { type });

async function choose(...files: File[]) {
  await act(async () => {
    fireEvent.change(fileInput(), { target: { files } });
  });
}

/** Waits for an error toast with this title and, when given, this description. */
async function expectToast(title: string, description = "") {
  await waitFor(() =>
    expect(toastTexts().some((t) => t.startsWith(title) && t.endsWith(description))).toBe(true),
  );
}

describe("the list", () => {
  it("shows each message with its pills, time, text, attachments and the count", async () => {
    relay.script(list, items(question, answer, wish));
    await showPage();
    await waitFor(() => expect(cardIds()).toEqual(["q1", "a1", "w1"]));
    expect(screen.getByTestId("appeal-count").textContent).toBe("3");

    const [mine, reply, ownWish] = cards();
    const pills = (card: HTMLElement) =>
      [...card.querySelectorAll("[class^=badge-]")].map((p) => [
        p.textContent,
        p.className.split(" ")[0],
      ]);
    expect(pills(mine)).toEqual([
      ["Вы", "badge-gray"],
      ["вопрос", "badge-blue"],
    ]);
    expect(pills(reply)).toEqual([
      ["Разработчик", "badge-green"],
      ["вопрос", "badge-blue"],
    ]);
    expect(pills(ownWish)).toEqual([
      ["Вы", "badge-gray"],
      ["пожелание", "badge-yellow"],
      ["Интерфейс", "badge-yellow"],
      ["Новороссийск", "badge-gray"],
    ]);
    expect(reply.className).toContain("border-[#63e6be]");
    expect(mine.className).toContain("sheet-in");

    const expectedTime = new Date(question.created_at * 1000).toLocaleString("ru-RU", {
      day: "2-digit",
      month: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
    });
    expect(within(mine).getByText(expectedTime)).toBeTruthy();
    // The text keeps its line break and is laid out to show it.
    const text = within(mine).getByText(/Как печатать\?/);
    expect(text.textContent).toBe("Как печатать?\nПринтер не виден.");
    expect(text.className).toContain("whitespace-pre-wrap");

    const chips = within(mine).getByRole("list", { name: "Вложения обращения" });
    expect([...chips.querySelectorAll("li")].map((li) => li.textContent)).toEqual([
      "экран.png · 512 КБ",
      "app.log · 1.5 МБ· не доставлен",
    ]);
  });

  it("shows the empty state until there is something to show", async () => {
    await showPage();
    expect(
      await screen.findByText(
        "Обращений пока нет — задайте вопрос или отправьте пожелание справа.",
      ),
    ).toBeTruthy();
    expect(screen.queryByTestId("appeal-count")).toBeNull();
  });

  it("shows server texts as text: markup in them is never built", async () => {
    const hostile = '<img src=x onerror="window.__pwned=1"><script>window.__pwned=2</script>';
    relay.script(
      list,
      items({
        ...question,
        text: hostile,
        category: hostile,
        attachments: [{ filename: hostile, size: 1, status: "expired" }],
      }),
    );
    await showPage();
    await waitFor(() => expect(cards()).toHaveLength(1));
    const card = cards()[0];
    expect(card.querySelector("img, script")).toBeNull();
    expect(card.textContent).toContain(hostile);
    expect((window as unknown as Record<string, unknown>).__pwned).toBeUndefined();
  });

  it.each([
    ["a 401", { status: 401, json: { detail: "x" } }, noAccessText],
    [
      "a 500 with a detail",
      { status: 500, json: { detail: "База на обслуживании" } },
      "База на обслуживании",
    ],
    ["a reply without items", { status: 200, json: { device_sig: "s" } }, malformedListText],
    [
      "items that are not a list",
      { status: 200, json: { items: { q1: question } } },
      malformedListText,
    ],
    [
      "a reply that is not JSON",
      { status: 200, text: "<html>" },
      "Сервер поддержки прислал ответ, который программа не понимает.",
    ],
    [
      "a network failure",
      "network-down" as const,
      "Нет связи с сервером поддержки — проверьте подключение к интернету или попробуйте позже.",
    ],
  ])("keeps the shown list and shows the error after %s", async (_, reply, message) => {
    relay.script(list, items(question, answer));
    await showPage();
    await waitFor(() => expect(cards()).toHaveLength(2));

    relay.script(list, reply as ScriptedReply);
    fireEvent.click(screen.getByRole("button", { name: "Обновить" }));
    await waitFor(() => expect(alertText()).not.toBeNull());
    expect(alertText()).toMatch(/^Не удалось загрузить обращения: /);
    if (message) expect(alertText()).toBe(`Не удалось загрузить обращения: ${message}`);
    expect(cardIds()).toEqual(["q1", "a1"]);

    // The next successful fetch clears the error.
    fireEvent.click(screen.getByRole("button", { name: "Обновить" }));
    await waitFor(() => expect(alertText()).toBeNull());
  });

  it("skips entries it cannot show and shows the rest", async () => {
    relay.script(
      list,
      items(null, "x", { ...answer, created_at: "вчера" }, { ...wish, text: 5 }, question),
    );
    await showPage();
    await waitFor(() => expect(cardIds()).toEqual(["w1", "q1"]));
    expect(alertText()).toBeNull();
  });

  it("asks again every 45 seconds while open, and never after it closed", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const view = await showPage();
    expect(relay.of(list)).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(appealPollMs - 1));
    expect(relay.of(list)).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(1));
    expect(relay.of(list)).toHaveLength(2);
    view.unmount();
    await act(async () => vi.advanceTimersByTime(3 * appealPollMs));
    expect(relay.of(list)).toHaveLength(2);
  });

  it("lets a poll pass while the device still registers, then asks again", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    let answerChallenge!: (reply: ScriptedReply) => void;
    relay.script(list, { status: 403 });
    relay.script(
      "GET /api/v1/device/challenge",
      new Promise<ScriptedReply>((resolve) => (answerChallenge = resolve)),
    );
    render(
      <MemoryRouter>
        <WishesPage />
      </MemoryRouter>,
    );
    // vitest's own wait: the testing library's polls by the interval timer faked here.
    await vi.waitFor(() => expect(relay.of("GET /api/v1/device/challenge")).toHaveLength(1));
    // Six polls while the registration is under way start nothing.
    await act(async () => vi.advanceTimersByTime(6 * appealPollMs));
    expect(relay.of(list)).toHaveLength(1);
    expect(relay.of("GET /api/v1/device/challenge")).toHaveLength(1);

    answerChallenge({ status: 200, json: { seed: "s", ts: 1, sig: "c", difficulty: 1 } });
    await vi.waitFor(() => expect(relay.of(list)).toHaveLength(2));
    await act(() => new Promise((resolve) => setTimeout(resolve, 0))); // that fetch has ended
    await act(async () => vi.advanceTimersByTime(appealPollMs));
    expect(relay.of(list)).toHaveLength(3);
  });
});

describe("the form", () => {
  it("shows the question form, and the topic and region only for a wish", async () => {
    await showPage();
    expect(screen.getByRole("button", { name: "Вопрос" }).dataset.variant).toBe("default");
    expect(screen.getByRole("button", { name: "Пожелание" }).dataset.variant).toBe("outline");
    expect(screen.queryByLabelText("Тема")).toBeNull();
    const textarea = screen.getByLabelText("Вопрос");
    expect(textarea.getAttribute("placeholder")).toMatch(
      /^Как распечатать пакет только для Сбера\?/,
    );
    expect(sendButton().textContent).toBe("Отправить вопрос");
    expect(fileInput().multiple).toBe(true);
    expect(fileInput().accept).toBe(".png,.jpg,.jpeg,.txt,.log,image/png,image/jpeg,text/plain");

    fireEvent.click(screen.getByRole("button", { name: "Пожелание" }));
    expect(screen.getByRole("button", { name: "Пожелание" }).dataset.variant).toBe("default");
    expect(screen.getByLabelText("Тема").textContent).toBe("Добавить банк");
    expect(screen.getByLabelText(/^Регион/).getAttribute("placeholder")).toBe(
      "Новороссийск, Краснодарский край",
    );
    expect(screen.getByLabelText("Пожелание").getAttribute("placeholder")).toMatch(
      /^Добавьте банк «…»/,
    );
    expect(sendButton().textContent).toBe("Отправить пожелание");
  });

  it.each([
    ["question", "   ", "Опишите вопрос — пустое сообщение отправить не получится", ""],
    ["wish", "\n", "Опишите пожелание — пустую строку отправить не получится", ""],
    [
      "question",
      "Мой номер 8 (912) 000-11-22, ИНН 123456123456",
      "В тексте похожие на персональные данные: телефон, ИНН.",
      "Удалите их — суть вопроса или пожелания без номеров нам полностью понятна.",
    ],
  ])("refuses a %s with %j and sends nothing", async (kind, text, title, description) => {
    await showPage();
    if (kind === "wish") fireEvent.click(screen.getByRole("button", { name: "Пожелание" }));
    type(kind === "wish" ? "Пожелание" : "Вопрос", text);
    fireEvent.click(sendButton());
    await expectToast(title, description);
    expect(relay.of(post)).toHaveLength(0);
    expect(
      (screen.getByRole("textbox", { name: /Вопрос|Пожелание/ }) as HTMLTextAreaElement).value,
    ).toBe(text);
  });

  it("refuses a question while the region typed for a wish holds personal data", async () => {
    await showPage();
    fireEvent.click(screen.getByRole("button", { name: "Пожелание" }));
    type("Регион (необязательно)", "ivan@mail.ru");
    fireEvent.click(screen.getByRole("button", { name: "Вопрос" }));
    type("Вопрос", "Как печатать?");
    fireEvent.click(sendButton());
    await expectToast("В тексте похожие на персональные данные: email.");
    expect(relay.of(post)).toHaveLength(0);
  });

  it("takes attachments only after their confirmation, and a removal asks for it again", async () => {
    await showPage();
    type("Вопрос", "Не печатает");
    await choose(file("экран.png", "png", "image/png"), file("app.log", "started\n"));
    const rows = await screen.findByRole("list", { name: "Выбранные вложения" });
    expect([...rows.querySelectorAll("li")].map((li) => li.textContent)).toEqual([
      "экран.png1 КБ",
      "app.log1 КБ",
    ]);
    expect(within(rows).getByText("экран.png").getAttribute("title")).toBe("экран.png");
    expect(fileInput().value).toBe("");
    expect(sendButton()).toHaveProperty("disabled", true);

    const confirm = screen.getByRole("checkbox", { name: /^Подтверждаю: во вложениях нет/ });
    fireEvent.click(confirm);
    expect(sendButton()).toHaveProperty("disabled", false);
    fireEvent.click(screen.getByRole("button", { name: "Удалить файл app.log" }));
    expect(screen.getByRole("checkbox")).toHaveProperty("checked", false);
    expect(sendButton()).toHaveProperty("disabled", true);
    expect(within(rows).queryByText("app.log")).toBeNull();

    // A refused choice adds nothing and keeps what was held.
    await choose(file("a.png", "1"), file("b.png", "2"), file("c.png", "3"));
    await expectToast("Можно прикрепить не больше 3 файлов.");
    await choose(file("клиент.log", "тел. 79120001122"));
    await expectToast(
      "В текстовом файле найдены похожие на персональные данные номера.",
      "Удали данные клиента или замаскируй их перед отправкой.",
    );
    expect([...rows.querySelectorAll("li")].map((li) => li.textContent)).toEqual(["экран.png1 КБ"]);
    expect(relay.of(post)).toHaveLength(0);
  });

  it("sends a wish with its topic, trimmed region and attachment, then confirms and clears", async () => {
    await showPage();
    fireEvent.click(screen.getByRole("button", { name: "Пожелание" }));
    const topic = screen.getByLabelText("Тема");
    fireEvent.keyDown(topic, { key: "Enter" });
    fireEvent.click(await screen.findByRole("option", { name: "Интерфейс" }));
    await waitFor(() => expect(screen.getByLabelText("Тема").textContent).toBe("Интерфейс"));
    type("Регион (необязательно)", "  Новороссийск  ");
    type("Пожелание", "  Тёмная тема, пожалуйста  ");
    await choose(file("экран.png", "png", "image/png"));
    fireEvent.click(await screen.findByRole("checkbox"));

    let release!: (reply: ScriptedReply) => void;
    relay.script(post, new Promise<ScriptedReply>((resolve) => (release = resolve)));
    fireEvent.click(sendButton());
    await waitFor(() => expect(sendButton().textContent).toBe("Отправка…"));
    expect(sendButton()).toHaveProperty("disabled", true);
    expect(fileInput().disabled).toBe(true);
    expect(screen.getByRole("checkbox")).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Удалить файл экран.png" })).toHaveProperty(
      "disabled",
      true,
    );
    const listsBefore = relay.of(list).length;
    await act(async () => release({ status: 200, json: { id: "w2" } }));

    const [sent] = relay.of(post);
    expect(sent.body).toEqual([
      ["device_id", "dev-1"],
      ["kind", "wish"],
      ["text", "Тёмная тема, пожалуйста"],
      ["category", "Интерфейс"],
      ["region", "Новороссийск"],
      ["app_version", "Веллумарк 0.2.10"],
      ["page", "/wishes"],
      ["confirm_no_pii", "true"],
      ["attachments", { file: "экран.png", type: "image/png", size: 3 }],
    ]);
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Сообщение отправлено")).toBeTruthy();
    expect(dialog.textContent).toContain("Пожелание принято — спасибо!");
    await waitFor(() => expect(relay.of(list).length).toBe(listsBefore + 1));
    const event = relay.requests.find((r) => r.url.endsWith("/api/event"));
    expect(event?.body).toMatchObject({ e: "appeal-sent", d: "wish" });

    fireEvent.click(within(dialog).getByRole("button", { name: "Понятно" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    // The kind and topic stay; the rest is cleared.
    expect((screen.getByLabelText("Пожелание") as HTMLTextAreaElement).value).toBe("");
    expect((screen.getByLabelText(/^Регион/) as HTMLInputElement).value).toBe("");
    expect(screen.getByLabelText("Тема").textContent).toBe("Интерфейс");
    expect(screen.queryByRole("list", { name: "Выбранные вложения" })).toBeNull();
    expect(sendButton().textContent).toBe("Отправить пожелание");
  });

  it("sends a question without topic or region, and keeps the form when the send fails", async () => {
    await showPage();
    fireEvent.click(screen.getByRole("button", { name: "Пожелание" }));
    type("Регион (необязательно)", "Краснодар");
    fireEvent.click(screen.getByRole("button", { name: "Вопрос" }));
    type("Вопрос", "Где настройки печати?");
    relay.script(post, { status: 503, json: { detail: "Сервер перегружен" } });
    fireEvent.click(sendButton());
    await expectToast("Не удалось отправить", "Сервер перегружен");
    expect((screen.getByLabelText("Вопрос") as HTMLTextAreaElement).value).toBe(
      "Где настройки печати?",
    );
    expect(screen.queryByRole("dialog")).toBeNull();

    fireEvent.click(sendButton());
    const dialog = await screen.findByRole("dialog");
    expect(dialog.textContent).toContain("Вопрос ушёл разработчику.");
    const [, sent] = relay.of(post);
    expect(sent.body).toMatchObject({ kind: "question", category: null, region: null });
  });
});
