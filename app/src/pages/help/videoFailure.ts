// Why a step's video did not load, so that its notice names the cause. The player itself only
// says that it failed; a question to the server tells the rest: no network at all, no connection
// to the server, a video it does not have (not published yet), a video it has but this computer
// cannot play, or an error of the server.
import { httpStatusText, isOffline, unreachableText, type Notice } from "@/lib/bridge/network";

export type VideoFailure =
  | { kind: "offline" }
  | { kind: "no-answer" }
  | { kind: "unpublished" }
  | { kind: "unplayable" }
  | { kind: "server"; status: string };

/** Asks the server for the video's headers to learn why the player could not load `url`. */
export async function videoFailure(url: string): Promise<VideoFailure> {
  if (isOffline()) return { kind: "offline" };
  let response: Response;
  try {
    response = await fetch(url, { method: "HEAD", cache: "no-store" });
  } catch {
    return { kind: "no-answer" };
  }
  if (response.status === 404 || response.status === 410) return { kind: "unpublished" };
  if (response.ok) return { kind: "unplayable" };
  return { kind: "server", status: httpStatusText(response) };
}

/** The plain notice of a video that did not load. */
export function videoFailureNotice(failure: VideoFailure): Notice {
  switch (failure.kind) {
    case "offline":
      return {
        title: "Нет подключения к интернету",
        description:
          "Видео шагов загружаются с сервера — подключитесь к сети и откройте видео снова.",
      };
    case "no-answer":
      return { title: "Видео не загрузилось", description: unreachableText("сервером видео") };
    case "unpublished":
      return {
        title: "Видео ещё не опубликовано",
        description: "Руководство PDF уже доступно — раздел расписан там полностью.",
      };
    case "unplayable":
      return {
        title: "Видео не воспроизводится на этом компьютере",
        description:
          "Нет декодера видео H.264 — установите пакет gstreamer1.0-libav и откройте видео снова.",
      };
    case "server":
      return {
        title: "Видео не загрузилось",
        description: `Сервер с видео ответил ошибкой ${failure.status} — попробуйте позже.`,
      };
  }
}
