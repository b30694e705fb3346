import { afterEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { toast } from "sonner";

import { Toaster } from "@/components/ui/sonner";
import { serverOrigin } from "@/lib/bridge/serverOrigin";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/test/fakeBridge";
import Help from "./Help";

let bridge: FakeBridge;

function showPage(openUrl: (args: Record<string, unknown>) => unknown = () => null) {
  bridge = installFakeBridge({ open_external_url: openUrl });
  return render(
    <MemoryRouter initialEntries={["/help"]}>
      <Routes>
        <Route path="/help" element={<Help />} />
        <Route path="/wishes" element={<div>страница поддержки</div>} />
      </Routes>
      <Toaster />
    </MemoryRouter>,
  );
}

const toastTexts = () =>
  [...document.querySelectorAll("[data-sonner-toast]")].map((t) => t.textContent ?? "");
const steps = () =>
  within(screen.getByRole("list", { name: "Шаги работы" })).getAllByRole("listitem");
const players = () => [...document.querySelectorAll("video")];
const videoButton = (step: number) =>
  within(steps()[step]).getByRole("button", { name: /^Видео шага/ });

afterEach(() => {
  toast.dismiss();
  removeFakeBridge();
});

it("asks nothing of the core or the server until the broker does", () => {
  showPage();
  expect(steps()).toHaveLength(6);
  expect(players()).toHaveLength(0);
  expect(bridge.calls).toEqual([]);
});

describe("the guide", () => {
  it("opens the server's guide in the system's browser", async () => {
    showPage();
    fireEvent.click(screen.getByRole("button", { name: "Открыть руководство (PDF)" }));
    await waitFor(() =>
      expect(bridge.calls).toEqual([
        { cmd: "open_external_url", args: { url: `${serverOrigin}/promo/help/broker-guide.pdf` } },
      ]),
    );
    expect(toastTexts()).toEqual([]);
  });

  it.each([
    [
      "no browser on this computer, naming what to install",
      "не удалось открыть ссылку: нет браузера — установите браузер (например, firefox-esr) или выберите браузер по умолчанию",
      "Нет браузера — установите браузер (например, firefox-esr) или выберите браузер по умолчанию",
    ],
    [
      "a refused address",
      "ссылка отклонена (разрешены https, mailto, sms, tel): x",
      "Попробуйте позже или напишите в «Поддержку».",
    ],
  ])("says so when the guide does not open: %s", async (_, failure, description) => {
    showPage(() => {
      throw failure;
    });
    fireEvent.click(screen.getByRole("button", { name: "Открыть руководство (PDF)" }));
    await waitFor(() =>
      expect(toastTexts()).toEqual([`Не удалось открыть руководство${description}`]),
    );
  });
});

describe("the step videos", () => {
  it("opens one video at a time, steps 4 and 5 apart although they share a file", () => {
    showPage();
    fireEvent.click(videoButton(3));
    expect(players().map((v) => v.getAttribute("src"))).toEqual([
      `${serverOrigin}/promo/help/stage-4-generate.mp4`,
    ]);
    expect(players()[0].getAttribute("preload")).toBe("none");
    expect(players()[0].autoplay).toBe(false);
    fireEvent.click(videoButton(4));
    expect(players()).toHaveLength(1);
    expect(within(steps()[4]).getByLabelText("Видео шага: Сформируйте пакет")).toBeTruthy();
    expect(
      within(steps()[3]).getByRole("button", { name: "Видео шага · выбор и формат" }),
    ).toBeTruthy();

    fireEvent.click(within(steps()[4]).getByRole("button", { name: "Скрыть видео" }));
    expect(players()).toHaveLength(0);
    expect(toastTexts()).toEqual([]);
  });

  // The server tells why the player failed: what it answers to the video's address, or that it
  // does not answer at all; with no network the server is not asked.
  it.each([
    [
      "not on the server",
      () => new Response(null, { status: 404 }),
      true,
      "Видео ещё не опубликованоРуководство PDF уже доступно — раздел расписан там полностью.",
    ],
    [
      "a server that does not answer",
      () => {
        throw new TypeError("Load failed");
      },
      true,
      "Видео не загрузилосьНет связи с сервером видео — проверьте подключение к интернету или попробуйте позже.",
    ],
    [
      "no network at all",
      () => {
        throw new TypeError("Load failed");
      },
      false,
      "Нет подключения к интернетуВидео шагов загружаются с сервера — подключитесь к сети и откройте видео снова.",
    ],
    [
      "on the server but not playable here",
      () => new Response(null, { status: 200 }),
      true,
      "Видео не воспроизводится на этом компьютереНет декодера видео H.264 — установите пакет gstreamer1.0-libav и откройте видео снова.",
    ],
    [
      "an error of the server",
      () => new Response(null, { status: 503, statusText: "Service Unavailable" }),
      true,
      "Видео не загрузилосьСервер с видео ответил ошибкой HTTP 503 (Service Unavailable) — попробуйте позже.",
    ],
  ])(
    "closes a video that cannot be loaded and names the cause: %s",
    async (_, answer, online, text) => {
      const fetch = vi.fn(async () => answer());
      vi.stubGlobal("fetch", fetch);
      const onLine = vi.spyOn(navigator, "onLine", "get").mockReturnValue(online);
      try {
        showPage();
        fireEvent.click(videoButton(0));
        fireEvent.error(players()[0]);
        expect(players()).toHaveLength(0);
        await waitFor(() => expect(toastTexts()).toEqual([text]));
        expect(document.querySelector("[data-sonner-toast]")?.getAttribute("data-type")).not.toBe(
          "error",
        );
        if (online) {
          expect(fetch).toHaveBeenCalledWith(`${serverOrigin}/promo/help/stage-1-client.mp4`, {
            method: "HEAD",
            cache: "no-store",
          });
        } else {
          expect(fetch).not.toHaveBeenCalled();
        }
      } finally {
        onLine.mockRestore();
        vi.unstubAllGlobals();
      }
    },
  );
});

it("leads to the support page", () => {
  showPage();
  fireEvent.click(screen.getByRole("link", { name: "Открыть «Поддержку»" }));
  expect(screen.getByText("страница поддержки")).toBeTruthy();
});
