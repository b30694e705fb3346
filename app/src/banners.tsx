// The two strips above the workspace (an offered program update, newly downloaded bank packs)
// and the background bank-pack sync that feeds the second one. Checks and syncs fail silently
// and try again at their next trigger; only the install, which the user starts, reports failure.
import { useEffect, useRef, useState } from "react";
import { Download, X } from "lucide-react";
import { toast } from "sonner";

import {
  announcePacksReloaded,
  knownVersions,
  printsDownloadedPack,
  reloadPacks,
} from "@/lib/catalogue/bankPacks";
import { usePacksReloaded } from "@/lib/catalogue/usePacksReloaded";
import { recordPackCheck } from "@/lib/catalogue/packCheck";
import {
  checkForUpdate,
  downloadUpdate,
  errorText,
  getAppInfo,
  getSetting,
  syncBankpacks,
  type SyncedPack,
  type UpdateManifest,
} from "@/lib/bridge/commandApi";
import { bankDisplayName } from "@/lib/catalogue/bankCatalogue";
import { isObject } from "@/lib/bridge/json";
import { settingKeys } from "@/lib/bridge/settingKeys";
import { todayKey } from "@/lib/format/dates";

const dismissedKeyPrefix = "vellumark-update-dismissed-";
const packNoticeKey = "vellumark-bankpack-notice";
/**
 * How often a running program asks the maker's server for a newer version, besides its start and
 * every return online. A broker may leave the program open for days; four times a day finds a
 * release on the day it comes without asking the server more than it needs: shorter would load
 * the server for every open program; longer would leave a fix unknown for a day or more.
 */
export const updateCheckIntervalMs = 21_600_000;
/**
 * How often a running program fetches newer bank packs from the shelf, besides its start and every
 * return online. A bank changes its form every few weeks at most, and each sync downloads every
 * newer pack: twice a day brings a new form on the day it is published; more often would only
 * load the shelf, less often would leave a new form unknown for a day or more.
 */
export const packSyncIntervalMs = 43_200_000;

const stripClass =
  "flex items-start gap-2.5 border-b border-border px-4 py-2 text-[12px] leading-[18px] md:px-6";

function isDismissedToday(version: string): boolean {
  try {
    return localStorage.getItem(dismissedKeyPrefix + version) === todayKey();
  } catch {
    return false;
  }
}

function UpdateBanner() {
  const [manifest, setManifest] = useState<UpdateManifest | null>(null);
  const [installing, setInstalling] = useState(false);
  const installingRef = useRef(false);

  useEffect(() => {
    let alive = true;
    const check = async () => {
      try {
        const info = await getAppInfo();
        const manifestUrl = await getSetting(settingKeys.updateManifestUrl).catch(() => null);
        const offered = await checkForUpdate(info.version, manifestUrl);
        if (!alive || !offered || isDismissedToday(offered.version)) return;
        setManifest(offered);
      } catch {
        // No newer version known this time; the next trigger asks again.
      }
    };
    void check();
    window.addEventListener("online", check);
    const timer = window.setInterval(check, updateCheckIntervalMs);
    return () => {
      alive = false;
      window.removeEventListener("online", check);
      window.clearInterval(timer);
    };
  }, []);

  if (!manifest) return null;

  const install = () => {
    if (installingRef.current) return;
    installingRef.current = true;
    setInstalling(true);
    toast.info(`Скачиваю обновление ${manifest.version}…`, {
      description: "Проверяю подпись, затем тихая установка.",
    });
    // On success the installer starts and the program ends; the button stays busy until then.
    downloadUpdate(manifest).catch((reason: unknown) => {
      toast.error("Не удалось обновить", { description: errorText(reason) });
      installingRef.current = false;
      setInstalling(false);
    });
  };

  const later = () => {
    try {
      localStorage.setItem(dismissedKeyPrefix + manifest.version, todayKey());
    } catch {
      // The banner still hides; the next check may offer the version again.
    }
    setManifest(null);
  };

  return (
    <div data-testid="update-banner" className={`${stripClass} bg-[#e7f5ff] text-[#1864ab]`}>
      <Download size={15} className="mt-0.5 shrink-0" />
      <div className="min-w-0 flex-1">
        <b>Доступно обновление {manifest.version}</b>
        {manifest.notes ? ` — ${manifest.notes}` : ""}
        {manifest.released_at ? ` (${manifest.released_at})` : ""}
      </div>
      <div className="flex shrink-0 gap-2">
        <button
          type="button"
          disabled={installing}
          onClick={install}
          className="rounded-md bg-[#1864ab] px-2.5 py-1 text-[12px] font-semibold text-white hover:brightness-110 disabled:opacity-60"
        >
          {installing ? "Устанавливаю…" : "Обновить сейчас"}
        </button>
        <button
          type="button"
          onClick={later}
          className="rounded-md border border-[#1864ab]/40 bg-white px-2.5 py-1 text-[12px] font-semibold text-[#1864ab] hover:bg-[#e7f5ff]"
        >
          Позже
        </button>
      </div>
    </div>
  );
}

function readPackNotice(): SyncedPack[] {
  try {
    const text = localStorage.getItem(packNoticeKey);
    if (!text) return [];
    const notice: unknown = JSON.parse(text);
    const items = (notice as { items?: unknown } | null)?.items;
    if (!Array.isArray(items)) return [];
    return items.filter(
      (item): item is SyncedPack =>
        isObject(item) && typeof item.bank_id === "string" && typeof item.version === "string",
    );
  } catch {
    return [];
  }
}

function packLabel(item: SyncedPack): string {
  const edition = item.edition ? ` (${item.edition})` : "";
  return `${bankDisplayName(item.bank_id)} ${item.version}${edition}`;
}

/**
 * The packs of a sync that the page took and prints now. The core lists every pack it wrote into
 * the cache; the page may still refuse one (a row unit this release does not know), and the
 * earlier form then prints: such a pack is no news of a new form.
 */
function packsTaken(synced: readonly SyncedPack[]): SyncedPack[] {
  return synced.filter((pack) => printsDownloadedPack(pack.bank_id, pack.version));
}

function PackNoticeBanner() {
  // Read once per page load: a notice stored later shows at the next start. It names only the
  // packs that print now, as this start's read of the cache tells: none before that read, and
  // none that this release refuses, whatever release stored the notice.
  usePacksReloaded();
  const [stored, setStored] = useState<SyncedPack[]>(readPackNotice);
  const items = packsTaken(stored);
  if (items.length === 0) return null;

  const close = () => {
    try {
      localStorage.removeItem(packNoticeKey);
    } catch {
      // Hidden for this page load anyway.
    }
    setStored([]);
  };

  return (
    <div data-testid="pack-notice-banner" className={`${stripClass} bg-[#ebfbee] text-[#087f5b]`}>
      <Download size={15} className="mt-0.5 shrink-0" />
      <div className="min-w-0 flex-1">
        <b>Загружены новые анкеты: </b>
        {items.map(packLabel).join(", ")}
        {" — пакеты обновились без перезапуска программы."}
      </div>
      <button
        type="button"
        aria-label="Скрыть плашку анкет"
        onClick={close}
        className="group shrink-0 rounded p-1 hover:bg-[#d3f9d8]"
      >
        <X size={14} className="text-[#087f5b]/60 group-hover:text-[#087f5b]" />
      </button>
    </div>
  );
}

function syncTitle(synced: SyncedPack[]): string {
  if (synced.length === 1) {
    const [pack] = synced;
    const edition = pack.edition ? ` от ${pack.edition}` : "";
    return `Загружена новая анкета: ${bankDisplayName(pack.bank_id)}${edition}`;
  }
  return `Загружены новые анкеты: ${synced.map((pack) => bankDisplayName(pack.bank_id)).join(", ")}`;
}

/**
 * Reads the pack cache at start, then brings bank packs up to date, again when the network
 * returns and every 12 hours.
 */
function usePackSync(): void {
  const mounted = useRef(false);
  const started = useRef(false);

  useEffect(() => {
    mounted.current = true;
    const run = async () => {
      try {
        const indexUrl = await getSetting(settingKeys.bankpackIndexUrl).catch(() => null);
        let synced: SyncedPack[];
        try {
          synced = await syncBankpacks(knownVersions(), indexUrl);
        } catch {
          // Silent here; the settings page says that the check failed.
          recordPackCheck(false);
          return;
        }
        recordPackCheck(true);
        if (!mounted.current || !Array.isArray(synced) || synced.length === 0) return;
        await reloadPacks();
        announcePacksReloaded();
        // A refused pack is told by the bank library and the settings page, never as loaded.
        const taken = packsTaken(synced);
        if (taken.length === 0) return;
        toast.info(syncTitle(taken), {
          description: "Пакеты обновились без перезапуска программы.",
        });
        localStorage.setItem(packNoticeKey, JSON.stringify({ items: taken }));
      } catch {
        // Silent: the next trigger syncs again.
      }
    };
    // One start-up run per page load, even when the effect is set up twice. The shelf is told the
    // versions of the packs in use, and only the cache tells which those are: the start-up sync
    // waits for the start-up read of the cache.
    if (!started.current) {
      started.current = true;
      void reloadPacks()
        .catch(() => undefined)
        .then(announcePacksReloaded)
        .then(run);
    }
    window.addEventListener("online", run);
    const timer = window.setInterval(run, packSyncIntervalMs);
    return () => {
      mounted.current = false;
      window.removeEventListener("online", run);
      window.clearInterval(timer);
    };
  }, []);
}

export { PackNoticeBanner, UpdateBanner, usePackSync };
