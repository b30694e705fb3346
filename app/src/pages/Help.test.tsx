import { afterEach, describe, expect, it } from "vitest";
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

  it("says so when the browser cannot be reached", async () => {
    showPage(() => {
      throw "не удалось открыть ссылку или файл";
    });
    fireEvent.click(screen.getByRole("button", { name: "Открыть руководство (PDF)" }));
    await waitFor(() =>
      expect(toastTexts()).toEqual([
        "Не удалось открыть руководствоПопробуйте позже или напишите в «Поддержку».",
      ]),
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

  it("closes a video that cannot be loaded and says so quietly", async () => {
    showPage();
    fireEvent.click(videoButton(0));
    fireEvent.error(players()[0]);
    expect(players()).toHaveLength(0);
    await waitFor(() =>
      expect(toastTexts()).toEqual([
        "Видео ещё не опубликованоРуководство PDF уже доступно — раздел расписан там полностью.",
      ]),
    );
    expect(document.querySelector("[data-sonner-toast]")?.getAttribute("data-type")).not.toBe(
      "error",
    );
  });
});

it("leads to the support page", () => {
  showPage();
  fireEvent.click(screen.getByRole("link", { name: "Открыть «Поддержку»" }));
  expect(screen.getByText("страница поддержки")).toBeTruthy();
});
