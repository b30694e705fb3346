// What the page tells the broker when a request to the maker's server got no answer or an
// unwelcome one, in place of the web view's own words (WebKit rejects every failed fetch with the
// English "Load failed", whatever the cause).

/** A notification's title and description. */
export interface Notice {
  title: string;
  description: string;
}

/** True when the computer says it has no network at all. */
export function isOffline(): boolean {
  return typeof navigator !== "undefined" && navigator.onLine === false;
}

/** Said when the computer has no network. */
export const offlineText = "Нет подключения к интернету — проверьте сеть и повторите.";

/**
 * The text for a request that reached no server: no network at all, or no connection to the
 * server, named as "с" takes it ("сервером поддержки").
 */
export function unreachableText(withServer: string): string {
  if (isOffline()) return offlineText;
  return `Нет связи с ${withServer} — проверьте подключение к интернету или попробуйте позже.`;
}

/** A reply's status as the broker reads it: "HTTP 503 (Service Unavailable)", or "HTTP 503". */
export function httpStatusText(response: Response): string {
  const reason = response.statusText.trim();
  return reason ? `HTTP ${response.status} (${reason})` : `HTTP ${response.status}`;
}
